"""The records, failures and image kinds of the zelk module.

The records are plain containers: every field holds what it was given, and the
operations convert and check the fields when they are called, so that a bad
value is refused with the operation's name and leaves the image untouched.
"""

from __future__ import annotations

import enum

import numpy as np

__all__ = [
    "OutOfRangeError",
    "NegativeLengthError",
    "ImageKind",
    "ZelkSysConfig",
    "ZelkGlidonConfig",
    "ZelkExtVars",
    "ZelkTavelLayoutBase",
    "ZelkTavelGridPosition",
    "ZelkTavelLinkParams",
    "ZelkTrajectoryData",
    "ZelkCamData",
]


class OutOfRangeError(ValueError, IndexError):
    """A buffer shorter than its image, a count above a layout's slots, a
    sequence shorter than the count given with it, a value outside its type,
    or a stored value that breaks a layout.

    ``parameter`` names the operation's parameter at fault ("VornUserConfig"
    for a stored value)."""

    def __init__(self, message: str, parameter: str = "") -> None:
        super().__init__(message)
        self.parameter = parameter


class NegativeLengthError(ValueError):
    """A count read from an image is below 0 where a sequence of that length
    would be created. ``parameter`` names the image parameter."""

    def __init__(self, message: str, parameter: str = "") -> None:
        super().__init__(message)
        self.parameter = parameter


class ImageKind(str, enum.Enum):
    """What a buffer holds, told by its length (see ``detect_kind``)."""

    USER_CONFIG = "user_config"
    FACTORY_CONFIG = "factory_config"
    TRAJECTORY_TABLE = "trajectory_table"
    CAM_TABLE = "cam_table"
    V113_COMBINED = "v113_combined"


def _zeros(shape, dtype=np.float64):
    return lambda: np.zeros(shape, dtype=dtype)


def _value(value):
    return lambda: value


def _short_repr(value) -> str:
    if isinstance(value, np.ndarray):
        if value.size <= 8:
            return repr(value)
        return f"<ndarray {value.shape} {value.dtype}>"
    if isinstance(value, (bytes, bytearray)):
        # A description read back is padded to 200 bytes with zeros.
        text = bytes(value)
        stripped = text.rstrip(b"\0")
        padding = len(text) - len(stripped)
        if padding >= 8:
            return f"{stripped!r} + bytes({padding})"
    return repr(value)


def _same(a, b) -> bool:
    if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
        try:
            return bool(np.array_equal(np.asarray(a), np.asarray(b)))
        except (TypeError, ValueError):
            return False
    return bool(a == b)


class _Record:
    """Keyword construction, a readable repr and field-wise equality."""

    __slots__ = ("__weakref__",)
    _defaults: tuple = ()

    def __init__(self, **fields) -> None:
        for name, default in self._defaults:
            setattr(self, name, fields.pop(name) if name in fields else default())
        if fields:
            unknown = ", ".join(sorted(fields))
            raise TypeError(f"{type(self).__name__} has no field {unknown}")

    def __repr__(self) -> str:
        shown = ", ".join(f"{name}={_short_repr(getattr(self, name))}" for name, _ in self._defaults)
        return f"{type(self).__name__}({shown})"

    def __eq__(self, other):
        if type(other) is not type(self):
            return NotImplemented
        return all(_same(getattr(self, name), getattr(other, name)) for name, _ in self._defaults)

    __hash__ = None  # mutable

    def __copy__(self):
        copy = type(self).__new__(type(self))
        for name, _ in self._defaults:
            setattr(copy, name, getattr(self, name))
        return copy


def _record(name: str, doc: str, defaults: list[tuple[str, object]]):
    fields = tuple(defaults)
    return type(name, (_Record,), {
        "__slots__": tuple(field for field, _ in fields),
        "_defaults": fields,
        "__doc__": doc,
        "__module__": "zelk",
    })


ZelkSysConfig = _record("ZelkSysConfig", "System-wide modes and fieldbus parameters.", [
    ("operation_mode", _value(0)),
    ("control_mode", _value(0)),
    ("fieldbus_type", _value(0)),
    ("fb_device_name", _value(0)),
    ("eip_address", lambda: [0, 0, 0, 0]),
    ("xid_mode", _value(0)),
    ("x_scan_mode", _value(0)),
    ("sys_unit_type", _value(0)),
    ("fb_interface_type", _value(0)),
    ("system_sync_mode", _value(0)),
    ("sys_update_period", _value(0)),
    ("n_cycles", _value(0)),
])

ZelkGlidonConfig = _record(
    "ZelkGlidonConfig",
    "Settings shared by all movers. Fields ending in _ro are filled by the Get and ignored by "
    "the Update. The default pose is in millimetres and milliradians.", [
        ("glidon_type", _value(0)),
        ("glidon_count", _value(0)),
        ("cg_scaling_factor", _value(0)),
        ("default_z_mm", _value(0.0)),
        ("default_rx_mr", _value(0.0)),
        ("default_ry_mr", _value(0.0)),
        ("default_rz_mr", _value(0.0)),
        ("max_xy_speed_ro", _value(0.0)),
        ("max_z_speed", _value(0.0)),
        ("max_rxy_speed", _value(0.0)),
        ("max_rz_speed", _value(0.0)),
        ("max_xy_accel_ro", _value(0.0)),
        ("max_estop_accel", _value(0.0)),
        ("default_xy_speed_ro", _value(0.0)),
        ("default_xy_accel_ro", _value(0.0)),
    ])

ZelkExtVars = _record("ZelkExtVars", "Tile size and mover sizes per shape, in metres, from the factory image.", [
    ("tavel_size", _value(0.0)),
    ("glidon_size_x_m", _zeros(0)),
    ("glidon_size_y_m", _zeros(0)),
])

ZelkTavelLayoutBase = _record("ZelkTavelLayoutBase", "The tile layout's header.", [
    ("tavel_count", _value(0)),
    ("layout_x_size", _value(0)),
    ("layout_y_size", _value(0)),
    ("gap_x_position", _value(0.0)),
])

ZelkTavelGridPosition = _record(
    "ZelkTavelGridPosition", "One tile of the layout. logic_id is the key by which link records name it.", [
        ("tavel_x_grid_position", _value(0)),
        ("tavel_y_grid_position", _value(0)),
        ("is_master_node", _value(False)),
        ("cluster_id", _value(1)),
        ("logic_id", _value(0)),
        ("zone_x_id", _value(0)),
    ])

ZelkTavelLinkParams = _record(
    "ZelkTavelLinkParams", "The link record of one tile; data[127] carries the tile's zone id.", [
        ("tvl_id", _value(0)),
        ("cluster_id", _value(1)),
        ("node_id", _value(0)),
        ("step_num", _value(0)),
        ("data", _zeros(128, np.int32)),
    ])

ZelkTrajectoryData = _record(
    "ZelkTrajectoryData",
    "One trajectory: traj_points is an (n, 7) array, one row per point, one column per axis.", [
        ("traj_id", _value(0)),
        ("time_interval_secs", _value(0.0)),
        ("motion_axis_mode", _value(0)),
        ("active_axis", lambda: [False] * 7),
        ("description", _value(b"")),
        ("traj_points", _zeros((0, 7))),
    ])

ZelkCamData = _record("ZelkCamData", "One cam: cam_points is a 1-D array of values.", [
    ("cam_id", _value(0)),
    ("pos_interval_m", _value(0.0)),
    ("accel_factor", _value(0.0)),
    ("vel_factor", _value(0.0)),
    ("description", _value(b"")),
    ("cam_points", _zeros(0)),
])
