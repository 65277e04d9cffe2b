"""The library's operations, one function each, named as the operation in
snake case (UpdateTrajectorySettings is ``update_trajectory_settings``).

Each is a thin Python function over the compiled module, so that ``help()``
and ``inspect.signature`` show its parameters and their types as the typing
stub gives them; the compiled module converts and checks every argument, and
releases the GIL while the library works. The examples assume ``import numpy
as np`` and ``import zelk``.
"""

from __future__ import annotations

from collections.abc import Sequence
from typing import Any

# The annotations are text, never evaluated at run time: numpy.typing (npt),
# slow to import, is named in them without being imported.
import numpy as np  # noqa: F401

from . import _zelk
from ._types import (ZelkCamData, ZelkExtVars, ZelkGlidonConfig, ZelkSysConfig,  # type: ignore[attr-defined]
                     ZelkTavelGridPosition, ZelkTavelLayoutBase, ZelkTavelLinkParams,  # noqa: F401
                     ZelkTrajectoryData)

__all__ = [
    "update_system_settings", "get_system_settings", "update_glidon_settings", "get_glidon_settings",
    "get_ext_vars", "update_tavel_layout", "get_tavel_layout", "finalize_user_settings",
    "update_feedback_settings", "get_feedback_settings", "update_trajectory_settings",
    "update_trajectory_settings_v113", "get_trajectory_settings", "get_trajectory_settings_v113",
    "update_cam_settings", "update_cam_settings_v113", "get_cam_settings", "get_cam_settings_v113",
]

# Any C-contiguous buffer: bytearray, memoryview, numpy array, mmap (and, for
# the Gets, bytes). The names of the annotations resolve here, so that
# ``inspect.signature(f, eval_str=True)`` gives their objects.
Buffer = Any


def _public(function: Any) -> Any:
    # Shown as zelk's own: help(zelk) lists it, its repr names zelk.
    function.__module__ = "zelk"
    return function


# ---------------------------------------------------------------------------
# The user configuration image.

@_public
def update_system_settings(vorn_user_config: Buffer, sys_settings: ZelkSysConfig) -> None:
    """Write the system settings into a user configuration image, in place.

    Parameters
    ----------
    vorn_user_config : Buffer
        A writable user configuration image of at least ``ZelkUCSize`` bytes.
    sys_settings : ZelkSysConfig
        The settings; ``x_scan_mode``, ``sys_update_period`` and ``n_cycles``
        are not stored.

    Raises
    ------
    MissingArgumentError
        An argument is None.
    ArgumentTypeError
        The image is no writable buffer, or a field holds the wrong kind of value.
    OutOfRangeError
        The image is too short, or a field's value is outside its type.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> zelk.update_system_settings(image, zelk.ZelkSysConfig(operation_mode=2, eip_address=[192, 168, 1, 20]))
    >>> zelk.get_system_settings(image).eip_address
    [192, 168, 1, 20]
    """
    _zelk.update_system_settings(vorn_user_config, sys_settings)


@_public
def get_system_settings(vorn_user_config: Buffer, sys_settings: ZelkSysConfig | None = None) -> ZelkSysConfig:
    """Read the system settings of a user configuration image.

    Parameters
    ----------
    vorn_user_config : Buffer
        A user configuration image of at least ``ZelkUCSize`` bytes (bytes too).
    sys_settings : ZelkSysConfig, optional
        A record to fill; its ``sys_update_period`` and ``n_cycles`` are kept.

    Returns
    -------
    ZelkSysConfig
        `sys_settings` filled, or a new record; ``x_scan_mode`` is 3.

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer, or `sys_settings` is no ZelkSysConfig.
    OutOfRangeError
        The image is too short.

    Examples
    --------
    >>> settings = zelk.get_system_settings(bytes(zelk.ZelkUCSize))
    >>> settings.operation_mode, settings.x_scan_mode
    (0, 3)
    """
    result: ZelkSysConfig = _zelk.get_system_settings(vorn_user_config, sys_settings)
    return result


@_public
def update_glidon_settings(vorn_user_config: Buffer, glidon_settings: ZelkGlidonConfig) -> None:
    """Write the mover settings into a user configuration image, in place.

    Parameters
    ----------
    vorn_user_config : Buffer
        A writable user configuration image of at least ``ZelkUCSize`` bytes.
    glidon_settings : ZelkGlidonConfig
        The settings; the fields ending in ``_ro`` are ignored.

    Raises
    ------
    MissingArgumentError
        An argument is None.
    ArgumentTypeError
        The image is no writable buffer, or a field holds the wrong kind of value.
    OutOfRangeError
        The image is too short, or a field's value is outside its type.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> zelk.update_glidon_settings(image, zelk.ZelkGlidonConfig(glidon_count=3, default_z_mm=1.5))
    >>> zelk.get_glidon_settings(image, bytes(zelk.ZelkFCSize)).glidon_count
    3
    """
    _zelk.update_glidon_settings(vorn_user_config, glidon_settings)


