/* Loads zelk.dll the way the .NET layer does on Windows, from a folder that
 * holds only this program and the native library, and makes one call of each
 * kind through function pointers of the declared calling convention, as
 * P/Invoke makes them.
 *
 *   load_native beside     zelk.dll beside the program, loaded by name
 *   load_native subfolder  zelk.dll in the x64\ or x86\ subfolder (by the
 *                          process's pointer size): not found by name, loaded
 *                          by its path, after which the name finds it
 *
 * Exits 0 when every step holds; otherwise prints the step that failed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "zelk/zelk.h"

typedef int32_t(ZELK_CALL* version_fn)(void);
typedef const char*(ZELK_CALL* text_fn)(void);
typedef int32_t(ZELK_CALL* constant_at_fn)(size_t, const char**, int32_t*);
typedef int32_t(ZELK_CALL* find_field_fn)(int32_t, const char*, zelk_field*);
typedef int32_t(ZELK_CALL* update_system_fn)(uint8_t*, size_t, const zelk_sys_config*);
typedef int32_t(ZELK_CALL* get_system_fn)(const uint8_t*, size_t, zelk_sys_config*);
typedef int32_t(ZELK_CALL* update_feedback_fn)(uint8_t*, size_t, const int32_t*, size_t);
typedef int32_t(ZELK_CALL* update_trajectories_fn)(uint8_t*, size_t, int32_t, const zelk_trajectory_data*,
                                                   size_t);
typedef int32_t(ZELK_CALL* get_trajectories_fn)(const uint8_t*, size_t, zelk_trajectory_list**);
typedef int32_t(ZELK_CALL* trajectory_items_fn)(const zelk_trajectory_list*, const zelk_trajectory_data**,
                                                size_t*);
typedef void(ZELK_CALL* trajectory_free_fn)(zelk_trajectory_list*);

/* A Get gives all bytes of a descriptor's description field (MAXTRJLABELSIZE). */
enum { description_field = 200 };

static int failures = 0;

static void check(int holds, const char* what) {
  if (!holds) {
    fprintf(stderr, "load_native: %s\n", what);
    ++failures;
  }
}

static void (*entry(HMODULE library, const char* name))(void) {
  /* GetProcAddress gives every entry point as one type; each is called
   * through the pointer type of its declaration. */
  void (*function)(void) = (void (*)(void))GetProcAddress(library, name);
  if (function == NULL) {
    fprintf(stderr, "load_native: zelk.dll has no entry point %s\n", name);
    exit(1);
  }
  return function;
}

/* The folder of this program, with its trailing backslash. */
static void program_folder(wchar_t* folder, DWORD capacity) {
  DWORD length = GetModuleFileNameW(NULL, folder, capacity);
  if (length == 0 || length == capacity) {
    fprintf(stderr, "load_native: GetModuleFileNameW failed\n");
    exit(1);
  }
  while (length > 0 && folder[length - 1] != L'\\') --length;
  folder[length] = L'\0';
}

