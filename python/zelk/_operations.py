"""The library's operations, one function each, named as the operation in
snake case (UpdateTrajectorySettings is ``update_trajectory_settings``).

Each is a thin Python function over the compiled module, so that ``help()``
and ``inspect.signature`` show its parameters and their types as the typing
stub gives them; the compiled module converts and checks every argument, and
releases the GIL while the library works. Their docstrings come from the
library's list of the operations; each one's Notes and Examples, which are
Python's own, from _operation_examples.py. The examples assume ``import numpy
as np`` and ``import zelk``.

Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate
(cmake --build --preset default --target zelk_regenerate_headers), never this file.
"""

from __future__ import annotations

from collections.abc import Sequence
from typing import Any

# The annotations are text, never evaluated at run time: numpy.typing (npt),
# slow to import, is named in them without being imported.
import numpy as np  # noqa: F401

from . import _zelk
from ._operation_examples import EXAMPLES
from ._types import *  # noqa: F401,F403  the records the annotations name

__all__ = [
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
]

# Any C-contiguous buffer: bytearray, memoryview, numpy array, mmap (and, for
# the Gets, bytes). The names of the annotations resolve here, so that
# ``inspect.signature(f, eval_str=True)`` gives their objects.
Buffer = Any


def _public(function: Any) -> Any:
    # Shown as zelk's own: help(zelk) lists it, its repr names zelk; with its
    # Notes and Examples after the sections the list gives.
    function.__module__ = "zelk"
    function.__doc__ = function.__doc__.rstrip() + "\n\n" + EXAMPLES.get(function.__name__, "")
    return function


@_public
def update_system_settings(vorn_user_config: Buffer, sys_settings: ZelkSysConfig) -> None:
    """Stores the system settings in the user configuration image.

    ``x_scan_mode``, ``sys_update_period`` and ``n_cycles`` are not stored; an ``eip_address`` of fewer than
    four entries is stored as four zeros, one of more as its first four.

    Parameters
    ----------
    vorn_user_config : Buffer
        The user configuration image, at least ``ZelkUCSize`` bytes, written in place.
    sys_settings : ZelkSysConfig
        The settings.

    Raises
    ------
    MissingArgumentError
        The image or `sys_settings` is None.
    ArgumentTypeError
        The image is no writable buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or a value is beyond its limit or its type.
    """
    _zelk.update_system_settings(vorn_user_config, sys_settings)


@_public
def get_system_settings(vorn_user_config: Buffer, sys_settings: ZelkSysConfig | None = None) -> ZelkSysConfig:
    """Reads the system settings of the user configuration image.

    ``x_scan_mode`` is set to 3; ``sys_update_period`` and ``n_cycles`` keep the values they had.

    Parameters
    ----------
    vorn_user_config : Buffer
        The user configuration image, at least ``ZelkUCSize`` bytes (bytes too).
    sys_settings : ZelkSysConfig, optional
        A record to fill (a new one for None): it receives the settings.

    Returns
    -------
    ZelkSysConfig
        The settings: the record given, filled, or a new one.

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short.
    """
    result: ZelkSysConfig = _zelk.get_system_settings(vorn_user_config, sys_settings)
    return result


@_public
def update_glidon_settings(vorn_user_config: Buffer, glidon_settings: ZelkGlidonConfig) -> None:
    """Stores the settings shared by all movers in the user configuration image.

    ``glidon_type`` goes into every mover slot; the read-only fields (``max_xy_speed_ro``,
    ``max_xy_accel_ro``, ``default_xy_speed_ro``, ``default_xy_accel_ro``) are not read.

    Parameters
    ----------
    vorn_user_config : Buffer
        The user configuration image, at least ``ZelkUCSize`` bytes, written in place.
    glidon_settings : ZelkGlidonConfig
        The settings.

    Raises
    ------
    MissingArgumentError
        The image or `glidon_settings` is None.
    ArgumentTypeError
        The image is no writable buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or a value is beyond its limit or its type.
    """
    _zelk.update_glidon_settings(vorn_user_config, glidon_settings)


@_public
def get_glidon_settings(vorn_user_config: Buffer, vorn_fa_config: Buffer, glidon_settings: ZelkGlidonConfig | None = None) -> ZelkGlidonConfig:
    """Reads the settings shared by all movers, with the limits that the factory image gives.

    ``max_xy_speed_ro`` and ``max_xy_accel_ro`` come from the factory image.

    Parameters
    ----------
    vorn_user_config : Buffer
        The user configuration image, at least ``ZelkUCSize`` bytes (bytes too).
    vorn_fa_config : Buffer
        The factory configuration image, at least ``ZelkFCSize`` bytes (bytes too).
    glidon_settings : ZelkGlidonConfig, optional
        A record to fill (a new one for None): it receives the settings.

    Returns
    -------
    ZelkGlidonConfig
        The settings: the record given, filled, or a new one.

    Raises
    ------
    MissingArgumentError
        An image is None.
    ArgumentTypeError
        An image is no buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        An image is too short.
    """
    result: ZelkGlidonConfig = _zelk.get_glidon_settings(vorn_user_config, vorn_fa_config, glidon_settings)
    return result