@_public
def get_glidon_settings(vorn_user_config: Buffer, vorn_fa_config: Buffer,
                        glidon_settings: ZelkGlidonConfig | None = None) -> ZelkGlidonConfig:
    """Read the mover settings of a user configuration image.

    Parameters
    ----------
    vorn_user_config : Buffer
        A user configuration image of at least ``ZelkUCSize`` bytes (bytes too).
    vorn_fa_config : Buffer
        The factory configuration image, of at least ``ZelkFCSize`` bytes, which
        gives ``max_xy_speed_ro`` and ``max_xy_accel_ro``.
    glidon_settings : ZelkGlidonConfig, optional
        A record to fill.

    Returns
    -------
    ZelkGlidonConfig
        `glidon_settings` filled, or a new record.

    Raises
    ------
    MissingArgumentError
        An image is None.
    ArgumentTypeError
        An image is no buffer, or `glidon_settings` is no ZelkGlidonConfig.
    OutOfRangeError
        An image is too short.

    Examples
    --------
    >>> settings = zelk.get_glidon_settings(bytes(zelk.ZelkUCSize), bytes(zelk.ZelkFCSize))
    >>> settings.glidon_count, settings.max_xy_speed_ro
    (0, 0.0)
    """
    result: ZelkGlidonConfig = _zelk.get_glidon_settings(vorn_user_config, vorn_fa_config, glidon_settings)
    return result


@_public
def get_ext_vars(vorn_user_config: Buffer, vorn_fa_config: Buffer,
                 ext_vars: ZelkExtVars | None = None) -> ZelkExtVars:
    """Read the tile size and the mover sizes of each shape from the factory configuration image.

    Parameters
    ----------
    vorn_user_config : Buffer
        A user configuration image of at least ``ZelkUCSize`` bytes; not read.
    vorn_fa_config : Buffer
        The factory configuration image, of at least ``ZelkFCSize`` bytes.
    ext_vars : ZelkExtVars, optional
        A record to fill.

    Returns
    -------
    ZelkExtVars
        `ext_vars` filled, or a new record.

    Raises
    ------
    MissingArgumentError
        An image is None.
    ArgumentTypeError
        An image is no buffer, or `ext_vars` is no ZelkExtVars.
    OutOfRangeError
        An image is too short.

    Examples
    --------
    >>> sizes = zelk.get_ext_vars(bytes(zelk.ZelkUCSize), bytes(zelk.ZelkFCSize))
    >>> sizes.tavel_size, sizes.glidon_size_x_m.shape
    (0.0, (26,))
    """
    result: ZelkExtVars = _zelk.get_ext_vars(vorn_user_config, vorn_fa_config, ext_vars)
    return result


@_public
def update_tavel_layout(vorn_user_config: Buffer, basic_info: ZelkTavelLayoutBase,
                        layout_info: Sequence[ZelkTavelGridPosition] | None,
                        tavel_link_info: Sequence[ZelkTavelLinkParams] | None) -> None:
    """Write the tile layout and the tiles' link records into a user configuration image, in place.

    Parameters
    ----------
    vorn_user_config : Buffer
        A writable user configuration image of at least ``ZelkUCSize`` bytes.
    basic_info : ZelkTavelLayoutBase
        The layout's header; its ``tavel_count`` (at most ``MAXTILE``) says how
        many tiles and link records are read.
    layout_info : sequence of ZelkTavelGridPosition or None
        At least ``tavel_count`` tiles; None when the count is 0 or below.
    tavel_link_info : sequence of ZelkTavelLinkParams or None
        At least ``tavel_count`` link records; None when the count is 0 or below.

    Raises
    ------
    MissingArgumentError
        The image or `basic_info` is None, or a sequence that the count needs.
    ArgumentTypeError
        The image is no writable buffer, or a record or field of the wrong kind.
    OutOfRangeError
        The image is too short, the count is above ``MAXTILE``, a sequence is
        shorter than the count, or a value is outside its type.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> base = zelk.ZelkTavelLayoutBase(tavel_count=2, layout_x_size=2, layout_y_size=1)
    >>> tiles = [zelk.ZelkTavelGridPosition(tavel_x_grid_position=x) for x in range(2)]
    >>> links = [zelk.ZelkTavelLinkParams(tvl_id=x + 1, node_id=x) for x in range(2)]
    >>> zelk.update_tavel_layout(image, base, tiles, links)
    >>> [tile.is_master_node for tile in zelk.get_tavel_layout(image)[1]]
    [True, False]
    """
    _zelk.update_tavel_layout(vorn_user_config, basic_info, layout_info, tavel_link_info)


