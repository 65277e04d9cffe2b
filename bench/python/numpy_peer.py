"""The trajectory and cam table operations written again in plain numpy.

This is a second implementation, kept apart from the zelk module on purpose:
it is the code an engineer would write without the module (the image viewed
with np.frombuffer, the descriptors through a structured dtype, the point pool
as a flat float32 view), and the tests check that both produce the same bytes
and the same records, so that a disagreement shows a fault in one of them. The
benchmark measures the module against it. Only valid input is handled here:
the checks and failures are the module's business.
"""

from __future__ import annotations

import functools
from typing import NamedTuple

import numpy as np

import zelk

BLOCK_VALUES = 1024
DESCRIPTORS = 64
AXES = 7
DESCRIPTION_BYTES = 200

# The descriptors' members and their types; where each lies, and where each
# table lies in its image, comes from the module's field catalogue, so that
# the layout is declared once, in the library.
TRAJECTORY_MEMBERS = (
    ("axis_count", "<i4", ()),
    ("motion_axis_mode", "<i4", ()),
    ("desc_reserved", "<i4", ()),
    ("axis_id", "<i4", (AXES,)),
    ("axis_start_block", "<i4", (AXES,)),
    ("time_interval", "<f4", ()),
    ("point_count", "<i4", ()),
    ("traj_id", "<i4", ()),
    ("description", "u1", (DESCRIPTION_BYTES,)),
)
CAM_MEMBERS = (
    ("start_block", "<i4", ()),
    ("pos_interval", "<f4", ()),
    ("point_count", "<i4", ()),
    ("cam_id", "<i4", ()),
    ("vel_factor", "<f4", ()),
    ("accel_factor", "<f4", ()),
    ("description", "u1", (DESCRIPTION_BYTES,)),
)


def _descriptor_dtype(offset_of, descriptors: str, members) -> np.dtype:
    def at(i: int, member: str, shape) -> int:
        return offset_of(f"{descriptors}[{i}].{member}" + ("[0]" if shape and member != "description" else ""))

    first = at(0, *members[0][::2])
    return np.dtype({
        "names": [name for name, _, _ in members],
        "formats": [(fmt, shape) if shape else fmt for _, fmt, shape in members],
        "offsets": [at(0, name, shape) - first for name, _, shape in members],
        "itemsize": at(1, *members[0][::2]) - first,
    })


class _Placement(NamedTuple):
    descriptor: np.dtype
    count_at: int
    descriptors_at: int
    pool_at: int
    end: int


@functools.cache
def _placement(kind: zelk.ImageKind, block: str, count: str, descriptors: str, members: tuple,
               end: int) -> _Placement:
    def offset_of(name: str) -> int:
        return zelk.find_field(kind, block + name).offset

    descriptor = _descriptor_dtype(offset_of, descriptors, members)
    descriptors_at = offset_of(f"{descriptors}[0].{members[0][0]}")
    pool_at = offset_of("point_pool[0][0]")
    assert pool_at == descriptors_at + DESCRIPTORS * descriptor.itemsize
    return _Placement(descriptor, offset_of(count), descriptors_at, pool_at, end)


class _Table:
    """Views of one motion table inside a buffer."""

    def __init__(self, buffer, at: _Placement) -> None:
        raw = np.frombuffer(buffer, dtype=np.uint8)
        self.blocks = (at.end - at.pool_at) // (BLOCK_VALUES * 4)
        self.count = raw[at.count_at:at.count_at + 4].view("<i4")
        self.cleared = raw[at.descriptors_at:at.end]
        self.descriptors = raw[at.descriptors_at:at.pool_at].view(at.descriptor)
        self.pool = raw[at.pool_at:at.end].view("<f4")


def _trajectory_table(buffer, v113: bool) -> _Table:
    if v113:
        return _Table(buffer, _placement(zelk.ImageKind.V113, "traj_block.", "traj_count", "traj_desc",
                                         TRAJECTORY_MEMBERS, zelk.V113_TRAJ_SIZE))
    return _Table(buffer, _placement(zelk.ImageKind.TRAJECTORY, "", "traj_count", "traj_desc",
                                     TRAJECTORY_MEMBERS, zelk.ZelkTrajSize))