@_public
def get_ext_vars(vorn_user_config: Buffer, vorn_fa_config: Buffer, ext_vars: ZelkExtVars | None = None) -> ZelkExtVars:
    """Reads the tile size and the mover sizes per shape from the factory image.

    ``vorn_user_config`` is never read but must still hold a whole user image.

    Parameters
    ----------
    vorn_user_config : Buffer
        The user configuration image, at least ``ZelkUCSize`` bytes (bytes too).
    vorn_fa_config : Buffer
        The factory configuration image, at least ``ZelkFCSize`` bytes (bytes too).
    ext_vars : ZelkExtVars, optional
        A record to fill (a new one for None): it receives the sizes.

    Returns
    -------
    ZelkExtVars
        The sizes: the record given, filled, or a new one.

    Raises
    ------
    MissingArgumentError
        An image is None.
    ArgumentTypeError
        An image is no buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        An image is too short.
    """
    result: ZelkExtVars = _zelk.get_ext_vars(vorn_user_config, vorn_fa_config, ext_vars)
    return result


@_public
def update_tavel_layout(vorn_user_config: Buffer, basic_info: ZelkTavelLayoutBase, layout_info: Sequence[ZelkTavelGridPosition] | None, tavel_link_info: Sequence[ZelkTavelLinkParams] | None) -> None:
    """Stores the tile layout: its header, each tile's grid position and each tile's link record.

    A ``tavel_count`` of 0 or below stores the count, clears the grid and the link records and reads neither
    sequence.

    Parameters
    ----------
    vorn_user_config : Buffer
        The user configuration image, at least ``ZelkUCSize`` bytes, written in place.
    basic_info : ZelkTavelLayoutBase
        The layout's header; ``tavel_count`` tiles, at most ``MAXTILE``.
    layout_info : sequence of ZelkTavelGridPosition or None
        The tiles' grid positions, at least ``tavel_count`` of them; None where none is read.
    tavel_link_info : sequence of ZelkTavelLinkParams or None
        The tiles' link records, at least ``tavel_count`` of them; None where none is read.

    Raises
    ------
    MissingArgumentError
        The image or `basic_info` is None, or a sequence that the count needs.
    ArgumentTypeError
        The image is no writable buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or a value is beyond its limit or its type.
    """
    _zelk.update_tavel_layout(vorn_user_config, basic_info, layout_info, tavel_link_info)


@_public
def get_tavel_layout(vorn_user_config: Buffer, basic_info: ZelkTavelLayoutBase | None = None) -> tuple[ZelkTavelLayoutBase, list[ZelkTavelGridPosition]]:
    """Reads the tile layout: its header and one grid position per stored tile.

    Each tile's master node and zone ids are derived from the link records.

    Parameters
    ----------
    vorn_user_config : Buffer
        The user configuration image, at least ``ZelkUCSize`` bytes (bytes too).
    basic_info : ZelkTavelLayoutBase, optional
        A record to fill (a new one for None): it receives the header.

    Returns
    -------
    basic_info : ZelkTavelLayoutBase
        The header: the record given, filled, or a new one.
    layout_info : list of ZelkTavelGridPosition
        The stored tiles.

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or what it stores breaks its layout.
    NegativeLengthError
        A stored count is below 0.
    OutOfMemoryError
        Out of memory for the records.
    """
    result: tuple[ZelkTavelLayoutBase, list[ZelkTavelGridPosition]] = _zelk.get_tavel_layout(vorn_user_config, basic_info)
    return result


@_public
def finalize_user_settings(vorn_user_config: Buffer, tavel_size: float) -> None:
    """Computes and stores the movers' initial positions from the tile layout, the stored movers and the tile size, and marks the image finalized.

    One mover per tile, or four per tile; a stored mover count of 0 or below places nothing.

    Parameters
    ----------
    vorn_user_config : Buffer
        The user configuration image, at least ``ZelkUCSize`` bytes, written in place.
    tavel_size : float
        The tile size in metres (``tavel_size`` of ``get_ext_vars``).

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no writable buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or a value is beyond its limit or its type.
    """
    _zelk.finalize_user_settings(vorn_user_config, tavel_size)