@_public
def get_tavel_layout(vorn_user_config: Buffer, basic_info: ZelkTavelLayoutBase | None = None
                     ) -> tuple[ZelkTavelLayoutBase, list[ZelkTavelGridPosition]]:
    """Read the tile layout of a user configuration image.

    Parameters
    ----------
    vorn_user_config : Buffer
        A user configuration image of at least ``ZelkUCSize`` bytes (bytes too).
    basic_info : ZelkTavelLayoutBase, optional
        A header record to fill.

    Returns
    -------
    basic_info : ZelkTavelLayoutBase
        The header, `basic_info` filled or a new record.
    layout_info : list of ZelkTavelGridPosition
        A new list of the tiles, with the master node and the zone ids derived
        from the link records.

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer, or `basic_info` is no ZelkTavelLayoutBase.
    OutOfRangeError
        The image is too short, or its tile count breaks the layout.
    NegativeLengthError
        The stored tile count is below 0.

    Examples
    --------
    >>> base, tiles = zelk.get_tavel_layout(bytes(zelk.ZelkUCSize))
    >>> base.tavel_count, tiles
    (0, [])
    """
    result: tuple[ZelkTavelLayoutBase, list[ZelkTavelGridPosition]] = _zelk.get_tavel_layout(
        vorn_user_config, basic_info)
    return result


@_public
def finalize_user_settings(vorn_user_config: Buffer, tavel_size: float) -> None:
    """Compute the initial mover positions of a user configuration image from its tile grid, in place.

    Parameters
    ----------
    vorn_user_config : Buffer
        A writable user configuration image of at least ``ZelkUCSize`` bytes.
    tavel_size : float
        The tile size in metres (``get_ext_vars(...).tavel_size``).

    Raises
    ------
    MissingArgumentError
        An argument is None.
    ArgumentTypeError
        The image is no writable buffer, or `tavel_size` is no number.
    OutOfRangeError
        The image is too short, or its stored layout breaks a limit.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> zelk.finalize_user_settings(image, 0.24)
    >>> [f.rule for f in zelk.check_configuration(user=image).findings]
    []
    """
    _zelk.finalize_user_settings(vorn_user_config, tavel_size)


@_public
def update_feedback_settings(vorn_user_config: Buffer,
                             feedback_ary: Sequence[int] | npt.NDArray[np.integer[Any]]) -> None:
    """Write the feedback list into a user configuration image, in place.

    Parameters
    ----------
    vorn_user_config : Buffer
        A writable user configuration image of at least ``ZelkUCSize`` bytes.
    feedback_ary : sequence of int
        At most ``MAXERRCODEBATCH`` int32 codes.

    Raises
    ------
    MissingArgumentError
        An argument is None.
    ArgumentTypeError
        The image is no writable buffer, or a code is no integer.
    OutOfRangeError
        The image is too short, the list is longer than ``MAXERRCODEBATCH``, or
        a code is outside int32.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> zelk.update_feedback_settings(image, [4, 2])
    >>> zelk.get_feedback_settings(image)
    [4, 2]
    """
    _zelk.update_feedback_settings(vorn_user_config, feedback_ary)


@_public
def get_feedback_settings(vorn_user_config: Buffer) -> list[int]:
    """Read the feedback list of a user configuration image.

    Parameters
    ----------
    vorn_user_config : Buffer
        A user configuration image of at least ``ZelkUCSize`` bytes (bytes too).

    Returns
    -------
    list of int
        A new list of the stored codes.

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer.
    OutOfRangeError
        The image is too short, or its stored count is above ``MAXERRCODEBATCH``.
    NegativeLengthError
        The stored count is below 0.

    Examples
    --------
    >>> zelk.get_feedback_settings(bytes(zelk.ZelkUCSize))
    []
    """
    result: list[int] = _zelk.get_feedback_settings(vorn_user_config)
    return result


# ---------------------------------------------------------------------------
# The trajectory and cam tables.

