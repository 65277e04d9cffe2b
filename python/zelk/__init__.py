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
"""

from . import _zelk
from ._types import *  # noqa: F401,F403  records, failures, kinds, declaration
from ._types import ImageKind
from ._zelk import *  # noqa: F401,F403  the operations and the constants
from ._image import Entries, Image, buffer_view as _buffer_view, open  # noqa: A004  zelk.open opens an image
from ._check import (CheckFinding, CheckResult, CheckRule, CheckSeverity, SkippedCheck, check_configuration,
                     check_rules)
from ._frames import AXIS_NAMES, from_frame, summary, to_frame
import typing as _typing

__version__: str = _zelk.__version__

# The library's constants, by name, in its order: (name, value, summary).
published_constants: tuple[tuple[str, int, str], ...] = _zelk._constants

_KINDS_BY_LENGTH = {size: ImageKind(name) for name, size in _zelk._kinds}


def detect_kind(buffer: _typing.Any) -> ImageKind | None:
    """The kind of image that a buffer of exactly this length holds, or None.

    Only the length is looked at: the images carry no mark of their kind."""
    return _KINDS_BY_LENGTH.get(_buffer_view("detect_kind", "buffer", buffer).nbytes)


class Field(_typing.NamedTuple):
    """Where one field of an image lies: its first byte, its length in bytes,
    its type as the library names it ("int32", "float64", "bytes", ...) and
    whether any operation reads or writes it."""

    offset: int
    size: int
    type: str
    interpreted: bool


_CATALOGUES = {kind: index for index, kind in enumerate(ImageKind)}
_FIELD_TYPES: tuple[str, ...] = _zelk._field_types


def find_field(kind: ImageKind | str, name: str) -> Field:
    """The field that ``name`` names in the layout of ``kind``, by the layout
    table's name: "glidon_type[3]", "tavel_link[3].config_words[127]",
    "traj_desc[2].point_count", "point_pool[block][slot]".

    An unknown name, or an index beyond its array, raises OutOfRangeError;
    so does a kind that names no image. None is a MissingArgumentError, and
    what is not a kind or a str an ArgumentTypeError."""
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


# A trajectory's DataFrame, also as its methods.
ZelkTrajectoryData.to_frame = to_frame  # type: ignore[name-defined]  # noqa: F405
ZelkTrajectoryData.from_frame = staticmethod(from_frame)  # type: ignore[name-defined]  # noqa: F405