def _cam_table(buffer, v113: bool) -> _Table:
    if v113:
        return _Table(buffer, _placement(zelk.ImageKind.V113, "cam_block.", "cam_count", "cam_desc",
                                         CAM_MEMBERS, zelk.V113_SIZE))
    return _Table(buffer, _placement(zelk.ImageKind.CAM, "", "cam_count", "cam_desc", CAM_MEMBERS,
                                     zelk.ZelkCamSize))


def _run_blocks(points: int) -> int:
    # The controller's ((count - 1) div 1024) + 1, with C's division toward zero.
    return 1 if points == 0 else (points - 1) // BLOCK_VALUES + 1


def _store_description(field: np.ndarray, description: bytes) -> None:
    stored = bytes(description)[:DESCRIPTION_BYTES]
    field[:len(stored)] = np.frombuffer(stored, dtype=np.uint8)


def update_trajectories(buffer, count: int, records, v113: bool = False) -> None:
    table = _trajectory_table(buffer, v113)
    table.cleared.fill(0)
    table.count[0] = count
    d = table.descriptors
    block = 0
    for i in range(max(count, 0)):
        r = records[i]
        points = np.asarray(r.traj_points, dtype=np.float64)
        n = len(points)
        d["traj_id"][i] = r.traj_id
        d["point_count"][i] = n
        d["time_interval"][i] = r.time_interval_secs
        d["motion_axis_mode"][i] = r.motion_axis_mode
        _store_description(d["description"][i], r.description)
        b = _run_blocks(n)
        axes = [k for k in range(AXES) if r.active_axis[k]]
        start = block
        for slot, k in enumerate(axes):
            if block + b > table.blocks:
                table.count[0] = i  # the pool is full: the count is cut here
                return
            d["axis_id"][i, slot] = k
            d["axis_start_block"][i, slot] = block
            block += b
        d["axis_count"][i] = len(axes)
        if axes and n:
            run = table.pool[start * BLOCK_VALUES:block * BLOCK_VALUES].reshape(len(axes), b * BLOCK_VALUES)
            run[:, :n] = points[:, axes].T


def get_trajectories(buffer, v113: bool = False) -> list:
    table = _trajectory_table(buffer, v113)
    d = table.descriptors
    trajectories = []
    for i in range(int(table.count[0])):
        n = int(d["point_count"][i])
        points = np.zeros((n, AXES))
        active = [False] * AXES
        for slot in range(int(d["axis_count"][i])):
            k = int(d["axis_id"][i, slot])
            start = int(d["axis_start_block"][i, slot]) * BLOCK_VALUES
            active[k] = True
            points[:, k] = table.pool[start:start + n]
        trajectories.append(zelk.ZelkTrajectoryData(
            traj_id=int(d["traj_id"][i]),
            time_interval_secs=float(d["time_interval"][i]),
            motion_axis_mode=int(d["motion_axis_mode"][i]),
            active_axis=active,
            description=d["description"][i].tobytes(),
            traj_points=points))
    return trajectories


def update_cams(buffer, count: int, records, v113: bool = False) -> None:
    table = _cam_table(buffer, v113)
    table.cleared.fill(0)
    table.count[0] = count
    d = table.descriptors
    block = 0
    for i in range(max(count, 0)):
        r = records[i]
        values = np.asarray(r.cam_points, dtype=np.float64)
        n = len(values)
        d["cam_id"][i] = r.cam_id
        d["point_count"][i] = n
        d["pos_interval"][i] = r.pos_interval_m
        d["accel_factor"][i] = r.accel_factor
        d["vel_factor"][i] = r.vel_factor
        _store_description(d["description"][i], r.description)
        b = _run_blocks(n)
        if block + b > table.blocks:
            table.count[0] = i
            return
        d["start_block"][i] = block
        table.pool[block * BLOCK_VALUES:block * BLOCK_VALUES + n] = values
        block += b


def get_cams(buffer, v113: bool = False) -> list:
    table = _cam_table(buffer, v113)
    d = table.descriptors
    cams = []
    for i in range(int(table.count[0])):
        n = int(d["point_count"][i])
        start = int(d["start_block"][i]) * BLOCK_VALUES
        cams.append(zelk.ZelkCamData(
            cam_id=int(d["cam_id"][i]),
            pos_interval_m=float(d["pos_interval"][i]),
            accel_factor=float(d["accel_factor"][i]),
            vel_factor=float(d["vel_factor"][i]),
            description=d["description"][i].tobytes(),
            cam_points=table.pool[start:start + n].astype(np.float64)))
    return cams