_UPDATE_RAISES = """
    Raises
    ------
    MissingArgumentError
        The image is None, or the records when the count needs them.
    ArgumentTypeError
        The image is no writable buffer, or a record or field of the wrong kind.
    ShapeError
        An array of points or values of the wrong shape.
    OutOfRangeError
        The image is too short, the count is above ``MAXTRAJNUM``, the records
        are fewer than the count, or a value is outside its type.

    Warns
    -----
    PoolFullWarning
        The point pool took fewer records than the count.
"""

_GET_RAISES = """
    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer.
    OutOfRangeError
        The image is too short, or a stored count or run breaks the layout.
    NegativeLengthError
        A stored count is below 0.
    OutOfMemoryError
        Out of memory for the records.
"""


def _with_raises(raises: str) -> Any:
    # The Updates and the Gets of the tables fail alike: one Raises section each.
    def add(function: Any) -> Any:
        head, examples = function.__doc__.split("\n    Examples\n", 1)
        function.__doc__ = head.rstrip("\n") + "\n" + raises + "\n    Examples\n" + examples
        return _public(function)
    return add


@_with_raises(_UPDATE_RAISES)
def update_trajectory_settings(vorn_user_config: Buffer, trajectory_count: int,
                               trajectory_data: Sequence[ZelkTrajectoryData] | None) -> int:
    """Rebuild a trajectory table image from records, in place.

    When the point pool fills up, the stored count is cut to the records that
    fit, and a ``PoolFullWarning`` says so.

    Parameters
    ----------
    vorn_user_config : Buffer
        A writable trajectory table image of at least ``ZelkTrajSize`` bytes.
    trajectory_count : int
        How many records to store, at most ``MAXTRAJNUM``; 0 or below empties the table.
    trajectory_data : sequence of ZelkTrajectoryData or None
        At least `trajectory_count` records; None when the count is 0 or below.

    Returns
    -------
    int
        The count stored.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkTrajSize)
    >>> line = zelk.ZelkTrajectoryData(traj_id=1, time_interval_secs=0.001, active_axis=[True] * 7,
    ...                                traj_points=np.zeros((100, 7)))
    >>> zelk.update_trajectory_settings(image, 1, [line])
    1
    """
    return int(_zelk.update_trajectory_settings(vorn_user_config, trajectory_count, trajectory_data))


@_with_raises(_UPDATE_RAISES)
def update_trajectory_settings_v113(vorn_user_config: Buffer, trajectory_count: int,
                                    trajectory_data: Sequence[ZelkTrajectoryData] | None) -> int:
    """Rebuild the trajectory block of a v1.13 combined image from records, in place.

    As ``update_trajectory_settings``, with a ``PoolFullWarning`` when the
    point pool cuts the stored count.

    Parameters
    ----------
    vorn_user_config : Buffer
        A writable v1.13 combined image of at least ``V113_TRAJ_SIZE`` bytes.
    trajectory_count : int
        How many records to store, at most ``MAXTRAJNUM``; 0 or below empties the table.
    trajectory_data : sequence of ZelkTrajectoryData or None
        At least `trajectory_count` records; None when the count is 0 or below.

    Returns
    -------
    int
        The count stored.

    Examples
    --------
    >>> image = bytearray(zelk.V113_SIZE)
    >>> zelk.update_trajectory_settings_v113(image, 1, [zelk.ZelkTrajectoryData(traj_id=4)])
    1
    """
    return int(_zelk.update_trajectory_settings_v113(vorn_user_config, trajectory_count, trajectory_data))


@_with_raises(_GET_RAISES)
def get_trajectory_settings(vorn_user_config: Buffer) -> list[ZelkTrajectoryData]:
    """Read the trajectories of a trajectory table image.

    Each record's ``traj_points`` array holds the points that the library
    read, without a copy, in memory of that record's own: a slice kept of one
    record keeps only that record's points alive.

    Parameters
    ----------
    vorn_user_config : Buffer
        A trajectory table image of at least ``ZelkTrajSize`` bytes (bytes too).

    Returns
    -------
    list of ZelkTrajectoryData
        New records, their points as (n, 7) float64 arrays.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkTrajSize)
    >>> line = zelk.ZelkTrajectoryData(traj_id=1, active_axis=[True] * 7, traj_points=np.ones((100, 7)))
    >>> zelk.update_trajectory_settings(image, 1, [line])
    1
    >>> zelk.get_trajectory_settings(image)[0].traj_points.shape
    (100, 7)
    """
    result: list[ZelkTrajectoryData] = _zelk.get_trajectory_settings(vorn_user_config)
    return result


