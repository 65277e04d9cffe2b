"""pandas views of the motion tables: a trajectory as a DataFrame and back,
and a summary of a table. pandas is optional: it is imported on first use."""

from __future__ import annotations

from typing import TYPE_CHECKING, Any

import numpy as np

from . import _zelk
from ._types import ArgumentTypeError, MissingArgumentError, OutOfRangeError, _as_text, declared_records, quoted

if TYPE_CHECKING:
    from collections.abc import Sequence

    import pandas

    from ._image import Image
    from ._types import ZelkCamData, ZelkTrajectoryData  # noqa: F401

# The axes by number, as the tool's plots name them.
AXIS_NAMES = ("X", "Y", "Z", "RX", "RY", "RZ", "7th")
_BLOCK_VALUES = _zelk.MAXTRAJLEN


def _pandas() -> Any:
    try:
        import pandas
    except ImportError as error:  # pragma: no cover - pandas is installed where the tests run
        raise ImportError("zelk's DataFrames need pandas (Debian: python3-pandas; pip: pandas)") from error
    return pandas


def _declared_names(record: str) -> tuple[str, ...]:
    return tuple(f.python for r in declared_records if r.python == record for f in r.fields)


_RECORD_NAMES = {"trajectory": _declared_names("ZelkTrajectoryData"), "cam": _declared_names("ZelkCamData")}


def _record_fields(kind: str, operation: str, parameter: str, record: Any, index: int = -1) -> dict[str, Any]:
    # Every field by its declared name, each read once and checked as an Update checks it.
    values = _zelk._record_values(kind, operation, parameter, index, record)
    return dict(zip(_RECORD_NAMES[kind], values, strict=True))


def to_frame(trajectory: ZelkTrajectoryData) -> pandas.DataFrame:
    """The points of a trajectory as a DataFrame, one column per active axis.

    One float64 column per
    active axis, named X, Y, Z, RX, RY, RZ, 7th, and an index of the points'
    times, i × time_interval_secs ("time_s"), or their numbers ("point") when
    the interval is not positive. The record's other fields are kept in
    ``frame.attrs``, so that ``from_frame(to_frame(t))`` gives ``t`` back (its
    inactive axes as 0.0, its description as the Update stores it: the first
    200 bytes). Its fields are checked as an Update checks them:
    what is not a ZelkTrajectoryData, or a field it would refuse, raises the
    zelk.Error that it would raise, with ``.parameter`` "trajectory".

    Parameters
    ----------
    trajectory : ZelkTrajectoryData
        The trajectory.

    Returns
    -------
    pandas.DataFrame
        Its points, the other fields in ``attrs``.

    Raises
    ------
    ArgumentTypeError
        `trajectory` is no ZelkTrajectoryData, or a field holds the wrong kind of value.
    MissingArgumentError
        `trajectory` is None.
    ShapeError
        Its points are of the wrong shape.

    Examples
    --------
    >>> line = zelk.ZelkTrajectoryData(time_interval_secs=0.5, active_axis=[True, True] + [False] * 5,
    ...                                traj_points=np.arange(21.0).reshape(3, 7))
    >>> zelk.to_frame(line)
               X    Y
    time_s
    0.0      0.0  1.0
    0.5      7.0  8.0
    1.0     14.0 15.0
    """
    pd = _pandas()
    given = _record_fields("trajectory", "to_frame", "trajectory", trajectory)
    interval, points = given["time_interval_secs"], given["traj_points"]
    active = [a for a in range(len(AXIS_NAMES)) if given["active_axis"][a]]
    numbers = np.arange(points.shape[0])
    index = pd.Index(numbers * interval, name="time_s") if interval > 0 else pd.Index(numbers, name="point")
    frame = pd.DataFrame({AXIS_NAMES[a]: points[:, a] for a in active}, index=index, columns=[AXIS_NAMES[a]
                                                                                               for a in active])
    frame.attrs.update({name: given[name] for name in _FRAME_FIELDS})
    return frame


