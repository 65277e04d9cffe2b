/* Reads a user configuration image from a file and prints its system
 * settings and the configuration check's findings on it, through the C
 * interface alone.
 *
 *   check_image user.bin
 *
 * Exits 0 when the check finds no error, 1 when it finds one, 2 when the
 * file cannot be read or is no user configuration image. */
#include <stdio.h>
#include <stdlib.h>

#include <zelk/zelk.h>

static unsigned char* read_image(const char* path, size_t length) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  unsigned char* image = malloc(length + 1);
  /* One byte more than an image, to tell a longer file from one of the right length. */
  size_t read = image == NULL ? 0 : fread(image, 1, length + 1, file);
  fclose(file);
  if (read != length) {
    free(image);
    return NULL;
  }
  return image;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s USER_IMAGE\n", argv[0]);
    return 2;
  }
  unsigned char* image = read_image(argv[1], ZELK_UC_SIZE);
  if (image == NULL) {
    fprintf(stderr, "%s: not a user configuration image of %d bytes\n", argv[1], ZELK_UC_SIZE);
    return 2;
  }

  zelk_sys_config system;
  zelk_check_list* findings = NULL;
  if (zelk_get_system_settings(image, ZELK_UC_SIZE, &system) != ZELK_OK ||
      zelk_check_configuration(image, ZELK_UC_SIZE, NULL, 0, NULL, 0, NULL, 0, NULL, 0, &findings) !=
          ZELK_OK) {
    fprintf(stderr, "%s: %s\n", argv[1], zelk_last_error());
    free(image);
    return 2;
  }
  printf("operation mode %d, IP address %d.%d.%d.%d\n", (int)system.OperationMode, (int)system.EIPAddress[0],
         (int)system.EIPAddress[1], (int)system.EIPAddress[2], (int)system.EIPAddress[3]);

  const zelk_finding* items = NULL;
  size_t count = 0;
  int errors = 0;
  zelk_check_list_items(findings, &items, &count);
  for (size_t i = 0; i < count; ++i) {
    printf("%s: %s: %s\n", items[i].severity == ZELK_SEVERITY_ERROR ? "error" : "warning", items[i].rule,
           items[i].message);
    errors += items[i].severity == ZELK_SEVERITY_ERROR;
  }
  printf("%zu finding%s\n", count, count == 1 ? "" : "s");
  zelk_check_list_free(findings);
  free(image);
  return errors > 0 ? 1 : 0;
}