@_with_raises(_GET_RAISES)
def get_trajectory_settings_v113(vorn_user_config: Buffer) -> list[ZelkTrajectoryData]:
    """Read the trajectories of a v1.13 combined image, as ``get_trajectory_settings``.

    Parameters
    ----------
    vorn_user_config : Buffer
        A v1.13 combined image of at least ``V113_TRAJ_SIZE`` bytes (bytes too).

    Returns
    -------
    list of ZelkTrajectoryData
        New records, their points as (n, 7) float64 arrays.

    Examples
    --------
    >>> zelk.get_trajectory_settings_v113(bytes(zelk.V113_SIZE))
    []
    """
    result: list[ZelkTrajectoryData] = _zelk.get_trajectory_settings_v113(vorn_user_config)
    return result


@_with_raises(_UPDATE_RAISES)
def update_cam_settings(vorn_user_config: Buffer, cam_count: int, cam_data: Sequence[ZelkCamData] | None) -> int:
    """Rebuild a cam table image from records, in place.

    When the point pool fills up, the stored count is cut to the cams that
    fit, and a ``PoolFullWarning`` says so.

    Parameters
    ----------
    vorn_user_config : Buffer
        A writable cam table image of at least ``ZelkCamSize`` bytes.
    cam_count : int
        How many records to store, at most ``MAXTRAJNUM``; 0 or below empties the table.
    cam_data : sequence of ZelkCamData or None
        At least `cam_count` records; None when the count is 0 or below.

    Returns
    -------
    int
        The count stored.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkCamSize)
    >>> ramp = zelk.ZelkCamData(cam_id=1, pos_interval_m=0.001, cam_points=[0.0, 0.5, 1.0])
    >>> zelk.update_cam_settings(image, 1, [ramp])
    1
    """
    return int(_zelk.update_cam_settings(vorn_user_config, cam_count, cam_data))


@_with_raises(_UPDATE_RAISES)
def update_cam_settings_v113(vorn_user_config: Buffer, cam_count: int,
                             cam_data: Sequence[ZelkCamData] | None) -> int:
    """Rebuild the cam block of a v1.13 combined image from records, in place.

    As ``update_cam_settings``, with a ``PoolFullWarning`` when the point pool
    cuts the stored count.

    Parameters
    ----------
    vorn_user_config : Buffer
        A writable v1.13 combined image of ``V113_SIZE`` bytes.
    cam_count : int
        How many records to store, at most ``MAXTRAJNUM``; 0 or below empties the table.
    cam_data : sequence of ZelkCamData or None
        At least `cam_count` records; None when the count is 0 or below.

    Returns
    -------
    int
        The count stored.

    Examples
    --------
    >>> image = bytearray(zelk.V113_SIZE)
    >>> zelk.update_cam_settings_v113(image, 0, None)
    0
    """
    return int(_zelk.update_cam_settings_v113(vorn_user_config, cam_count, cam_data))


@_with_raises(_GET_RAISES)
def get_cam_settings(vorn_user_config: Buffer) -> list[ZelkCamData]:
    """Read the cams of a cam table image.

    Each record's ``cam_points`` array holds the values that the library
    read, without a copy, in memory of its own.

    Parameters
    ----------
    vorn_user_config : Buffer
        A cam table image of at least ``ZelkCamSize`` bytes (bytes too).

    Returns
    -------
    list of ZelkCamData
        New records, their values as 1-D float64 arrays.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkCamSize)
    >>> zelk.update_cam_settings(image, 1, [zelk.ZelkCamData(cam_id=1, cam_points=[0.0, 0.5, 1.0])])
    1
    >>> zelk.get_cam_settings(image)[0].cam_points
    array([0. , 0.5, 1. ])
    """
    result: list[ZelkCamData] = _zelk.get_cam_settings(vorn_user_config)
    return result


@_with_raises(_GET_RAISES)
def get_cam_settings_v113(vorn_user_config: Buffer) -> list[ZelkCamData]:
    """Read the cams of a v1.13 combined image, as ``get_cam_settings``.

    Parameters
    ----------
    vorn_user_config : Buffer
        A v1.13 combined image of ``V113_SIZE`` bytes (bytes too).

    Returns
    -------
    list of ZelkCamData
        New records, their values as 1-D float64 arrays.

    Examples
    --------
    >>> zelk.get_cam_settings_v113(bytes(zelk.V113_SIZE))
    []
    """
    result: list[ZelkCamData] = _zelk.get_cam_settings_v113(vorn_user_config)
    return result