# The fields that a frame's attrs or from_frame's keywords give: all but the
# axes' flags and the points, which the columns give.
_FRAME_FIELDS = tuple(f.python for record in declared_records if record.python == "ZelkTrajectoryData"
                      for f in record.fields if f.type not in ("booleans", "points"))


def from_frame(frame: pandas.DataFrame, **fields: Any) -> ZelkTrajectoryData:
    """A trajectory of the columns of a DataFrame named as axes (see ``to_frame``), those axes active.
 The other fields come from `fields`, else from
    ``frame.attrs``, else for the interval from a "time_s" index's step, else
    the record's defaults. A column that names no axis is refused, and so is
    what is not a DataFrame (a Series: ``series.to_frame()``) and a field that
    the columns give or that the record lacks.

    Parameters
    ----------
    frame : pandas.DataFrame
        Columns named X, Y, Z, RX, RY, RZ, 7th, one row per point.
    **fields
        The record's other fields: traj_id, time_interval_secs,
        motion_axis_mode, description.

    Returns
    -------
    ZelkTrajectoryData
        A new trajectory.

    Raises
    ------
    MissingArgumentError
        `frame` is None.
    ArgumentTypeError
        `frame` is no DataFrame, a column holds no numbers, or a field is one
        that the columns give or the record lacks.
    OutOfRangeError
        A column names no axis, or an axis twice.

    Examples
    --------
    >>> import pandas
    >>> trajectory = zelk.from_frame(pandas.DataFrame({"Z": [0.0, 0.1]}), traj_id=3)
    >>> trajectory.traj_id, trajectory.active_axis[:3]
    (3, [False, False, True])
    """
    from ._types import ZelkTrajectoryData  # type: ignore[attr-defined]

    pd = _pandas()
    if frame is None:
        raise MissingArgumentError("from_frame: frame is absent (None)", "frame")
    if not isinstance(frame, pd.DataFrame):
        hint = " (series.to_frame() makes one)" if isinstance(frame, pd.Series) else ""
        raise ArgumentTypeError(f"from_frame: frame is {type(frame).__name__}, not a DataFrame{hint}", "frame")
    for name in fields:
        if name in ("active_axis", "traj_points"):
            raise ArgumentTypeError(f"from_frame: {name} comes from the frame's columns, not from a keyword", name)
        if name not in _FRAME_FIELDS:
            raise ArgumentTypeError(f"from_frame: ZelkTrajectoryData has no field {quoted(name)}", name)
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
    given = {k: frame.attrs[k] for k in _FRAME_FIELDS if k in frame.attrs}
    if "time_interval_secs" not in given and frame.index.name == "time_s" and len(frame) > 1:
        if frame.index.dtype.kind not in "fiu":
            raise ArgumentTypeError(f"from_frame: the time_s index holds {frame.index.dtype} values, not numbers",
                                    "frame")
        given["time_interval_secs"] = float(frame.index[1] - frame.index[0])
    given.update(fields)
    return ZelkTrajectoryData(**{**given, "active_axis": active, "traj_points": points})


def _blocks(points: int) -> int:
    # The pool blocks of one run: ((count - 1) div 1024) + 1, one for an empty run.
    return 1 if points <= 0 else (points - 1) // _BLOCK_VALUES + 1




