"""The functions of the operations that the library lists for Python.

Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate
(cmake --build --preset default --target zelk_regenerate_headers), never this file.
"""

OPERATIONS = (
    "update_system_settings",
    "get_system_settings",
    "update_glidon_settings",
    "get_glidon_settings",
    "get_ext_vars",
    "update_tavel_layout",
    "get_tavel_layout",
    "finalize_user_settings",
    "update_feedback_settings",
    "get_feedback_settings",
    "update_trajectory_settings",
    "update_trajectory_settings_v113",
    "get_trajectory_settings",
    "get_trajectory_settings_v113",
    "update_cam_settings",
    "update_cam_settings_v113",
    "get_cam_settings",
    "get_cam_settings_v113",
)
