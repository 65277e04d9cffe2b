"""pandas views of the motion tables: a trajectory as a DataFrame and back,
and a summary of a table. pandas is optional: it is imported on first use."""

from __future__ import annotations

from collections.abc import Iterable
from typing import TYPE_CHECKING, Any

import numpy as np

from . import _zelk
from ._types import ArgumentTypeError, OutOfRangeError, ShapeError, quoted

if TYPE_CHECKING:
    import pandas

# The axes by number, as the tool's plots name them.
AXIS_NAMES = ("X", "Y", "Z", "RX", "RY", "RZ", "7th")
_BLOCK_VALUES = _zelk.MAXTRAJLEN


def _pandas() -> Any:
    try:
        import pandas
    except ImportError as error:  # pragma: no cover - pandas is installed where the tests run
        raise ImportError("zelk's DataFrames need pandas (Debian: python3-pandas; pip: pandas)") from error
    return pandas


def to_frame(trajectory: Any) -> pandas.DataFrame:
    """The points of a trajectory as a DataFrame: one float64 column per
    active axis, named X, Y, Z, RX, RY, RZ, 7th, and an index of the points'
    times, i × time_interval_secs ("time_s"), or their numbers ("point") when
    the interval is not positive. The record's other fields are kept in
    ``frame.attrs``, so that ``from_frame(to_frame(t))`` gives ``t`` back (its
    inactive axes as 0.0)."""
    pd = _pandas()
    points = np.asarray(trajectory.traj_points, dtype=np.float64)
    if points.ndim != 2 or points.shape[1] != len(AXIS_NAMES):
        raise ShapeError(f"to_frame: traj_points has shape {points.shape}, not (n, {len(AXIS_NAMES)})",
                         "trajectory")
    flags = list(trajectory.active_axis)
    if len(flags) < len(AXIS_NAMES):
        raise OutOfRangeError(f"to_frame: active_axis holds {len(flags)} flags, fewer than the "
                              f"{len(AXIS_NAMES)} axes", "trajectory")
    active = [a for a in range(len(AXIS_NAMES)) if flags[a]]
    interval = float(trajectory.time_interval_secs)
    numbers = np.arange(points.shape[0])
    index = pd.Index(numbers * interval, name="time_s") if interval > 0 else pd.Index(numbers, name="point")
    frame = pd.DataFrame({AXIS_NAMES[a]: points[:, a] for a in active}, index=index, columns=[AXIS_NAMES[a]
                                                                                               for a in active])
    frame.attrs.update(traj_id=trajectory.traj_id, time_interval_secs=interval,
                       motion_axis_mode=trajectory.motion_axis_mode, description=bytes(trajectory.description))
    return frame


def from_frame(frame: pandas.DataFrame, **fields: Any) -> Any:
    """A trajectory of the columns of `frame` named as axes (see to_frame),
    those axes active. The other fields come from `fields`, else from
    ``frame.attrs``, else for the interval from a "time_s" index's step, else
    the record's defaults. A column that names no axis is refused."""
    from ._types import ZelkTrajectoryData  # type: ignore[attr-defined]

    unknown = [str(c) for c in frame.columns if c not in AXIS_NAMES]
    if unknown:
        raise OutOfRangeError(f"from_frame: column {quoted(unknown[0])} names no axis; the axes are "
                              + ", ".join(AXIS_NAMES), "frame")
    if frame.columns.has_duplicates:
        raise OutOfRangeError("from_frame: a column names an axis twice", "frame")
    points = np.zeros((len(frame), len(AXIS_NAMES)))
    active = [False] * len(AXIS_NAMES)
    for column in frame.columns:
        a = AXIS_NAMES.index(column)
        values = frame[column].to_numpy()
        if values.dtype.kind not in "fiub":
            raise ArgumentTypeError(f"from_frame: column {quoted(column)} holds {values.dtype} values, not numbers",
                                    "frame")
        points[:, a] = values
        active[a] = True
    given = {k: frame.attrs[k] for k in ("traj_id", "time_interval_secs", "motion_axis_mode", "description")
             if k in frame.attrs}
    if "time_interval_secs" not in given and frame.index.name == "time_s" and len(frame) > 1:
        given["time_interval_secs"] = float(frame.index[1] - frame.index[0])
    given.update(fields)
    return ZelkTrajectoryData(**{**given, "active_axis": active, "traj_points": points})


def _blocks(points: int) -> int:
    # The pool blocks of one run: ((count - 1) div 1024) + 1, one for an empty run.
    return 1 if points <= 0 else (points - 1) // _BLOCK_VALUES + 1


def _text(description: bytes) -> str:
    # Each byte is the character of that number, trailing zero bytes left
    # out, as the tool shows descriptions.
    return bytes(description).rstrip(b"\0").decode("latin-1")


def summary(source: Any) -> pandas.DataFrame:
    """One row per entry of a table: of an image (``zelk.open``; a v1.13
    image gives its trajectories and then its cams, told by the "table"
    column) or of a sequence of records. Columns: table, id, description
    (text: each byte its character, trailing zeros left out), points, interval,
    duration ((points - 1) × interval: seconds for a trajectory, metres for a
    cam), axes (the active axes' names, for a trajectory) and blocks (of the
    point pool, as the Update hands them out)."""
    pd = _pandas()
    from ._image import Image

    tables: list[tuple[str, Iterable[Any]]]
    if isinstance(source, Image):
        tables = [(name, getattr(source, name)) for name in ("trajectories", "cams")
                  if name in source._tables()]
    else:
        records = list(source)
        tables = [("trajectories" if records and hasattr(records[0], "traj_points") else "cams", records)]
    rows = []
    for table, records in tables:
        for record in records:
            trajectory = table == "trajectories"
            points = len(record.traj_points if trajectory else record.cam_points)
            interval = float(record.time_interval_secs if trajectory else record.pos_interval_m)
            axes = [AXIS_NAMES[a] for a in range(len(AXIS_NAMES)) if trajectory and record.active_axis[a]]
            rows.append({
                "table": table,
                "id": record.traj_id if trajectory else record.cam_id,
                "description": _text(record.description),
                "points": points,
                "interval": interval,
                "duration": (points - 1) * interval if points > 0 else 0.0,
                "axes": " ".join(axes) if trajectory else "",
                "blocks": len(axes) * _blocks(points) if trajectory else _blocks(points),
            })
    columns = ["table", "id", "description", "points", "interval", "duration", "axes", "blocks"]
    return pd.DataFrame(rows, columns=columns)