def summary(source: Image | Sequence[ZelkTrajectoryData] | Sequence[ZelkCamData]) -> pandas.DataFrame:
    """One row per entry of a table of an image, or of a sequence of records.

    Of an image (``zelk.open``; a v1.13
    image gives its trajectories and then its cams, told by the "table"
    column) or of a sequence of records, all trajectories or all cams. Columns:
    table, id, description (text: each byte its character, trailing zeros left
    out), points, interval, duration ((points - 1) × interval: seconds for a
    trajectory, metres for a cam), axes (the active axes' names, for a
    trajectory) and blocks (of the point pool, as the Update hands them out).
    Each record is read as an Update reads it, and refused as it refuses it,
    with ``.parameter`` "source"; an image's entries are read from their
    descriptors as its Gets read them, without building their points.

    Parameters
    ----------
    source : Image or sequence of ZelkTrajectoryData or sequence of ZelkCamData
        The table's image, or its records.

    Returns
    -------
    pandas.DataFrame
        One row per entry.

    Raises
    ------
    MissingArgumentError
        `source` is None.
    ArgumentTypeError
        `source` is no Image or sequence of records, or a record holds the
        wrong kind of value.
    OutOfRangeError
        An image's stored counts break its layout.

    Examples
    --------
    >>> zelk.summary([zelk.ZelkCamData(cam_id=7, pos_interval_m=0.5, cam_points=[0.0, 1.0, 2.0])])
       table  id description  points  interval  duration axes  blocks
    0   cams   7                   3       0.5       1.0            1
    """
    pd = _pandas()
    from ._image import Image
    from ._types import ZelkCamData, ZelkTrajectoryData  # type: ignore[attr-defined]

    # Each entry as (table, id, interval, description, point count, active axes).
    entries: list[tuple[str, int, float, bytes, int, list[int]]] = []
    if isinstance(source, Image):
        # An image's entries come from its descriptors, read and refused as
        # the Gets read and refuse them, but without building a point: a
        # table's counts may name millions of points that its pool does not store.
        for table in ("trajectories", "cams"):
            if table in source._tables():
                for id_, count, interval, description, axes in _zelk._table_entries(
                        source.kind.value, source.buffer, table == "trajectories"):
                    entries.append((table, id_, interval, description, count, sorted(set(axes))))
    else:
        records = _records_of(source)
        first = records[0] if records else None
        if first is not None and not isinstance(first, (ZelkTrajectoryData, ZelkCamData)):
            raise ArgumentTypeError(f"summary: source[0] is {type(first).__name__}, not a ZelkTrajectoryData or a "
                                    "ZelkCamData", "source")
        trajectory = isinstance(first, ZelkTrajectoryData)
        for i, record in enumerate(records):
            if trajectory:
                f = _record_fields("trajectory", "summary", "source", record, i)
                id_, interval, points = f["traj_id"], f["time_interval_secs"], f["traj_points"]
                axes = [a for a in range(len(AXIS_NAMES)) if f["active_axis"][a]]
            else:
                f = _record_fields("cam", "summary", "source", record, i)
                id_, interval, points = f["cam_id"], f["pos_interval_m"], f["cam_points"]
                axes = []
            entries.append(("trajectories" if trajectory else "cams", id_, interval, f["description"], len(points),
                            axes))
    rows = []
    for table, id_, interval, description, count, axes in entries:
        trajectory = table == "trajectories"
        rows.append({
            "table": table,
            "id": id_,
            "description": _as_text(description),
            "points": count,
            "interval": interval,
            "duration": (count - 1) * interval if count > 0 else 0.0,
            "axes": " ".join(AXIS_NAMES[a] for a in axes),
            "blocks": len(axes) * _blocks(count) if trajectory else _blocks(count),
        })
    columns = ["table", "id", "description", "points", "interval", "duration", "axes", "blocks"]
    return pd.DataFrame(rows, columns=columns)


def _records_of(source: Any) -> list[Any]:
    # The records of a sequence, taken once into a list of our own. Text and
    # buffers are refused, not walked: an image's bytes are an Image first.
    if source is None:
        raise MissingArgumentError("summary: source is absent (None)", "source")
    if isinstance(source, (str, bytes, bytearray, memoryview, np.ndarray)):
        raise ArgumentTypeError(f"summary: source is {type(source).__name__}, not an Image or a sequence of records "
                                "(zelk.open(buffer) gives the Image of a buffer)", "source")
    try:
        return list(source)
    except TypeError:
        raise ArgumentTypeError(f"summary: source is {type(source).__name__}, not an Image or a sequence of records",
                                "source") from None
