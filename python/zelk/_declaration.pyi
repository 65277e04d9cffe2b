"""The records, constants, image kinds and field types of zelk, as the library declares them,
for type checkers and IDEs; zelk/__init__.pyi re-exports them. At run time the module builds
them from the same declaration.

Written by zelk_generate_headers from zelk/records.def and zelk/constants.def: edit those and
regenerate (cmake --build --preset default --target zelk_regenerate_headers), never this file.
"""

from __future__ import annotations

import enum
import typing
from typing import Any, Sequence

import pandas

import numpy as np
import numpy.typing as npt

class ImageKind(str, enum.Enum):
    """What a buffer holds, told by its length (see ``detect_kind``): the library's kind names."""
    USER = "user"
    """user configuration image"""
    FACTORY = "factory"
    """factory configuration image"""
    TRAJECTORY = "trajectory"
    """trajectory table image"""
    CAM = "cam"
    """cam table image"""
    V113 = "v113"
    """v1.13 combined image: a leading block, a trajectory table and a cam table"""

# The types of the field catalogue's fields (Field.type):
#   int32: a little-endian 32-bit signed integer
#   float32: a little-endian IEEE 754 binary32 value
#   float64: a little-endian IEEE 754 binary64 value
#   bytes: raw bytes: a description, or a stretch that no operation interprets
#   int16: a little-endian 16-bit signed integer
_FieldType = typing.Literal["int32", "float32", "float64", "bytes", "int16"]