@_public
def update_feedback_settings(vorn_user_config: Buffer, feedback_ary: Sequence[int] | npt.NDArray[np.integer[Any]]) -> None:
    """Stores the feedback list: its codes and their number.

    Parameters
    ----------
    vorn_user_config : Buffer
        The user configuration image, at least ``ZelkUCSize`` bytes, written in place.
    feedback_ary : sequence of int
        The codes, at most ``MAXERRCODEBATCH``.

    Raises
    ------
    MissingArgumentError
        The image or `feedback_ary` is None.
    ArgumentTypeError
        The image is no writable buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or a value is beyond its limit or its type.
    """
    _zelk.update_feedback_settings(vorn_user_config, feedback_ary)


@_public
def get_feedback_settings(vorn_user_config: Buffer) -> list[int]:
    """Reads the feedback list.

    Parameters
    ----------
    vorn_user_config : Buffer
        The user configuration image, at least ``ZelkUCSize`` bytes (bytes too).

    Returns
    -------
    list of int
        The stored codes.

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or what it stores breaks its layout.
    NegativeLengthError
        A stored count is below 0.
    """
    result: list[int] = _zelk.get_feedback_settings(vorn_user_config)
    return result


@_public
def update_trajectory_settings(vorn_user_config: Buffer, trajectory_count: int, trajectory_data: Sequence[ZelkTrajectoryData] | None) -> int:
    """Writes a trajectory table: the count, one descriptor per trajectory and each active axis's values in the point pool.

    A count of 0 or below stores no record. A full pool is not an error: the stored count is cut to the
    records that fit.

    Parameters
    ----------
    vorn_user_config : Buffer
        The trajectory table image, at least ``ZelkTrajSize`` bytes, written in place.
    trajectory_count : int
        How many of ``trajectory_data`` to store, at most ``MAXTRAJNUM``.
    trajectory_data : sequence of ZelkTrajectoryData or None
        The trajectories, at least ``trajectory_count`` of them; None where none is read.

    Returns
    -------
    int
        The count the table stored, which a full point pool cuts.

    Raises
    ------
    MissingArgumentError
        The image is None, or a sequence that the count needs.
    ArgumentTypeError
        The image is no writable buffer, or an argument, record or field is of the wrong kind.
    ShapeError
        An array of points or values is of the wrong shape.
    OutOfRangeError
        The image is too short, or a value is beyond its limit or its type.

    Warns
    -----
    PoolFullWarning
        The point pool took fewer records than the count.
    """
    return int(_zelk.update_trajectory_settings(vorn_user_config, trajectory_count, trajectory_data))


@_public
def update_trajectory_settings_v113(vorn_user_config: Buffer, trajectory_count: int, trajectory_data: Sequence[ZelkTrajectoryData] | None) -> int:
    """As ``update_trajectory_settings``, into the trajectory block of a v1.13 combined image.

    The image must hold at least its trajectory block.

    Parameters
    ----------
    vorn_user_config : Buffer
        The v1.13 combined image: a leading block, a trajectory table and a cam table, written in place.
    trajectory_count : int
        How many of ``trajectory_data`` to store, at most ``MAXTRAJNUM``.
    trajectory_data : sequence of ZelkTrajectoryData or None
        The trajectories, at least ``trajectory_count`` of them; None where none is read.

    Returns
    -------
    int
        The count the table stored, which a full point pool cuts.

    Raises
    ------
    MissingArgumentError
        The image is None, or a sequence that the count needs.
    ArgumentTypeError
        The image is no writable buffer, or an argument, record or field is of the wrong kind.
    ShapeError
        An array of points or values is of the wrong shape.
    OutOfRangeError
        The image is too short, or a value is beyond its limit or its type.

    Warns
    -----
    PoolFullWarning
        The point pool took fewer records than the count.
    """
    return int(_zelk.update_trajectory_settings_v113(vorn_user_config, trajectory_count, trajectory_data))


@_public
def get_trajectory_settings(vorn_user_config: Buffer) -> list[ZelkTrajectoryData]:
    """Reads every stored trajectory, its points from the pool, in table order.

    A table that breaks its layout (a count outside 0 to ``MAXTRAJNUM``, a block run outside the pool, two
    runs that share a block, ...) is refused before anything is allocated.

    Parameters
    ----------
    vorn_user_config : Buffer
        The trajectory table image, at least ``ZelkTrajSize`` bytes (bytes too).

    Returns
    -------
    list of ZelkTrajectoryData
        New records, in table order.

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or what it stores breaks its layout.
    NegativeLengthError
        A stored count is below 0.
    OutOfMemoryError
        Out of memory for the records.
    """
    result: list[ZelkTrajectoryData] = _zelk.get_trajectory_settings(vorn_user_config)
    return result


