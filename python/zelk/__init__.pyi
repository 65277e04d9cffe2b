"""Typing for zelk: the operations, records, failures and constants."""

from __future__ import annotations

import enum
import typing
from typing import Any, Sequence

import numpy as np
import numpy.typing as npt

# Any C-contiguous buffer: bytearray, memoryview, numpy array, mmap (and, for
# the Gets, bytes).
Buffer = Any

__version__: str

class OutOfRangeError(ValueError, IndexError):
    parameter: str
    def __init__(self, message: str, parameter: str = ...) -> None: ...

class NegativeLengthError(ValueError):
    parameter: str
    def __init__(self, message: str, parameter: str = ...) -> None: ...

class ImageKind(str, enum.Enum):
    USER_CONFIG = "user_config"
    FACTORY_CONFIG = "factory_config"
    TRAJECTORY_TABLE = "trajectory_table"
    CAM_TABLE = "cam_table"
    V113_COMBINED = "v113_combined"

class ZelkSysConfig:
    """System-wide modes and fieldbus parameters (eip_address: four ints)."""
    operation_mode: int
    control_mode: int
    fieldbus_type: int
    fb_device_name: int
    eip_address: Sequence[int]
    xid_mode: int
    x_scan_mode: int
    sys_unit_type: int
    fb_interface_type: int
    system_sync_mode: int
    sys_update_period: int
    n_cycles: int
    def __init__(self, *, operation_mode: int = ..., control_mode: int = ..., fieldbus_type: int = ..., fb_device_name: int = ..., eip_address: Sequence[int] = ..., xid_mode: int = ..., x_scan_mode: int = ..., sys_unit_type: int = ..., fb_interface_type: int = ..., system_sync_mode: int = ..., sys_update_period: int = ..., n_cycles: int = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkGlidonConfig:
    """Settings shared by all movers; the _ro fields are filled by the Get, ignored by the Update."""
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
    """Tile size and the mover sizes of the 26 shapes, in metres."""
    tavel_size: float
    glidon_size_x_m: npt.NDArray[np.float64]
    glidon_size_y_m: npt.NDArray[np.float64]
    def __init__(self, *, tavel_size: float = ..., glidon_size_x_m: npt.NDArray[np.float64] = ..., glidon_size_y_m: npt.NDArray[np.float64] = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTavelLayoutBase:
    """The tile layout's header."""
    tavel_count: int
    layout_x_size: int
    layout_y_size: int
    gap_x_position: float
    def __init__(self, *, tavel_count: int = ..., layout_x_size: int = ..., layout_y_size: int = ..., gap_x_position: float = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTavelGridPosition:
    """One tile of the layout."""
    tavel_x_grid_position: int
    tavel_y_grid_position: int
    is_master_node: bool
    cluster_id: int
    logic_id: int
    zone_x_id: int
    def __init__(self, *, tavel_x_grid_position: int = ..., tavel_y_grid_position: int = ..., is_master_node: bool = ..., cluster_id: int = ..., logic_id: int = ..., zone_x_id: int = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTavelLinkParams:
    """The link record of one tile: data is 128 int32 words, data[127] the zone id."""
    tvl_id: int
    cluster_id: int
    node_id: int
    step_num: int
    data: npt.ArrayLike
    def __init__(self, *, tvl_id: int = ..., cluster_id: int = ..., node_id: int = ..., step_num: int = ..., data: npt.ArrayLike = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTrajectoryData:
    """One trajectory: traj_points is (n, 7), float64 from a Get, any number array on input."""
    traj_id: int
    time_interval_secs: float
    motion_axis_mode: int
    active_axis: Sequence[bool]
    description: bytes
    traj_points: npt.ArrayLike
    def __init__(self, *, traj_id: int = ..., time_interval_secs: float = ..., motion_axis_mode: int = ..., active_axis: Sequence[bool] = ..., description: bytes = ..., traj_points: npt.ArrayLike = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkCamData:
    """One cam: cam_points is 1-D, float64 from a Get, any number array on input."""
    cam_id: int
    pos_interval_m: float
    accel_factor: float
    vel_factor: float
    description: bytes
    cam_points: npt.ArrayLike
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

def find_field(kind: ImageKind, name: str) -> Field:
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

def update_feedback_settings(vorn_user_config: Buffer, feedback_ary: Sequence[int]) -> None:
    """UpdateFeedbackSettings: writes a feedback list of at most MAXERRCODEBATCH codes in place."""

def get_feedback_settings(vorn_user_config: Buffer) -> list[int]:
    """GetFeedbackSettings: the feedback list, as a new list of ints."""

def update_trajectory_settings(vorn_user_config: Buffer, trajectory_count: int,
                               trajectory_data: Sequence[ZelkTrajectoryData] | None) -> None:
    """UpdateTrajectorySettings: rebuilds a trajectory table image in place."""

def update_trajectory_settings_v113(vorn_user_config: Buffer, trajectory_count: int,
                                    trajectory_data: Sequence[ZelkTrajectoryData] | None) -> None:
    """UpdateTrajectorySettingsV113: the same on the trajectory block of a v1.13 combined image."""

def get_trajectory_settings(vorn_user_config: Buffer) -> list[ZelkTrajectoryData]:
    """GetTrajectorySettings: the trajectories, their points as (n, 7) float64 arrays."""

def get_trajectory_settings_v113(vorn_user_config: Buffer) -> list[ZelkTrajectoryData]:
    """GetTrajectorySettingsV113: the same from a v1.13 combined image."""

def update_cam_settings(vorn_user_config: Buffer, cam_count: int, cam_data: Sequence[ZelkCamData] | None) -> None:
    """UpdateCamSettings: rebuilds a cam table image in place."""

def update_cam_settings_v113(vorn_user_config: Buffer, cam_count: int,
                             cam_data: Sequence[ZelkCamData] | None) -> None:
    """UpdateCamSettingsV113: the same on the cam block of a v1.13 combined image."""

def get_cam_settings(vorn_user_config: Buffer) -> list[ZelkCamData]:
    """GetCamSettings: the cams, their values as 1-D float64 arrays."""

def get_cam_settings_v113(vorn_user_config: Buffer) -> list[ZelkCamData]:
    """GetCamSettingsV113: the same from a v1.13 combined image."""
