"""The library's operations, for type checkers and IDEs; zelk/__init__.pyi re-exports them.

Written by zelk_generate_headers from zelk/operations.def: edit that and regenerate
(cmake --build --preset default --target zelk_regenerate_headers), never this file.
"""

from __future__ import annotations

from typing import Any, Sequence

import numpy as np
import numpy.typing as npt

from . import Buffer
from ._declaration import (
    ZelkCamData,
    ZelkExtVars,
    ZelkGlidonConfig,
    ZelkSysConfig,
    ZelkTavelGridPosition,
    ZelkTavelLayoutBase,
    ZelkTavelLinkParams,
    ZelkTrajectoryData,
)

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

def update_system_settings(vorn_user_config: Buffer, sys_settings: ZelkSysConfig) -> None:
    """Stores the system settings in the user configuration image."""

def get_system_settings(vorn_user_config: Buffer, sys_settings: ZelkSysConfig | None = None) -> ZelkSysConfig:
    """Reads the system settings of the user configuration image."""

def update_glidon_settings(vorn_user_config: Buffer, glidon_settings: ZelkGlidonConfig) -> None:
    """Stores the settings shared by all movers in the user configuration image."""

def get_glidon_settings(vorn_user_config: Buffer, vorn_fa_config: Buffer, glidon_settings: ZelkGlidonConfig | None = None) -> ZelkGlidonConfig:
    """Reads the settings shared by all movers, with the limits that the factory image gives."""

def get_ext_vars(vorn_user_config: Buffer, vorn_fa_config: Buffer, ext_vars: ZelkExtVars | None = None) -> ZelkExtVars:
    """Reads the tile size and the mover sizes per shape from the factory image."""

def update_tavel_layout(vorn_user_config: Buffer, basic_info: ZelkTavelLayoutBase, layout_info: Sequence[ZelkTavelGridPosition] | None, tavel_link_info: Sequence[ZelkTavelLinkParams] | None) -> None:
    """Stores the tile layout: its header, each tile's grid position and each tile's link record."""

def get_tavel_layout(vorn_user_config: Buffer, basic_info: ZelkTavelLayoutBase | None = None) -> tuple[ZelkTavelLayoutBase, list[ZelkTavelGridPosition]]:
    """Reads the tile layout: its header and one grid position per stored tile."""

def finalize_user_settings(vorn_user_config: Buffer, tavel_size: float) -> None:
    """Computes and stores the movers' initial positions from the tile layout, the stored movers and the tile size, and marks the image finalized."""

def update_feedback_settings(vorn_user_config: Buffer, feedback_ary: Sequence[int] | npt.NDArray[np.integer[Any]]) -> None:
    """Stores the feedback list: its codes and their number."""

def get_feedback_settings(vorn_user_config: Buffer) -> list[int]:
    """Reads the feedback list."""

def update_trajectory_settings(vorn_user_config: Buffer, trajectory_count: int, trajectory_data: Sequence[ZelkTrajectoryData] | None) -> int:
    """Writes a trajectory table: the count, one descriptor per trajectory and each active axis's values in the point pool."""

def update_trajectory_settings_v113(vorn_user_config: Buffer, trajectory_count: int, trajectory_data: Sequence[ZelkTrajectoryData] | None) -> int:
    """As ``update_trajectory_settings``, into the trajectory block of a v1.13 combined image."""

def get_trajectory_settings(vorn_user_config: Buffer) -> list[ZelkTrajectoryData]:
    """Reads every stored trajectory, its points from the pool, in table order."""

def get_trajectory_settings_v113(vorn_user_config: Buffer) -> list[ZelkTrajectoryData]:
    """As ``get_trajectory_settings``, from the trajectory block of a v1.13 combined image."""

def update_cam_settings(vorn_user_config: Buffer, cam_count: int, cam_data: Sequence[ZelkCamData] | None) -> int:
    """Writes a cam table: the count, one descriptor per cam and its values in the point pool."""

def update_cam_settings_v113(vorn_user_config: Buffer, cam_count: int, cam_data: Sequence[ZelkCamData] | None) -> int:
    """As ``update_cam_settings``, into the cam block of a v1.13 combined image."""

def get_cam_settings(vorn_user_config: Buffer) -> list[ZelkCamData]:
    """Reads every stored cam, its values from the pool, in table order."""

def get_cam_settings_v113(vorn_user_config: Buffer) -> list[ZelkCamData]:
    """As ``get_cam_settings``, from the cam block of a v1.13 combined image."""
