"""Typing for zelk: the operations, records, failures and constants."""

from __future__ import annotations

import collections.abc
import dataclasses
import enum
import os
import pathlib
import typing
from typing import Any, Sequence

import pandas

import numpy as np
import numpy.typing as npt

# Any C-contiguous buffer: bytearray, memoryview, numpy array, mmap (and, for
# the Gets, bytes).
Buffer = Any

__version__: str

class Error(Exception):
    parameter: str
    def __init__(self, message: str, parameter: str = ...) -> None: ...

class OutOfRangeError(Error, ValueError, IndexError): ...
class NegativeLengthError(Error, ValueError): ...
class ArgumentTypeError(Error, TypeError): ...
class MissingArgumentError(ArgumentTypeError): ...
class ShapeError(ArgumentTypeError, ValueError): ...
class OutOfMemoryError(Error, MemoryError): ...
class PoolFullWarning(UserWarning): ...

class ImageKind(str, enum.Enum):
    USER = "user"
    FACTORY = "factory"
    TRAJECTORY = "trajectory"
    CAM = "cam"
    V113 = "v113"

class FieldDeclaration(typing.NamedTuple):
    name: str
    python: str
    type: str
    extent: int
    extent_name: str
    transfer: str
    stored: str
    summary: str
    default: Any

class RecordDeclaration(typing.NamedTuple):
    name: str
    c_name: str
    python: str
    summary: str
    fields: tuple[FieldDeclaration, ...]

declared_records: tuple[RecordDeclaration, ...]
published_constants: tuple[tuple[str, int, str], ...]

# Records: the fields as a Get gives them; where an Update reads an array,
# it takes anything numpy can convert (ArrayLike). Every record is a
# dataclass (dataclasses.fields, asdict, replace) constructed by keyword.
_Record = typing.TypeVar("_Record")

def equal_as_stored(written: _Record, read: _Record) -> bool:
    """Whether two records are the same as the image stores them."""

def differences_as_stored(written: _Record, read: _Record) -> list[str]:
    """The fields in which two records differ as the image stores them."""

