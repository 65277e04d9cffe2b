"""zelk: the motion controller's configuration images, read and written in place.

Every image kind (user, factory, trajectory, cam, v113: the user and factory
configurations, the trajectory and cam tables, the v1.13 combined image) is converted between its bytes and the records of
this module by the zelk library itself. An image is any C-contiguous Python
buffer: a bytearray, a memoryview, a numpy array, an mmap of a file. Updates
write it in place and need a writable buffer; Gets only read it and also take
bytes. No image buffer is ever copied; zelk.open reads a file whole into
memory of its own, which no other process that changes the file can reach.

One function per operation of the library, named as the library's operation in
snake case (UpdateTrajectorySettings is update_trajectory_settings); records
keep the library's type names and take their fields in snake case
(ZelkGlidonConfig.GlidonCount is ZelkGlidonConfig.glidon_count). Trajectory
points are an (n, 7) float64 array, one row per point; cam values a 1-D float64
array; descriptions bytes.

Failures carry the library's message, which names the operation, the
parameter (by the library's name: VornUserConfig, trajectoryData, ...), the
value and the limit:

- MissingArgumentError (an ArgumentTypeError): None where a buffer, record
  or sequence is needed;
- ArgumentTypeError (a TypeError): an argument of the wrong kind, a read-only
  buffer given to an Update; ShapeError (also a ValueError): an array or a row
  of the wrong shape;
- OutOfRangeError (a ValueError and an IndexError): a buffer shorter than its
  image, a count above a layout's slots, a sequence shorter than its count, a
  value outside its field's type, a stored value that breaks a layout;
- NegativeLengthError (a ValueError): a stored count below 0;
- OutOfMemoryError (a MemoryError): out of memory while a Get builds its
  results.

All of them derive from zelk.Error and carry the parameter at fault as
``.parameter``. An Update that the point pool cuts short returns the count it
stored and warns with PoolFullWarning.

A call that raises has changed nothing: every buffer is byte-identical and
every record, list and array passed in is as it was.

Threads: every call releases the GIL while the library works on the buffers,
so threads can convert different images at once. While a call runs, no other
thread may write to its image buffer or (for a Get) to the bytes it reads, nor
change the contents of an array that an Update reads; calls that only read one
buffer may share it. Records and arrays that a Get returns are new and belong
to the caller. Each record's arrays are the memory that the library filled
for that record, without a copy: a slice kept of one record keeps only that
record's memory alive.

help() shows each function's typed signature and numpydoc docstring; their
examples assume ``import numpy as np`` and ``import zelk``, and close what they
open (``with zelk.open(...) as image:``).
"""

from __future__ import annotations

from . import _zelk
from ._types import *  # noqa: F401,F403  records, failures, kinds, declaration
from ._types import ImageKind
from ._operations import *  # noqa: F401,F403  the operations
from ._image import Entries, Image, buffer_view as _buffer_view, open  # noqa: A004  zelk.open opens an image
from ._check import (CheckFinding, CheckResult, CheckRule, CheckSeverity, SkippedCheck, check_configuration,
                     check_rules)
from ._frames import AXIS_NAMES, from_frame, summary, to_frame
import types as _pytypes
import typing as _typing

# Any C-contiguous buffer: bytearray, memoryview, numpy array, mmap (and, for
# the Gets, bytes); for annotations, as the stub has it.
Buffer = _typing.Any

__version__: str = _zelk.__version__

# The library's constants, by name, in its order: (name, value, summary); each
# also a module constant.
published_constants: tuple[tuple[str, int, str], ...] = _zelk._constants
globals().update({name: value for name, value, _ in published_constants})
# The trajectory operations need the combined image up to its cam block.
V113_TRAJ_SIZE: int = _zelk.V113_TRAJ_SIZE
V113_SIZE: int = _zelk.V113_SIZE

_KINDS_BY_LENGTH = {size: ImageKind(name) for name, size in _zelk._kinds}