@_public
def get_trajectory_settings_v113(vorn_user_config: Buffer) -> list[ZelkTrajectoryData]:
    """As ``get_trajectory_settings``, from the trajectory block of a v1.13 combined image.

    The image must hold at least its trajectory block.

    Parameters
    ----------
    vorn_user_config : Buffer
        The v1.13 combined image: a leading block, a trajectory table and a cam table (bytes too).

    Returns
    -------
    list of ZelkTrajectoryData
        New records, in table order.

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or what it stores breaks its layout.
    NegativeLengthError
        A stored count is below 0.
    OutOfMemoryError
        Out of memory for the records.
    """
    result: list[ZelkTrajectoryData] = _zelk.get_trajectory_settings_v113(vorn_user_config)
    return result


@_public
def update_cam_settings(vorn_user_config: Buffer, cam_count: int, cam_data: Sequence[ZelkCamData] | None) -> int:
    """Writes a cam table: the count, one descriptor per cam and its values in the point pool.

    The count and a full pool are treated as by ``update_trajectory_settings``.

    Parameters
    ----------
    vorn_user_config : Buffer
        The cam table image, at least ``ZelkCamSize`` bytes, written in place.
    cam_count : int
        How many of ``cam_data`` to store, at most ``MAXTRAJNUM``.
    cam_data : sequence of ZelkCamData or None
        The cams, at least ``cam_count`` of them; None where none is read.

    Returns
    -------
    int
        The count the table stored, which a full point pool cuts.

    Raises
    ------
    MissingArgumentError
        The image is None, or a sequence that the count needs.
    ArgumentTypeError
        The image is no writable buffer, or an argument, record or field is of the wrong kind.
    ShapeError
        An array of points or values is of the wrong shape.
    OutOfRangeError
        The image is too short, or a value is beyond its limit or its type.

    Warns
    -----
    PoolFullWarning
        The point pool took fewer records than the count.
    """
    return int(_zelk.update_cam_settings(vorn_user_config, cam_count, cam_data))


@_public
def update_cam_settings_v113(vorn_user_config: Buffer, cam_count: int, cam_data: Sequence[ZelkCamData] | None) -> int:
    """As ``update_cam_settings``, into the cam block of a v1.13 combined image.

    Parameters
    ----------
    vorn_user_config : Buffer
        The v1.13 combined image: a leading block, a trajectory table and a cam table, written in place.
    cam_count : int
        How many of ``cam_data`` to store, at most ``MAXTRAJNUM``.
    cam_data : sequence of ZelkCamData or None
        The cams, at least ``cam_count`` of them; None where none is read.

    Returns
    -------
    int
        The count the table stored, which a full point pool cuts.

    Raises
    ------
    MissingArgumentError
        The image is None, or a sequence that the count needs.
    ArgumentTypeError
        The image is no writable buffer, or an argument, record or field is of the wrong kind.
    ShapeError
        An array of points or values is of the wrong shape.
    OutOfRangeError
        The image is too short, or a value is beyond its limit or its type.

    Warns
    -----
    PoolFullWarning
        The point pool took fewer records than the count.
    """
    return int(_zelk.update_cam_settings_v113(vorn_user_config, cam_count, cam_data))


@_public
def get_cam_settings(vorn_user_config: Buffer) -> list[ZelkCamData]:
    """Reads every stored cam, its values from the pool, in table order.

    A table that breaks its layout is refused before anything is allocated.

    Parameters
    ----------
    vorn_user_config : Buffer
        The cam table image, at least ``ZelkCamSize`` bytes (bytes too).

    Returns
    -------
    list of ZelkCamData
        New records, in table order.

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or what it stores breaks its layout.
    NegativeLengthError
        A stored count is below 0.
    OutOfMemoryError
        Out of memory for the records.
    """
    result: list[ZelkCamData] = _zelk.get_cam_settings(vorn_user_config)
    return result


@_public
def get_cam_settings_v113(vorn_user_config: Buffer) -> list[ZelkCamData]:
    """As ``get_cam_settings``, from the cam block of a v1.13 combined image.

    Parameters
    ----------
    vorn_user_config : Buffer
        The v1.13 combined image: a leading block, a trajectory table and a cam table (bytes too).

    Returns
    -------
    list of ZelkCamData
        New records, in table order.

    Raises
    ------
    MissingArgumentError
        The image is None.
    ArgumentTypeError
        The image is no buffer, or an argument, record or field is of the wrong kind.
    OutOfRangeError
        The image is too short, or what it stores breaks its layout.
    NegativeLengthError
        A stored count is below 0.
    OutOfMemoryError
        Out of memory for the records.
    """
    result: list[ZelkCamData] = _zelk.get_cam_settings_v113(vorn_user_config)
    return result
