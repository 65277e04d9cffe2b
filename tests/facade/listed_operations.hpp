// The operations that the library lists, for the tests that hold each layer to them.
//
// Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate
// (cmake --build --preset default --target zelk_regenerate_headers), never this file.
#pragma once

#include <array>
#include <string_view>
#include <type_traits>

#include "zelk/facade/logic.hpp"
#include "zelk/zelk.h"

namespace zelk::listed {

// An operation: its name, whether C++ offers it, its name in C where C offers it ("" where not) and
// its summary.
struct Operation {
  // Entries are initialised by position, and three of the four members are string views, so a swap
  // of name, c and summary would still compile. Each view points at a string literal, which lives
  // as long as the program, so an entry can be copied freely.
  std::string_view name;
  // False for the two Rows operations alone, whose points come from a caller's function. An entry
  // with false here has no using-declaration in ListedMembers, because naming a member that Logic
  // lacks would stop the build; the two must change together.
  bool cpp;
  // Built from the name by a fixed pattern: zelk_ in front, words in lower case with underscores
  // between them, so UpdateTrajectorySettingsV113 gives zelk_update_trajectory_settings_v113.
  // Every entry below has one, so the empty form is not used in the present list.
  std::string_view c;
  // One sentence, which may lean on another entry: those that begin with "As" give only the
  // difference from the operation they name, and do not describe the call when shown alone.
  std::string_view summary;
};

// clang-format off
inline constexpr std::array operations{
    Operation{"UpdateSystemSettings", true, "zelk_update_system_settings",
              "Stores the system settings in the user configuration image."},
    Operation{"GetSystemSettings", true, "zelk_get_system_settings",
              "Reads the system settings of the user configuration image."},
    Operation{"UpdateGlidonSettings", true, "zelk_update_glidon_settings",
              "Stores the settings shared by all movers in the user configuration image."},
    Operation{"GetGlidonSettings", true, "zelk_get_glidon_settings",
              "Reads the settings shared by all movers, with the limits that the factory image gives."},
    Operation{"GetExtVars", true, "zelk_get_ext_vars",
              "Reads the tile size and the mover sizes per shape from the factory image."},
    Operation{"UpdateTavelLayout", true, "zelk_update_tavel_layout",
              "Stores the tile layout: its header, each tile's grid position and each tile's link record."},
    Operation{"GetTavelLayout", true, "zelk_get_tavel_layout",
              "Reads the tile layout: its header and one grid position per stored tile."},
    Operation{"FinalizeUserSettings", true, "zelk_finalize_user_settings",
              "Computes and stores the movers' initial positions from the tile layout, the stored movers and the tile size, and marks the image finalized."},
    Operation{"UpdateFeedbackSettings", true, "zelk_update_feedback_settings",
              "Stores the feedback list: its codes and their number."},
    Operation{"GetFeedbackSettings", true, "zelk_get_feedback_settings",
              "Reads the feedback list."},
    Operation{"UpdateTrajectorySettings", true, "zelk_update_trajectory_settings",
              "Writes a trajectory table: the count, one descriptor per trajectory and each active axis's values in the point pool."},
    Operation{"UpdateTrajectorySettingsV113", true, "zelk_update_trajectory_settings_v113",
              "As UpdateTrajectorySettings, into the trajectory block of a v1.13 combined image."},
    Operation{"UpdateTrajectorySettingsRows", false, "zelk_update_trajectory_settings_rows",
              "As UpdateTrajectorySettings, with each record's points handed out by the caller's function instead of read from its trajPoints."},
    Operation{"UpdateTrajectorySettingsRowsV113", false, "zelk_update_trajectory_settings_rows_v113",
              "As UpdateTrajectorySettingsRows, into the trajectory block of a v1.13 combined image."},
    Operation{"GetTrajectorySettings", true, "zelk_get_trajectory_settings",
              "Reads every stored trajectory, its points from the pool, in table order."},
    Operation{"GetTrajectorySettingsV113", true, "zelk_get_trajectory_settings_v113",
              "As GetTrajectorySettings, from the trajectory block of a v1.13 combined image."},
    Operation{"UpdateCamSettings", true, "zelk_update_cam_settings",
              "Writes a cam table: the count, one descriptor per cam and its values in the point pool."},
    Operation{"UpdateCamSettingsV113", true, "zelk_update_cam_settings_v113",
              "As UpdateCamSettings, into the cam block of a v1.13 combined image."},
    Operation{"GetCamSettings", true, "zelk_get_cam_settings",
              "Reads every stored cam, its values from the pool, in table order."},
    Operation{"GetCamSettingsV113", true, "zelk_get_cam_settings_v113",
              "As GetCamSettings, from the cam block of a v1.13 combined image."},
    Operation{"UpdateTrajectoryAxes", true, "zelk_update_trajectory_axes",
              "Writes a table of one trajectory whose points come as one array per axis."},
    Operation{"GetTrajectoryAxes", true, "zelk_get_trajectory_axes",
              "Reads one stored trajectory into one array per axis."},
    Operation{"InitializeLibrary", true, "zelk_initialize_library",
              "Loads the native library that a path names into the process."},
};

// A using-declaration of a name that is not a member of Logic does not compile.
struct ListedMembers : zelk::Logic {
  using zelk::Logic::UpdateSystemSettings;
  using zelk::Logic::GetSystemSettings;
  using zelk::Logic::UpdateGlidonSettings;
  using zelk::Logic::GetGlidonSettings;
  using zelk::Logic::GetExtVars;
  using zelk::Logic::UpdateTavelLayout;
  using zelk::Logic::GetTavelLayout;
  using zelk::Logic::FinalizeUserSettings;
  using zelk::Logic::UpdateFeedbackSettings;
  using zelk::Logic::GetFeedbackSettings;
  using zelk::Logic::UpdateTrajectorySettings;
  using zelk::Logic::UpdateTrajectorySettingsV113;
  using zelk::Logic::GetTrajectorySettings;
  using zelk::Logic::GetTrajectorySettingsV113;
  using zelk::Logic::UpdateCamSettings;
  using zelk::Logic::UpdateCamSettingsV113;
  using zelk::Logic::GetCamSettings;
  using zelk::Logic::GetCamSettingsV113;
  using zelk::Logic::UpdateTrajectoryAxes;
  using zelk::Logic::GetTrajectoryAxes;
  using zelk::Logic::InitializeLibrary;
};
// clang-format on

// Nor does a C entry point that zelk.h does not declare.
static_assert(std::is_function_v<decltype(zelk_update_system_settings)>);
// The name stands inside decltype and is never evaluated, so the check needs the declaration
// alone: including this header does not make a program link against the C functions.
static_assert(std::is_function_v<decltype(zelk_get_system_settings)>);
// The trait holds for a function type only. If the header offered the same name as a variable
// holding a function pointer, the name would be found and the assertion would still fail.
static_assert(std::is_function_v<decltype(zelk_update_glidon_settings)>);
static_assert(std::is_function_v<decltype(zelk_get_glidon_settings)>);
static_assert(std::is_function_v<decltype(zelk_get_ext_vars)>);
// The identifier is spelled out here apart from the string in the array. A wrong spelling in the
// string alone would pass this check, so both have to come from the same source entry.
static_assert(std::is_function_v<decltype(zelk_update_tavel_layout)>);
static_assert(std::is_function_v<decltype(zelk_get_tavel_layout)>);
static_assert(std::is_function_v<decltype(zelk_finalize_user_settings)>);
static_assert(std::is_function_v<decltype(zelk_update_feedback_settings)>);
static_assert(std::is_function_v<decltype(zelk_get_feedback_settings)>);
// Only the existence of a function is held here, not its parameters or return type: a changed
// signature passes, and shows only where the function is called.
static_assert(std::is_function_v<decltype(zelk_update_trajectory_settings)>);
static_assert(std::is_function_v<decltype(zelk_update_trajectory_settings_v113)>);
// The two Rows functions have no counterpart in ListedMembers, so these assertions are the only
// compile-time check that this header makes of them.
static_assert(std::is_function_v<decltype(zelk_update_trajectory_settings_rows)>);
static_assert(std::is_function_v<decltype(zelk_update_trajectory_settings_rows_v113)>);
static_assert(std::is_function_v<decltype(zelk_get_trajectory_settings)>);
static_assert(std::is_function_v<decltype(zelk_get_trajectory_settings_v113)>);
static_assert(std::is_function_v<decltype(zelk_update_cam_settings)>);
static_assert(std::is_function_v<decltype(zelk_update_cam_settings_v113)>);
static_assert(std::is_function_v<decltype(zelk_get_cam_settings)>);
static_assert(std::is_function_v<decltype(zelk_get_cam_settings_v113)>);
static_assert(std::is_function_v<decltype(zelk_update_trajectory_axes)>);
static_assert(std::is_function_v<decltype(zelk_get_trajectory_axes)>);
// The assertions follow the order of the array, one for each entry with a C name: 23 entries, 23
// assertions. An operation added to the list needs its own line here, as nothing compares the two
// numbers.
static_assert(std::is_function_v<decltype(zelk_initialize_library)>);

}  // namespace zelk::listed
