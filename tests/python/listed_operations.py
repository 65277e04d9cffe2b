"""The functions of the operations that the library lists for Python, each with its
parameters in order.

Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate
(cmake --build --preset default --target zelk_regenerate_headers), never this file.
"""

OPERATIONS = {
    "update_system_settings": ("vorn_user_config", "sys_settings"),
    "get_system_settings": ("vorn_user_config", "sys_settings"),
    "update_glidon_settings": ("vorn_user_config", "glidon_settings"),
    "get_glidon_settings": ("vorn_user_config", "vorn_fa_config", "glidon_settings"),
    "get_ext_vars": ("vorn_user_config", "vorn_fa_config", "ext_vars"),
    "update_tavel_layout": ("vorn_user_config", "basic_info", "layout_info", "tavel_link_info"),
    "get_tavel_layout": ("vorn_user_config", "basic_info", "layout_info"),
    "finalize_user_settings": ("vorn_user_config", "tavel_size"),
    "update_feedback_settings": ("vorn_user_config", "feedback_ary"),
    "get_feedback_settings": ("vorn_user_config", "feedback_ary"),
    "update_trajectory_settings": ("vorn_user_config", "trajectory_count", "trajectory_data"),
    "update_trajectory_settings_v113": ("vorn_user_config", "trajectory_count", "trajectory_data"),
    "get_trajectory_settings": ("vorn_user_config", "trajectory_data"),
    "get_trajectory_settings_v113": ("vorn_user_config", "trajectory_data"),
    "update_cam_settings": ("vorn_user_config", "cam_count", "cam_data"),
    "update_cam_settings_v113": ("vorn_user_config", "cam_count", "cam_data"),
    "get_cam_settings": ("vorn_user_config", "cam_data"),
    "get_cam_settings_v113": ("vorn_user_config", "cam_data"),
}