def detect_kind(buffer: Buffer) -> ImageKind | None:
    """The kind of image that a buffer of exactly this length holds, or None.

    Only the length is looked at: the images carry no mark of their kind.

    Parameters
    ----------
    buffer : Buffer
        Any buffer (bytes, bytearray, memoryview, numpy array, mmap).

    Returns
    -------
    ImageKind or None
        The kind whose images have the buffer's length in bytes, else None.

    Raises
    ------
    MissingArgumentError
        `buffer` is None.
    ArgumentTypeError
        `buffer` is no buffer.

    Examples
    --------
    >>> zelk.detect_kind(bytearray(zelk.ZelkCamSize))
    <ImageKind.CAM: 'cam'>
    >>> zelk.detect_kind(b"short") is None
    True
    """
    return _KINDS_BY_LENGTH.get(_buffer_view("detect_kind", "buffer", buffer).nbytes)


class Field(_typing.NamedTuple):
    """Where one field of an image lies, as ``find_field`` gives it.

    Parameters
    ----------
    offset : int
        Its first byte.
    size : int
        Its length in bytes.
    type : str
        How its bytes are read, as the library names the type ("int32",
        "int16", "float32", "float64", "bytes", ...).
    interpreted : bool
        Whether any operation reads or writes it.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkTrajSize)
    >>> field = zelk.find_field("trajectory", "traj_count")
    >>> image[field.offset:field.offset + field.size] = (2).to_bytes(field.size, "little")
    >>> len(zelk.get_trajectory_settings(image))
    2
    """

    offset: int
    size: int
    type: str
    interpreted: bool


_CATALOGUES = {kind: index for index, kind in enumerate(ImageKind)}
_FIELD_TYPES: tuple[str, ...] = _zelk._field_types


def find_field(kind: ImageKind | str, name: str) -> Field:
    """The field that `name` names in the layout of `kind`, from the library's field catalogue.

    Parameters
    ----------
    kind : ImageKind or str
        The image's kind, or its name ("user", "v113").
    name : str
        The layout table's name of the field: "glidon_type[3]",
        "tavel_link[3].config_words[127]", "traj_desc[2].point_count",
        "point_pool[block][slot]".

    Returns
    -------
    Field
        Its offset, size, type and whether an operation interprets it.

    Raises
    ------
    MissingArgumentError
        An argument is None.
    ArgumentTypeError
        An argument is no str.
    OutOfRangeError
        The kind names no image, the name no field, or an index is beyond its array.

    Examples
    --------
    >>> field = zelk.find_field("v113", "cam_block.cam_count")
    >>> field.type, field.size, field.interpreted
    ('int32', 4, True)
    """
    for parameter, value in (("kind", kind), ("name", name)):
        if value is None:
            raise MissingArgumentError(f"find_field: {parameter} is absent (None)", parameter)  # noqa: F405
        if not isinstance(value, str):  # an ImageKind is a str
            raise ArgumentTypeError(f"find_field: {parameter} is {type(value).__name__}, not a str",  # noqa: F405
                                    parameter)
    try:
        image_kind = ImageKind(kind)
    except ValueError:
        names = ", ".join(k.value for k in ImageKind)
        raise OutOfRangeError(f"find_field: kind {kind!r} names no image; the kinds are {names}",  # noqa: F405
                              "kind") from None
    offset, size, type_code, interpreted = _zelk._find_field(_CATALOGUES[image_kind], name)
    return Field(offset, size, _FIELD_TYPES[type_code], interpreted)


# A record of points has their DataFrame, also as its methods (as the stub,
# written from the declaration, gives them).
for _record in declared_records:  # noqa: F405
    if any(field.type == "points" for field in _record.fields):
        globals()[_record.python].to_frame = to_frame
        globals()[_record.python].from_frame = staticmethod(from_frame)
del _record

# Every public function and class is zelk's own to help(), pydoc and reprs,
# wherever in the package it is written (each is also reachable as zelk.NAME,
# so that pickling finds it there).
for _name, _value in list(globals().items()):
    if (not _name.startswith("_") and isinstance(_value, (type, _pytypes.FunctionType))
            and getattr(_value, "__module__", "").startswith("zelk.")):
        _value.__module__ = "zelk"
del _name, _value
