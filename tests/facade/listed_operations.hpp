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

// An operation: its name, and its name in C where C offers it ("" where not).
struct Operation {
  std::string_view name;
  bool cpp;
  std::string_view c;
};

inline constexpr std::array operations{
    Operation{"UpdateSystemSettings", true, "zelk_update_system_settings"},
    Operation{"GetSystemSettings", true, "zelk_get_system_settings"},
    Operation{"UpdateGlidonSettings", true, "zelk_update_glidon_settings"},
    Operation{"GetGlidonSettings", true, "zelk_get_glidon_settings"},
    Operation{"GetExtVars", true, "zelk_get_ext_vars"},
    Operation{"UpdateTavelLayout", true, "zelk_update_tavel_layout"},
    Operation{"GetTavelLayout", true, "zelk_get_tavel_layout"},
    Operation{"FinalizeUserSettings", true, "zelk_finalize_user_settings"},
    Operation{"UpdateFeedbackSettings", true, "zelk_update_feedback_settings"},
    Operation{"GetFeedbackSettings", true, "zelk_get_feedback_settings"},
    Operation{"UpdateTrajectorySettings", true, "zelk_update_trajectory_settings"},
    Operation{"UpdateTrajectorySettingsV113", true, "zelk_update_trajectory_settings_v113"},
    Operation{"UpdateTrajectorySettingsRows", false, "zelk_update_trajectory_settings_rows"},
    Operation{"UpdateTrajectorySettingsRowsV113", false, "zelk_update_trajectory_settings_rows_v113"},
    Operation{"GetTrajectorySettings", true, "zelk_get_trajectory_settings"},
    Operation{"GetTrajectorySettingsV113", true, "zelk_get_trajectory_settings_v113"},
    Operation{"UpdateCamSettings", true, "zelk_update_cam_settings"},
    Operation{"UpdateCamSettingsV113", true, "zelk_update_cam_settings_v113"},
    Operation{"GetCamSettings", true, "zelk_get_cam_settings"},
    Operation{"GetCamSettingsV113", true, "zelk_get_cam_settings_v113"},
    Operation{"UpdateTrajectoryAxes", true, "zelk_update_trajectory_axes"},
    Operation{"GetTrajectoryAxes", true, "zelk_get_trajectory_axes"},
    Operation{"InitializeLibrary", true, "zelk_initialize_library"},
};

// A using-declaration of a name that is not a member of Logic does not compile.
// clang-format off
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
static_assert(std::is_function_v<decltype(zelk_get_system_settings)>);
static_assert(std::is_function_v<decltype(zelk_update_glidon_settings)>);
static_assert(std::is_function_v<decltype(zelk_get_glidon_settings)>);
static_assert(std::is_function_v<decltype(zelk_get_ext_vars)>);
static_assert(std::is_function_v<decltype(zelk_update_tavel_layout)>);
static_assert(std::is_function_v<decltype(zelk_get_tavel_layout)>);
static_assert(std::is_function_v<decltype(zelk_finalize_user_settings)>);
static_assert(std::is_function_v<decltype(zelk_update_feedback_settings)>);
static_assert(std::is_function_v<decltype(zelk_get_feedback_settings)>);
static_assert(std::is_function_v<decltype(zelk_update_trajectory_settings)>);
static_assert(std::is_function_v<decltype(zelk_update_trajectory_settings_v113)>);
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
static_assert(std::is_function_v<decltype(zelk_initialize_library)>);

}  // namespace zelk::listed