# The image sizes in bytes, and the controller's limits.
ZelkUCSize: typing.Final[int]
"""244016: the bytes of the user configuration image"""
ZelkFCSize: typing.Final[int]
"""469704: the bytes of the factory configuration image"""
ZelkTrajSize: typing.Final[int]
"""7357960: the bytes of the trajectory table image"""
ZelkCamSize: typing.Final[int]
"""1062920: the bytes of the cam table image"""
MAXWFSTEPS: typing.Final[int]
"""1000: published limit MAXWFSTEPS; no layout of this library has it as a dimension"""
MAXWSPSTEP: typing.Final[int]
"""4: published limit MAXWSPSTEP; no layout of this library has it as a dimension"""
MAXMOVER: typing.Final[int]
"""150: mover slots of the user image"""
MAXTILE: typing.Final[int]
"""200: tile slots of the user image"""
MAXFOOTPRINT: typing.Final[int]
"""500: published limit MAXFOOTPRINT; no layout of this library has it as a dimension"""
MAXTRAFFICROAD: typing.Final[int]
"""1000: published limit MAXTRAFFICROAD; no layout of this library has it as a dimension"""
MAXCARRIER: typing.Final[int]
"""32: published limit MAXCARRIER; no layout of this library has it as a dimension"""
MAXWSNUM: typing.Final[int]
"""50: published limit MAXWSNUM; no layout of this library has it as a dimension"""
MAXRESTZONENUM: typing.Final[int]
"""10: published limit MAXRESTZONENUM; no layout of this library has it as a dimension"""
MAXSHORTAXES: typing.Final[int]
"""5: published limit MAXSHORTAXES; no layout of this library has it as a dimension"""
MAXDOF: typing.Final[int]
"""7: axes of a trajectory point"""
MAXTCCTRLPARAMS: typing.Final[int]
"""384: published limit MAXTCCTRLPARAMS; no layout of this library has it as a dimension"""
MAXTCCALIBPARAMS: typing.Final[int]
"""2048: published limit MAXTCCALIBPARAMS; no layout of this library has it as a dimension"""
MAXTCFLASHBUFFER: typing.Final[int]
"""65540: published limit MAXTCFLASHBUFFER; no layout of this library has it as a dimension"""
MAXTCINFOLEN: typing.Final[int]
"""16384: published limit MAXTCINFOLEN; no layout of this library has it as a dimension"""
MAXDSABUFFER: typing.Final[int]
"""20000: published limit MAXDSABUFFER; no layout of this library has it as a dimension"""
MAXFBAXIS: typing.Final[int]
"""70: published limit MAXFBAXIS; no layout of this library has it as a dimension"""
MAXCTRLAXIS: typing.Final[int]
"""448: published limit MAXCTRLAXIS; no layout of this library has it as a dimension"""
MAXTRAJLEN: typing.Final[int]
"""1024: values per point-pool block"""
MAXTRAJBUF: typing.Final[int]
"""1792: blocks of the trajectory pool"""
MAXCAMTRAJBUF: typing.Final[int]
"""256: blocks of the cam pool"""
MAXDEMOTRAJBUF: typing.Final[int]
"""112: published limit MAXDEMOTRAJBUF; no layout of this library has it as a dimension"""
MAXMOVERSHAPE: typing.Final[int]
"""26: mover shapes of the factory image"""
MAXSYNGLIDONNUM: typing.Final[int]
"""4: published limit MAXSYNGLIDONNUM; no layout of this library has it as a dimension"""
MAXTRAJNUM: typing.Final[int]
"""64: trajectory and cam descriptors"""
MAXDEMOTRAJNUM: typing.Final[int]
"""4: published limit MAXDEMOTRAJNUM; no layout of this library has it as a dimension"""
MAXERRCODEBATCH: typing.Final[int]
"""7: codes of the feedback list"""
MAXTRJLABELSIZE: typing.Final[int]
"""200: description bytes of a descriptor"""
MAXGROUPNUM: typing.Final[int]
"""50: published limit MAXGROUPNUM; no layout of this library has it as a dimension"""
MAXMACRONUM: typing.Final[int]
"""64: published limit MAXMACRONUM; no layout of this library has it as a dimension"""
MAXMACRODATASIZE: typing.Final[int]
"""128: published limit MAXMACRODATASIZE; no layout of this library has it as a dimension"""
MAXMACROBUFFERSIZE: typing.Final[int]
"""200: published limit MAXMACROBUFFERSIZE; no layout of this library has it as a dimension"""
MAXTVLCONFIGSTEPS: typing.Final[int]
"""128: configuration words of a tile link"""
MAXDOCONFIGNUM: typing.Final[int]
"""5: published limit MAXDOCONFIGNUM; no layout of this library has it as a dimension"""
MAXDICONFIGNUM: typing.Final[int]
"""22: published limit MAXDICONFIGNUM; no layout of this library has it as a dimension"""
MAXEXTDIONUM: typing.Final[int]
"""32: published limit MAXEXTDIONUM; no layout of this library has it as a dimension"""
MAXGLIDONSETTINGNUM: typing.Final[int]
"""14: published limit MAXGLIDONSETTINGNUM; no layout of this library has it as a dimension"""
MAXMOVERPROPERTYCOUNT: typing.Final[int]
"""8: published limit MAXMOVERPROPERTYCOUNT; no layout of this library has it as a dimension"""
MAXSTMGLIDONNUM: typing.Final[int]
"""8: published limit MAXSTMGLIDONNUM; no layout of this library has it as a dimension"""
MAXTRACEBUF: typing.Final[int]
"""20000: published limit MAXTRACEBUF; no layout of this library has it as a dimension"""
MAXTVLCONFIGWORDS: typing.Final[int]
"""32: published limit MAXTVLCONFIGWORDS; no layout of this library has it as a dimension"""
MAXFIRMWBUFSIZE: typing.Final[int]
"""4865408: published limit MAXFIRMWBUFSIZE; no layout of this library has it as a dimension"""
MAXLANEMOVERS: typing.Final[int]
"""128: published limit MAXLANEMOVERS; no layout of this library has it as a dimension"""
MAXROADMOVERS: typing.Final[int]
"""128: published limit MAXROADMOVERS; no layout of this library has it as a dimension"""