class ZelkSysConfig:
    """System-wide modes and fieldbus parameters."""
    __match_args__ = ("operation_mode", "control_mode", "fieldbus_type", "fb_device_name", "eip_address", "xid_mode", "x_scan_mode", "sys_unit_type", "fb_interface_type", "system_sync_mode", "sys_update_period", "n_cycles")
    operation_mode: int
    control_mode: int
    fieldbus_type: int
    fb_device_name: int
    eip_address: list[int]
    xid_mode: int
    x_scan_mode: int
    sys_unit_type: int
    fb_interface_type: int
    system_sync_mode: int
    sys_update_period: int
    n_cycles: int
    def __init__(self, *, operation_mode: int = ..., control_mode: int = ..., fieldbus_type: int = ..., fb_device_name: int = ..., eip_address: Sequence[int] | npt.NDArray[np.integer[Any]] = ..., xid_mode: int = ..., x_scan_mode: int = ..., sys_unit_type: int = ..., fb_interface_type: int = ..., system_sync_mode: int = ..., sys_update_period: int = ..., n_cycles: int = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkGlidonConfig:
    """Settings shared by all movers; the _ro fields are filled by the Get, ignored by the Update."""
    __match_args__ = ("glidon_type", "glidon_count", "cg_scaling_factor", "default_z_mm", "default_rx_mr", "default_ry_mr", "default_rz_mr", "max_xy_speed_ro", "max_z_speed", "max_rxy_speed", "max_rz_speed", "max_xy_accel_ro", "max_estop_accel", "default_xy_speed_ro", "default_xy_accel_ro")
    glidon_type: int
    glidon_count: int
    cg_scaling_factor: int
    default_z_mm: float
    default_rx_mr: float
    default_ry_mr: float
    default_rz_mr: float
    max_xy_speed_ro: float
    max_z_speed: float
    max_rxy_speed: float
    max_rz_speed: float
    max_xy_accel_ro: float
    max_estop_accel: float
    default_xy_speed_ro: float
    default_xy_accel_ro: float
    def __init__(self, *, glidon_type: int = ..., glidon_count: int = ..., cg_scaling_factor: int = ..., default_z_mm: float = ..., default_rx_mr: float = ..., default_ry_mr: float = ..., default_rz_mr: float = ..., max_xy_speed_ro: float = ..., max_z_speed: float = ..., max_rxy_speed: float = ..., max_rz_speed: float = ..., max_xy_accel_ro: float = ..., max_estop_accel: float = ..., default_xy_speed_ro: float = ..., default_xy_accel_ro: float = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkExtVars:
    """Tile size and mover sizes per shape, in metres, from the factory image."""
    __match_args__ = ("tavel_size", "glidon_size_x_m", "glidon_size_y_m")
    tavel_size: float
    glidon_size_x_m: npt.NDArray[np.float64]
    glidon_size_y_m: npt.NDArray[np.float64]
    def __init__(self, *, tavel_size: float = ..., glidon_size_x_m: npt.ArrayLike = ..., glidon_size_y_m: npt.ArrayLike = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTavelLayoutBase:
    """The tile layout's header."""
    __match_args__ = ("tavel_count", "layout_x_size", "layout_y_size", "gap_x_position")
    tavel_count: int
    layout_x_size: int
    layout_y_size: int
    gap_x_position: float
    def __init__(self, *, tavel_count: int = ..., layout_x_size: int = ..., layout_y_size: int = ..., gap_x_position: float = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTavelGridPosition:
    """One tile of the layout; Logic_ID is the key by which link records name it."""
    __match_args__ = ("tavel_x_grid_position", "tavel_y_grid_position", "is_master_node", "cluster_id", "logic_id", "zone_x_id")
    tavel_x_grid_position: int
    tavel_y_grid_position: int
    is_master_node: bool
    cluster_id: int
    logic_id: int
    zone_x_id: int
    def __init__(self, *, tavel_x_grid_position: int = ..., tavel_y_grid_position: int = ..., is_master_node: bool = ..., cluster_id: int = ..., logic_id: int = ..., zone_x_id: int = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTavelLinkParams:
    """The link record of one tile; data[127] carries the tile's zone id."""
    __match_args__ = ("tvl_id", "cluster_id", "node_id", "step_num", "data")
    tvl_id: int
    cluster_id: int
    node_id: int
    step_num: int
    data: npt.NDArray[np.int32]
    def __init__(self, *, tvl_id: int = ..., cluster_id: int = ..., node_id: int = ..., step_num: int = ..., data: npt.ArrayLike = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTrajectoryData:
    """One trajectory: points at a fixed time interval, with the values of its active axes stored."""
    __match_args__ = ("traj_id", "time_interval_secs", "motion_axis_mode", "active_axis", "description", "traj_points")
    traj_id: int
    time_interval_secs: float
    motion_axis_mode: int
    active_axis: list[bool]
    description: bytes
    @property
    def description_text(self) -> str:
        """The description as text: its bytes up to the first zero byte, each
        byte the character of that number; ``description`` keeps the exact bytes."""
    traj_points: npt.NDArray[np.float64]
    def __init__(self, *, traj_id: int = ..., time_interval_secs: float = ..., motion_axis_mode: int = ..., active_axis: Sequence[bool] | npt.NDArray[np.bool_] = ..., description: bytes = ..., traj_points: npt.ArrayLike = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...
    def to_frame(self) -> pandas.DataFrame: ...
    @staticmethod
    def from_frame(frame: pandas.DataFrame, **fields: Any) -> ZelkTrajectoryData: ...

class ZelkCamData:
    """One cam: values at a fixed position step."""
    __match_args__ = ("cam_id", "pos_interval_m", "accel_factor", "vel_factor", "description", "cam_points")
    cam_id: int
    pos_interval_m: float
    accel_factor: float
    vel_factor: float
    description: bytes
    @property
    def description_text(self) -> str:
        """The description as text: its bytes up to the first zero byte, each
        byte the character of that number; ``description`` keeps the exact bytes."""
    cam_points: npt.NDArray[np.float64]
    def __init__(self, *, cam_id: int = ..., pos_interval_m: float = ..., accel_factor: float = ..., vel_factor: float = ..., description: bytes = ..., cam_points: npt.ArrayLike = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

# Image sizes in bytes, and the controller's limits.
ZelkUCSize: int
ZelkFCSize: int
ZelkTrajSize: int
ZelkCamSize: int
V113_TRAJ_SIZE: int
V113_SIZE: int
MAXWFSTEPS: int
MAXWSPSTEP: int
MAXMOVER: int
MAXTILE: int
MAXFOOTPRINT: int
MAXTRAFFICROAD: int
MAXCARRIER: int
MAXWSNUM: int
MAXRESTZONENUM: int
MAXSHORTAXES: int
MAXDOF: int
MAXTCCTRLPARAMS: int
MAXTCCALIBPARAMS: int
MAXTCFLASHBUFFER: int
MAXTCINFOLEN: int
MAXDSABUFFER: int
MAXFBAXIS: int
MAXCTRLAXIS: int
MAXTRAJLEN: int
MAXTRAJBUF: int
MAXCAMTRAJBUF: int
MAXDEMOTRAJBUF: int
MAXMOVERSHAPE: int
MAXSYNGLIDONNUM: int
MAXTRAJNUM: int
MAXDEMOTRAJNUM: int
MAXERRCODEBATCH: int
MAXTRJLABELSIZE: int
MAXGROUPNUM: int
MAXMACRONUM: int
MAXMACRODATASIZE: int
MAXMACROBUFFERSIZE: int
MAXTVLCONFIGSTEPS: int
MAXDOCONFIGNUM: int
MAXDICONFIGNUM: int
MAXEXTDIONUM: int
MAXGLIDONSETTINGNUM: int
MAXMOVERPROPERTYCOUNT: int
MAXSTMGLIDONNUM: int
MAXTRACEBUF: int
MAXTVLCONFIGWORDS: int
MAXFIRMWBUFSIZE: int
MAXLANEMOVERS: int
MAXROADMOVERS: int

def detect_kind(buffer: Buffer) -> ImageKind | None:
    """The kind of image that a buffer of exactly this length holds, or None."""

class Field(typing.NamedTuple):
    offset: int
    size: int
    type: str
    interpreted: bool

def find_field(kind: ImageKind | str, name: str) -> Field:
    """The field that ``name`` names in the layout of ``kind``."""

def update_system_settings(vorn_user_config: Buffer, sys_settings: ZelkSysConfig) -> None:
    """UpdateSystemSettings: writes the system settings into a user configuration image in place."""

def get_system_settings(vorn_user_config: Buffer, sys_settings: ZelkSysConfig | None = None) -> ZelkSysConfig:
    """GetSystemSettings: fills and returns sys_settings when given, else a new record."""

def update_glidon_settings(vorn_user_config: Buffer, glidon_settings: ZelkGlidonConfig) -> None:
    """UpdateGlidonSettings: writes the mover settings into a user configuration image in place."""

def get_glidon_settings(vorn_user_config: Buffer, vorn_fa_config: Buffer,
                        glidon_settings: ZelkGlidonConfig | None = None) -> ZelkGlidonConfig:
    """GetGlidonSettings: the mover settings, two _ro limits from the factory configuration image."""

def get_ext_vars(vorn_user_config: Buffer, vorn_fa_config: Buffer, ext_vars: ZelkExtVars | None = None) -> ZelkExtVars:
    """GetExtVars: the tile size and the mover sizes from the factory configuration image."""

def update_tavel_layout(vorn_user_config: Buffer, basic_info: ZelkTavelLayoutBase,
                        layout_info: Sequence[ZelkTavelGridPosition] | None,
                        tavel_link_info: Sequence[ZelkTavelLinkParams] | None) -> None:
    """UpdateTavelLayout: writes the tile layout and the link records in place."""

def get_tavel_layout(vorn_user_config: Buffer, basic_info: ZelkTavelLayoutBase | None = None
                     ) -> tuple[ZelkTavelLayoutBase, list[ZelkTavelGridPosition]]:
    """GetTavelLayout: the layout's header (filled) and a new list of its tiles."""

def finalize_user_settings(vorn_user_config: Buffer, tavel_size: float) -> None:
    """FinalizeUserSettings: computes the initial mover positions in place."""

def update_feedback_settings(vorn_user_config: Buffer, feedback_ary: Sequence[int] | npt.NDArray[np.integer[Any]]) -> None:
    """UpdateFeedbackSettings: writes a feedback list of at most MAXERRCODEBATCH codes in place."""

def get_feedback_settings(vorn_user_config: Buffer) -> list[int]:
    """GetFeedbackSettings: the feedback list, as a new list of ints."""

def update_trajectory_settings(vorn_user_config: Buffer, trajectory_count: int,
                               trajectory_data: Sequence[ZelkTrajectoryData] | None) -> int:
    """UpdateTrajectorySettings: rebuilds a trajectory table image in place."""

def update_trajectory_settings_v113(vorn_user_config: Buffer, trajectory_count: int,
                                    trajectory_data: Sequence[ZelkTrajectoryData] | None) -> int:
    """UpdateTrajectorySettingsV113: the same on the trajectory block of a v1.13 combined image."""

def get_trajectory_settings(vorn_user_config: Buffer) -> list[ZelkTrajectoryData]:
    """GetTrajectorySettings: the trajectories, their points as (n, 7) float64 arrays."""

def get_trajectory_settings_v113(vorn_user_config: Buffer) -> list[ZelkTrajectoryData]:
    """GetTrajectorySettingsV113: the same from a v1.13 combined image."""

def update_cam_settings(vorn_user_config: Buffer, cam_count: int, cam_data: Sequence[ZelkCamData] | None) -> int:
    """UpdateCamSettings: rebuilds a cam table image in place."""

def update_cam_settings_v113(vorn_user_config: Buffer, cam_count: int,
                             cam_data: Sequence[ZelkCamData] | None) -> int:
    """UpdateCamSettingsV113: the same on the cam block of a v1.13 combined image."""

def get_cam_settings(vorn_user_config: Buffer) -> list[ZelkCamData]:
    """GetCamSettings: the cams, their values as 1-D float64 arrays."""

def get_cam_settings_v113(vorn_user_config: Buffer) -> list[ZelkCamData]:
    """GetCamSettingsV113: the same from a v1.13 combined image."""

# Checking a configuration.

class CheckSeverity(str, enum.Enum):
    ERROR = "error"
    WARNING = "warning"

@dataclasses.dataclass(frozen=True, slots=True)
class CheckFinding:
    """A rule that an image breaks; entry and id are None where the finding has none."""
    rule: str
    severity: CheckSeverity
    image: ImageKind
    field: str
    entry: int | None
    id: int | None
    message: str
    related: tuple[int, ...] = ()

@dataclasses.dataclass(frozen=True, slots=True)
class SkippedCheck:
    rule: str
    image: ImageKind
    reason: str

@dataclasses.dataclass(frozen=True, slots=True)
class CheckResult:
    findings: tuple[CheckFinding, ...]
    skipped: tuple[SkippedCheck, ...]

class CheckRule(typing.NamedTuple):
    id: str
    severity: CheckSeverity
    summary: str

def check_configuration(user: Buffer | None = None, factory: Buffer | None = None,
                        trajectory: Buffer | None = None, cam: Buffer | None = None,
                        v113: Buffer | None = None) -> CheckResult:
    """The findings of every rule on the images given, each read in place and never written."""

def check_rules() -> tuple[CheckRule, ...]:
    """Every rule: (id, severity, summary), in the order in which findings are given."""

# Files, tables and DataFrames.

AXIS_NAMES: tuple[str, ...]

_Entry = typing.TypeVar("_Entry", covariant=True)

class Entries(collections.abc.Sequence[_Entry]):
    """The records of one table of an image."""
    def __len__(self) -> int: ...
    @typing.overload
    def __getitem__(self, index: int) -> _Entry: ...
    @typing.overload
    def __getitem__(self, index: slice) -> list[_Entry]: ...
    def __iter__(self) -> collections.abc.Iterator[_Entry]: ...

class Image:
    """One image in memory of its own (read from its file) or in a caller's buffer; see open."""
    kind: ImageKind
    path: pathlib.Path | None
    writable: bool
    @property
    def buffer(self) -> memoryview: ...
    @property
    def trajectories(self) -> Entries[ZelkTrajectoryData]: ...
    @property
    def cams(self) -> Entries[ZelkCamData]: ...
    @property
    def entries(self) -> Entries[ZelkTrajectoryData] | Entries[ZelkCamData]: ...
    def __len__(self) -> int: ...
    def update_trajectories(self, records: Sequence[ZelkTrajectoryData]) -> int: ...
    def update_cams(self, records: Sequence[ZelkCamData]) -> int: ...
    def check(self, *, user: Image | Buffer | None = None, factory: Image | Buffer | None = None,
              trajectory: Image | Buffer | None = None, cam: Image | Buffer | None = None,
              v113: Image | Buffer | None = None) -> CheckResult: ...
    def summary(self) -> pandas.DataFrame: ...
    def save(self, path: str | os.PathLike[str] | None = None) -> pathlib.Path: ...
    def close(self) -> None: ...
    def __enter__(self) -> Image: ...
    def __exit__(self, *exc: object) -> None: ...

def open(source: str | os.PathLike[str] | Buffer, *, writable: bool = False) -> Image:
    """An image from a file path or a buffer, its kind told by its length."""

def to_frame(trajectory: ZelkTrajectoryData) -> pandas.DataFrame:
    """The points of a trajectory as a DataFrame, one column per active axis."""

def from_frame(frame: pandas.DataFrame, **fields: Any) -> ZelkTrajectoryData:
    """A trajectory of the axis columns of a DataFrame."""

def summary(source: Image | Sequence[ZelkTrajectoryData] | Sequence[ZelkCamData]) -> pandas.DataFrame:
    """One row per entry of a table."""
