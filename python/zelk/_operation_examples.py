"""Each operation's Notes and Examples, which are Python's own: the rest of its
docstring comes from the library's list of the operations (_operations.py is
written from it), and the tests run every example.
"""

EXAMPLES = {
    "update_system_settings": """\
    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> zelk.update_system_settings(image, zelk.ZelkSysConfig(operation_mode=2, eip_address=[192, 168, 1, 20]))
    >>> zelk.get_system_settings(image).eip_address
    [192, 168, 1, 20]
    """,
    "get_system_settings": """\
    Examples
    --------
    >>> settings = zelk.get_system_settings(bytes(zelk.ZelkUCSize))
    >>> settings.operation_mode, settings.x_scan_mode
    (0, 3)
    """,
    "update_glidon_settings": """\
    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> zelk.update_glidon_settings(image, zelk.ZelkGlidonConfig(glidon_count=3, default_z_mm=1.5))
    >>> zelk.get_glidon_settings(image, bytes(zelk.ZelkFCSize)).glidon_count
    3
    """,
    "get_glidon_settings": """\
    Examples
    --------
    >>> settings = zelk.get_glidon_settings(bytes(zelk.ZelkUCSize), bytes(zelk.ZelkFCSize))
    >>> settings.glidon_count, settings.max_xy_speed_ro
    (0, 0.0)
    """,
    "get_ext_vars": """\
    Examples
    --------
    >>> sizes = zelk.get_ext_vars(bytes(zelk.ZelkUCSize), bytes(zelk.ZelkFCSize))
    >>> sizes.tavel_size, sizes.glidon_size_x_m.shape
    (0.0, (26,))
    """,
    "update_tavel_layout": """\
    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> base = zelk.ZelkTavelLayoutBase(tavel_count=2, layout_x_size=2, layout_y_size=1)
    >>> tiles = [zelk.ZelkTavelGridPosition(tavel_x_grid_position=x) for x in range(2)]
    >>> links = [zelk.ZelkTavelLinkParams(tvl_id=x + 1, node_id=x) for x in range(2)]
    >>> zelk.update_tavel_layout(image, base, tiles, links)
    >>> [tile.is_master_node for tile in zelk.get_tavel_layout(image)[1]]
    [True, False]
    """,
    "get_tavel_layout": """\
    Examples
    --------
    >>> base, tiles = zelk.get_tavel_layout(bytes(zelk.ZelkUCSize))
    >>> base.tavel_count, tiles
    (0, [])
    """,
    "finalize_user_settings": """\
    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> zelk.finalize_user_settings(image, 0.24)
    >>> [f.rule for f in zelk.check_configuration(user=image).findings]
    []
    """,
    "update_feedback_settings": """\
    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> zelk.update_feedback_settings(image, [4, 2])
    >>> zelk.get_feedback_settings(image)
    [4, 2]
    """,
    "get_feedback_settings": """\
    Examples
    --------
    >>> zelk.get_feedback_settings(bytes(zelk.ZelkUCSize))
    []
    """,
    "update_trajectory_settings": """\
    Examples
    --------
    >>> image = bytearray(zelk.ZelkTrajSize)
    >>> line = zelk.ZelkTrajectoryData(traj_id=1, time_interval_secs=0.001, active_axis=[True] * 7,
    ...                                traj_points=np.zeros((100, 7)))
    >>> zelk.update_trajectory_settings(image, 1, [line])
    1
    """,
    "update_trajectory_settings_v113": """\
    Examples
    --------
    >>> image = bytearray(zelk.V113_SIZE)
    >>> zelk.update_trajectory_settings_v113(image, 1, [zelk.ZelkTrajectoryData(traj_id=4)])
    1
    """,
    "get_trajectory_settings": """\
    Notes
    -----
    Each record's ``traj_points`` array holds the points that the library
    read, as an (n, 7) float64 array, without a copy, in memory of that record's own: a slice
    kept of one record keeps only that record's points alive.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkTrajSize)
    >>> line = zelk.ZelkTrajectoryData(traj_id=1, active_axis=[True] * 7, traj_points=np.ones((100, 7)))
    >>> zelk.update_trajectory_settings(image, 1, [line])
    1
    >>> zelk.get_trajectory_settings(image)[0].traj_points.shape
    (100, 7)
    """,
    "get_trajectory_settings_v113": """\
    Notes
    -----
    The records are as ``get_trajectory_settings`` gives them.

    Examples
    --------
    >>> zelk.get_trajectory_settings_v113(bytes(zelk.V113_SIZE))
    []
    """,
    "update_cam_settings": """\
    Examples
    --------
    >>> image = bytearray(zelk.ZelkCamSize)
    >>> ramp = zelk.ZelkCamData(cam_id=1, pos_interval_m=0.001, cam_points=[0.0, 0.5, 1.0])
    >>> zelk.update_cam_settings(image, 1, [ramp])
    1
    """,
    "update_cam_settings_v113": """\
    Examples
    --------
    >>> image = bytearray(zelk.V113_SIZE)
    >>> zelk.update_cam_settings_v113(image, 0, None)
    0
    """,
    "get_cam_settings": """\
    Notes
    -----
    Each record's ``cam_points`` array holds the values that the library
    read, as a 1-D float64 array, without a copy, in memory of its own.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkCamSize)
    >>> zelk.update_cam_settings(image, 1, [zelk.ZelkCamData(cam_id=1, cam_points=[0.0, 0.5, 1.0])])
    1
    >>> zelk.get_cam_settings(image)[0].cam_points
    array([0. , 0.5, 1. ])
    """,
    "get_cam_settings_v113": """\
    Notes
    -----
    The records are as ``get_cam_settings`` gives them.

    Examples
    --------
    >>> zelk.get_cam_settings_v113(bytes(zelk.V113_SIZE))
    []
    """,
}