class ZelkSysConfig:
    """System-wide modes and fieldbus parameters."""
    __match_args__ = ("operation_mode", "control_mode", "fieldbus_type", "fb_device_name", "eip_address",
        "xid_mode", "x_scan_mode", "sys_unit_type", "fb_interface_type", "system_sync_mode",
        "sys_update_period", "n_cycles")
    operation_mode: int
    """operation mode"""
    control_mode: int
    """control mode"""
    fieldbus_type: int
    """fieldbus type"""
    fb_device_name: int
    """fieldbus device, a code, not text"""
    eip_address: list[int]
    """IPv4 address, four entries; fewer are stored as four zeros"""
    xid_mode: int
    """XID mode"""
    x_scan_mode: int
    """never stored; a Get sets it to 3"""
    sys_unit_type: int
    """unit type"""
    fb_interface_type: int
    """fieldbus interface type"""
    system_sync_mode: int
    """synchronisation mode"""
    sys_update_period: int
    """never transferred"""
    n_cycles: int
    """never transferred"""
    def __init__(self, *, operation_mode: int = ..., control_mode: int = ..., fieldbus_type: int = ...,
        fb_device_name: int = ..., eip_address: Sequence[int] | npt.NDArray[np.integer[Any]] = ...,
        xid_mode: int = ..., x_scan_mode: int = ..., sys_unit_type: int = ..., fb_interface_type: int = ...,
        system_sync_mode: int = ..., sys_update_period: int = ..., n_cycles: int = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkGlidonConfig:
    """Settings shared by all movers; fields ending in RO are filled by the Get and ignored by the Update."""
    __match_args__ = ("glidon_type", "glidon_count", "cg_scaling_factor", "default_z_mm", "default_rx_mr",
        "default_ry_mr", "default_rz_mr", "max_xy_speed_ro", "max_z_speed", "max_rxy_speed", "max_rz_speed",
        "max_xy_accel_ro", "max_estop_accel", "default_xy_speed_ro", "default_xy_accel_ro")
    glidon_type: int
    """mover type, one for all movers; stored in every slot, read from slot 0"""
    glidon_count: int
    """number of movers"""
    cg_scaling_factor: int
    """CG scaling factor"""
    default_z_mm: float
    """default Z position, millimetres (metres in the image)"""
    default_rx_mr: float
    """default rotation about X, milliradians (radians in the image)"""
    default_ry_mr: float
    """default rotation about Y, milliradians (radians in the image)"""
    default_rz_mr: float
    """default rotation about Z, milliradians (radians in the image)"""
    max_xy_speed_ro: float
    """maximum XY speed, from the factory image"""
    max_z_speed: float
    """maximum speed along Z"""
    max_rxy_speed: float
    """maximum rotation speed about X and about Y, one value for both"""
    max_rz_speed: float
    """maximum rotation speed about Z"""
    max_xy_accel_ro: float
    """maximum XY acceleration, from the factory image"""
    max_estop_accel: float
    """maximum emergency-stop acceleration"""
    default_xy_speed_ro: float
    """default XY speed"""
    default_xy_accel_ro: float
    """default XY acceleration"""
    def __init__(self, *, glidon_type: int = ..., glidon_count: int = ..., cg_scaling_factor: int = ...,
        default_z_mm: float = ..., default_rx_mr: float = ..., default_ry_mr: float = ...,
        default_rz_mr: float = ..., max_xy_speed_ro: float = ..., max_z_speed: float = ...,
        max_rxy_speed: float = ..., max_rz_speed: float = ..., max_xy_accel_ro: float = ...,
        max_estop_accel: float = ..., default_xy_speed_ro: float = ...,
        default_xy_accel_ro: float = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkExtVars:
    """Tile size and mover sizes per shape, in metres, from the factory image."""
    __match_args__ = ("tavel_size", "glidon_size_x_m", "glidon_size_y_m")
    tavel_size: float
    """tile size, metres"""
    glidon_size_x_m: npt.NDArray[np.float64]
    """mover size along X per shape, metres"""
    glidon_size_y_m: npt.NDArray[np.float64]
    """mover size along Y per shape, metres"""
    def __init__(self, *, tavel_size: float = ..., glidon_size_x_m: npt.ArrayLike = ...,
        glidon_size_y_m: npt.ArrayLike = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTavelLayoutBase:
    """The tile layout's header."""
    __match_args__ = ("tavel_count", "layout_x_size", "layout_y_size", "gap_x_position")
    tavel_count: int
    """number of tiles"""
    layout_x_size: int
    """size of the layout along X"""
    layout_y_size: int
    """size of the layout along Y"""
    gap_x_position: float
    """gap X position; stored in both entries of gap_pair, read from gap_position"""
    def __init__(self, *, tavel_count: int = ..., layout_x_size: int = ..., layout_y_size: int = ...,
        gap_x_position: float = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTavelGridPosition:
    """One tile of the layout; Logic_ID is the key by which link records name it."""
    __match_args__ = ("tavel_x_grid_position", "tavel_y_grid_position", "is_master_node", "cluster_id",
        "logic_id", "zone_x_id")
    tavel_x_grid_position: int
    """X grid position, in whole tiles"""
    tavel_y_grid_position: int
    """Y grid position, in whole tiles"""
    is_master_node: bool
    """true for the master node: the tile whose link record has node id 0"""
    cluster_id: int
    """cluster id; a Get gives 1"""
    logic_id: int
    """logical id; a Get gives the tile's number, from 1"""
    zone_x_id: int
    """zone id: the last configuration word of the link record that names the tile"""
    def __init__(self, *, tavel_x_grid_position: int = ..., tavel_y_grid_position: int = ...,
        is_master_node: bool = ..., cluster_id: int = ..., logic_id: int = ...,
        zone_x_id: int = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTavelLinkParams:
    """The link record of one tile; data[127] carries the tile's zone id."""
    __match_args__ = ("tvl_id", "cluster_id", "node_id", "step_num", "data")
    tvl_id: int
    """logical id of the tile the record belongs to"""
    cluster_id: int
    """cluster id"""
    node_id: int
    """node id; 0 marks the master node"""
    step_num: int
    """step number"""
    data: npt.NDArray[np.int32]
    """configuration words; the last is the zone id"""
    def __init__(self, *, tvl_id: int = ..., cluster_id: int = ..., node_id: int = ..., step_num: int = ...,
        data: npt.ArrayLike = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...

class ZelkTrajectoryData:
    """One trajectory: points at a fixed time interval, with the values of its active axes stored."""
    __match_args__ = ("traj_id", "time_interval_secs", "motion_axis_mode", "active_axis", "description",
        "traj_points")
    traj_id: int
    """the trajectory's identifier"""
    time_interval_secs: float
    """time between consecutive points, seconds"""
    motion_axis_mode: int
    """mode word"""
    active_axis: list[bool]
    """one flag per axis; true: the axis's values are stored"""
    description: bytes
    """description bytes; at most MAXTRJLABELSIZE bytes are stored"""
    @property
    def description_text(self) -> str:
        """The description as text: its bytes up to the first zero byte, each byte the character of that
        number; ``description`` keeps the exact bytes."""
    traj_points: npt.NDArray[np.float64]
    """the points in time order, one value per axis"""
    def __init__(self, *, traj_id: int = ..., time_interval_secs: float = ..., motion_axis_mode: int = ...,
        active_axis: Sequence[bool] | npt.NDArray[np.bool_] = ..., description: bytes = ...,
        traj_points: npt.ArrayLike = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...
    def to_frame(self) -> pandas.DataFrame: ...
    @staticmethod
    def from_frame(frame: pandas.DataFrame, **fields: Any) -> ZelkTrajectoryData: ...

class ZelkCamData:
    """One cam: values at a fixed position step."""
    __match_args__ = ("cam_id", "pos_interval_m", "accel_factor", "vel_factor", "description", "cam_points")
    cam_id: int
    """the cam's identifier"""
    pos_interval_m: float
    """position step between consecutive values, metres"""
    accel_factor: float
    """acceleration factor"""
    vel_factor: float
    """velocity factor"""
    description: bytes
    """description bytes; at most MAXTRJLABELSIZE bytes are stored"""
    @property
    def description_text(self) -> str:
        """The description as text: its bytes up to the first zero byte, each byte the character of that
        number; ``description`` keeps the exact bytes."""
    cam_points: npt.NDArray[np.float64]
    """the cam's values, one per position step"""
    def __init__(self, *, cam_id: int = ..., pos_interval_m: float = ..., accel_factor: float = ...,
        vel_factor: float = ..., description: bytes = ..., cam_points: npt.ArrayLike = ...) -> None: ...
    def __eq__(self, other: object) -> bool: ...
