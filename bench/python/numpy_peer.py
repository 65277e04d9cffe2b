"""The trajectory and cam table operations written again in plain numpy.

This is a second implementation, kept apart from the zelk module on purpose:
it is the code a strong numpy user writes without the module, and the tests
check that both produce the same bytes and the same records, so that a
disagreement shows a fault in one of them. The benchmark measures the module
against it, so it is written for speed as such a user would:

- the image is viewed, never copied: np.frombuffer for the table, a
  structured dtype for the descriptors, the point pool as float32 blocks;
- a table's descriptors are written one column at a time for all records,
  not one field of one record at a time;
- each run of values is assigned through views: the float64 points are read
  through a transposed (strided) view and narrowed to float32 by the one
  assignment into the pool, no per-axis copy or temporary in between; a Get
  widens a run by assigning the pool's view into a new float64 array;
- every byte is written once: zeros go only where no value goes (the rest of
  a run's last block, the pool after the last run), not over the whole table
  first.

Only valid input is handled here: the checks and failures are the module's
business.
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


def _descriptions(records) -> np.ndarray:
    stored = np.zeros((len(records), DESCRIPTION_BYTES), dtype=np.uint8)
    for i, r in enumerate(records):
        text = bytes(r.description)[:DESCRIPTION_BYTES]
        stored[i, :len(text)] = np.frombuffer(text, dtype=np.uint8)
    return stored


def _axis_groups(axes: list) -> list:
    """The active axes as runs of consecutive axis numbers: [(slot, first, last + 1)]."""
    groups: list = []
    for slot, k in enumerate(axes):
        if groups and groups[-1][2] == k:
            groups[-1][2] = k + 1
        else:
            groups.append([slot, k, k + 1])
    return groups


def update_trajectories(buffer, count: int, records, v113: bool = False) -> None:
    table = _trajectory_table(buffer, v113)
    d = table.descriptors
    d.view(np.uint8).fill(0)
    table.count[0] = count
    taken = list(records[:max(count, 0)])
    pool = table.pool.reshape(table.blocks, BLOCK_VALUES)
    points_of = [np.asarray(r.traj_points, dtype=np.float64) for r in taken]
    n = len(taken)
    d["traj_id"][:n] = [r.traj_id for r in taken]
    d["point_count"][:n] = [len(p) for p in points_of]
    d["time_interval"][:n] = [r.time_interval_secs for r in taken]
    d["motion_axis_mode"][:n] = [r.motion_axis_mode for r in taken]
    d["description"][:n] = _descriptions(taken)
    block = 0
    for i, (r, points) in enumerate(zip(taken, points_of)):
        points_n = len(points)
        b = _run_blocks(points_n)
        axes = [k for k in range(AXES) if r.active_axis[k]]
        fit = min(len(axes), (table.blocks - block) // b)
        d["axis_id"][i, :fit] = axes[:fit]
        d["axis_start_block"][i, :fit] = np.arange(block, block + fit * b, b)
        if fit < len(axes):
            table.count[0] = i  # the pool is full: the count is cut here
            d[i + 1:] = 0  # the records after the one that did not fit are not written
            pool[block:].fill(0)
            return
        d["axis_count"][i] = len(axes)
        if axes:
            runs = pool[block:block + len(axes) * b].reshape(len(axes), b * BLOCK_VALUES)
            for slot, first, end in _axis_groups(axes):
                runs[slot:slot + end - first, :points_n] = points[:, first:end].T
            runs[:, points_n:].fill(0)
        block += len(axes) * b
    pool[block:].fill(0)


def get_trajectories(buffer, v113: bool = False) -> list:
    table = _trajectory_table(buffer, v113)
    d = table.descriptors[:int(table.count[0])]
    pool = table.pool
    trajectories = []
    for i, (n, axis_count, traj_id, interval, mode) in enumerate(zip(
            d["point_count"].tolist(), d["axis_count"].tolist(), d["traj_id"].tolist(),
            d["time_interval"].tolist(), d["motion_axis_mode"].tolist())):
        axes = d["axis_id"][i, :axis_count].tolist()
        starts = d["axis_start_block"][i, :axis_count].tolist()
        points = np.empty((n, AXES))
        active = [False] * AXES
        for k in axes:
            active[k] = True
        if axis_count < AXES:
            points[:, [k for k in range(AXES) if not active[k]]] = 0.0
        for slot, first, end in _axis_groups(axes):
            width = end - first
            start = starts[slot] * BLOCK_VALUES
            step = starts[slot + 1] - starts[slot] if width > 1 else 0
            if width > 1 and all(starts[slot + j] == starts[slot] + j * step for j in range(width)):
                runs = pool[start:start + width * step * BLOCK_VALUES].reshape(width, step * BLOCK_VALUES)
                points[:, first:end] = runs[:, :n].T
            else:
                for j in range(width):
                    s = starts[slot + j] * BLOCK_VALUES
                    points[:, first + j] = pool[s:s + n]
        trajectories.append(zelk.ZelkTrajectoryData(
            traj_id=traj_id, time_interval_secs=interval, motion_axis_mode=mode, active_axis=active,
            description=d["description"][i].tobytes(), traj_points=points))
    return trajectories


def update_cams(buffer, count: int, records, v113: bool = False) -> None:
    table = _cam_table(buffer, v113)
    d = table.descriptors
    d.view(np.uint8).fill(0)
    table.count[0] = count
    taken = list(records[:max(count, 0)])
    values_of = [np.asarray(r.cam_points, dtype=np.float64) for r in taken]
    n = len(taken)
    d["cam_id"][:n] = [r.cam_id for r in taken]
    d["point_count"][:n] = [len(v) for v in values_of]
    d["pos_interval"][:n] = [r.pos_interval_m for r in taken]
    d["accel_factor"][:n] = [r.accel_factor for r in taken]
    d["vel_factor"][:n] = [r.vel_factor for r in taken]
    d["description"][:n] = _descriptions(taken)
    pool = table.pool
    block = 0
    for i, values in enumerate(values_of):
        b = _run_blocks(len(values))
        if block + b > table.blocks:
            table.count[0] = i
            d[i + 1:] = 0
            break
        d["start_block"][i] = block
        start = block * BLOCK_VALUES
        pool[start:start + len(values)] = values
        pool[start + len(values):start + b * BLOCK_VALUES].fill(0)
        block += b
    pool[block * BLOCK_VALUES:].fill(0)


def get_cams(buffer, v113: bool = False) -> list:
    table = _cam_table(buffer, v113)
    d = table.descriptors[:int(table.count[0])]
    pool = table.pool
    cams = []
    for i, (n, start, cam_id, interval, accel, vel) in enumerate(zip(
            d["point_count"].tolist(), d["start_block"].tolist(), d["cam_id"].tolist(),
            d["pos_interval"].tolist(), d["accel_factor"].tolist(), d["vel_factor"].tolist())):
        first = start * BLOCK_VALUES
        cams.append(zelk.ZelkCamData(
            cam_id=cam_id, pos_interval_m=interval, accel_factor=accel, vel_factor=vel,
            description=d["description"][i].tobytes(), cam_points=pool[first:first + n].astype(np.float64)))
    return cams