static void calls(HMODULE library) {
  version_fn version = (version_fn)entry(library, "zelk_version");
  text_fn last_error = (text_fn)entry(library, "zelk_last_error");
  text_fn last_error_parameter = (text_fn)entry(library, "zelk_last_error_parameter");
  constant_at_fn constant_at = (constant_at_fn)entry(library, "zelk_constant_at");
  find_field_fn find_field = (find_field_fn)entry(library, "zelk_find_field");
  update_system_fn update_system = (update_system_fn)entry(library, "zelk_update_system_settings");
  get_system_fn get_system = (get_system_fn)entry(library, "zelk_get_system_settings");
  update_feedback_fn update_feedback = (update_feedback_fn)entry(library, "zelk_update_feedback_settings");
  update_trajectories_fn update_trajectories =
      (update_trajectories_fn)entry(library, "zelk_update_trajectory_settings");
  get_trajectories_fn get_trajectories = (get_trajectories_fn)entry(library, "zelk_get_trajectory_settings");
  trajectory_items_fn trajectory_items = (trajectory_items_fn)entry(library, "zelk_trajectory_list_items");
  trajectory_free_fn trajectory_free = (trajectory_free_fn)entry(library, "zelk_trajectory_list_free");

  /* A value. */
  check(version() == ZELK_VERSION, "zelk_version is not this header's version");

  /* A static string handed out. */
  const char* name = NULL;
  int32_t value = 0;
  check(constant_at(0, &name, &value) == ZELK_OK && name != NULL && strcmp(name, "MAXWFSTEPS") == 0 &&
            value == 1000,
        "zelk_constant_at(0) is not MAXWFSTEPS = 1000");

  /* A struct filled through a pointer. */
  zelk_field field;
  check(find_field(ZELK_IMAGE_USER, "glidon_type[3]", &field) == ZELK_OK && field.size == 4 &&
            field.type == ZELK_FIELD_INT32,
        "zelk_find_field(glidon_type[3]) is not an int32 field");

  /* A record into an image and back. */
  uint8_t* user = calloc(ZELK_UC_SIZE, 1);
  zelk_sys_config settings;
  memset(&settings, 0, sizeof settings);
  settings.OperationMode = 3;
  settings.EIPAddress[0] = 192;
  settings.EIPAddress[1] = 168;
  settings.EIPAddress[2] = 1;
  settings.EIPAddress[3] = 20;
  settings.EIPAddressLength = 4;
  settings.SystemSyncMode = -7;
  zelk_sys_config loaded;
  memset(&loaded, 0, sizeof loaded);
  check(user != NULL && update_system(user, ZELK_UC_SIZE, &settings) == ZELK_OK &&
            get_system(user, ZELK_UC_SIZE, &loaded) == ZELK_OK,
        "the system settings' Update and Get failed");
  check(loaded.OperationMode == 3 && loaded.EIPAddress[3] == 20 && loaded.EIPAddressLength == 4 &&
            loaded.SystemSyncMode == -7 && loaded.XScanMode == 3,
        "the system settings did not come back");

  /* A failure and its message. */
  const int32_t codes[ZELK_MAXERRCODEBATCH + 1] = {0};
  check(update_feedback(user, ZELK_UC_SIZE, codes, ZELK_MAXERRCODEBATCH + 1) == ZELK_OUT_OF_RANGE,
        "eight feedback codes were not refused");
  check(strstr(last_error(), "UpdateFeedbackSettings") != NULL &&
            strcmp(last_error_parameter(), "feedbackAry") == 0,
        "the refusal's message or parameter is not the library's");
  free(user);

  /* A list that the library allocates and the caller frees. */
  uint8_t* table = calloc(ZELK_TRAJ_SIZE, 1);
  static const double points[2 * ZELK_MAXDOF] = {0.5, 0, 0, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0, 0};
  static const uint8_t description[] = {'x'};
  zelk_trajectory_data trajectory;
  memset(&trajectory, 0, sizeof trajectory);
  trajectory.trajID = 9;
  trajectory.timeIntervalSecs = 0.5;
  trajectory.activeAxis[0] = 1;
  trajectory.description = description;
  trajectory.descriptionLength = sizeof description;
  trajectory.trajPoints = points;
  trajectory.trajPointsLength = 2;
  zelk_trajectory_list* list = NULL;
  const zelk_trajectory_data* items = NULL;
  size_t count = 0;
  check(table != NULL && update_trajectories(table, ZELK_TRAJ_SIZE, 1, &trajectory, 1) == ZELK_OK &&
            get_trajectories(table, ZELK_TRAJ_SIZE, &list) == ZELK_OK &&
            trajectory_items(list, &items, &count) == ZELK_OK,
        "the trajectory table's Update and Get failed");
  check(count == 1 && items[0].trajID == 9 && items[0].trajPointsLength == 2 &&
            items[0].trajPoints[7] == 0.25 && items[0].descriptionLength == description_field,
        "the trajectory did not come back");
  trajectory_free(list);
  free(table);
}

int main(int argc, char** argv) {
  if (argc != 2 || (strcmp(argv[1], "beside") != 0 && strcmp(argv[1], "subfolder") != 0)) {
    fprintf(stderr, "usage: load_native beside|subfolder\n");
    return 2;
  }
  wchar_t folder[MAX_PATH];
  program_folder(folder, MAX_PATH);
  HMODULE library = NULL;
  if (strcmp(argv[1], "beside") == 0) {
    library = LoadLibraryW(L"zelk.dll");
    check(library != NULL, "zelk.dll beside the program did not load by name");
  } else {
    check(LoadLibraryW(L"zelk.dll") == NULL, "zelk.dll loaded by name, though only the subfolder holds it");
    wchar_t path[MAX_PATH];
    const wchar_t* architecture = sizeof(void*) == 8 ? L"x64" : L"x86";
    swprintf(path, MAX_PATH, L"%ls%ls\\zelk.dll", folder, architecture);
    library = LoadLibraryW(path);
    check(library != NULL, "zelk.dll did not load from the architecture's subfolder");
    /* What DllImport("zelk") does next: the name finds the loaded module. */
    check(LoadLibraryW(L"zelk.dll") == library, "zelk.dll by name is not the module loaded by path");
  }
  if (library == NULL) return 1;
  wchar_t loaded[MAX_PATH];
  DWORD length = GetModuleFileNameW(library, loaded, MAX_PATH);
  check(length > 0 && wcsncmp(loaded, folder, wcslen(folder)) == 0,
        "zelk.dll was loaded from another folder");
  calls(library);
  if (failures == 0) printf("load_native %s: zelk.dll loaded and called\n", argv[1]);
  return failures == 0 ? 0 : 1;
}
