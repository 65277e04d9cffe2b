/* The C ABI as a C program sees it: every entry point's success, its failure
 * codes with their messages and parameters, NULL wherever a pointer is taken,
 * and that a failing call changes nothing. Each area's tests live in a file
 * of their own; the program runs the area that its argument names, or every
 * area without one. */

#include "c_api_test.h"

typedef struct area {
  const char* name;
  void (*run)(void);
} area;

static const area areas[] = {
    {"library", library_tests},
    {"user_image", user_image_tests},
    {"motion_tables", motion_table_tests},
    {"trajectory_sources", trajectory_source_tests},
    {"buffers", buffer_tests},
};

int main(int argc, char** argv) {
  const size_t count = sizeof areas / sizeof areas[0];
  if (argc > 2) {
    fprintf(stderr, "usage: %s [area]\n", argv[0]);
    return 2;
  }
  int ran = 0;
  for (size_t i = 0; i < count; ++i) {
    if (argc == 2 && strcmp(argv[1], areas[i].name) != 0) continue;
    areas[i].run();
    ++ran;
  }
  if (ran == 0) {
    fprintf(stderr, "no area \"%s\"; the areas are:", argv[1]);
    for (size_t i = 0; i < count; ++i) fprintf(stderr, " %s", areas[i].name);
    fprintf(stderr, "\n");
    return 2;
  }
  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("C ABI: all checks passed\n");
  return 0;
}
