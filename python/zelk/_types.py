"""The records, failures and image kinds of the zelk module, built from the
library's own declaration of its records (which the compiled module exports)
and its image kinds, so that no field or kind is listed here.

The records are dataclasses: ``dataclasses.fields``, ``asdict`` and
``replace`` work on them, each field's metadata holds its declaration (the
library's name, type, extent, transfer rule, stored layout fields and summary),
and they match positionally in ``match`` statements. Every field holds what it
was given: the operations convert and check the fields when they are called,
so that a bad value is refused with the operation's name and leaves the image
untouched.
"""

from __future__ import annotations

import dataclasses
import enum
import inspect
import math
import textwrap
import warnings
from typing import Any, NamedTuple, TypeVar

import numpy as np

from . import _zelk

__all__ = [
    "Error",
    "OutOfRangeError",
    "NegativeLengthError",
    "ArgumentTypeError",
    "MissingArgumentError",
    "ShapeError",
    "OutOfMemoryError",
    "PoolFullWarning",
    "ImageKind",
    "FieldDeclaration",
    "RecordDeclaration",
    "declared_records",
    "equal_as_stored",
    "differences_as_stored",
]


# ---------------------------------------------------------------------------
# Failures.

class Error(Exception):
    """Every failure that the zelk library reports.

    Its message names the operation, the parameter, the value and the limit.
    Each failure class below derives from this one and also from the Python
    exception of its kind (ValueError, TypeError, ...).

    Parameters
    ----------
    message : str
        What went wrong.
    parameter : str, optional
        The operation's parameter at fault, by the library's name
        ("VornUserConfig" for a short image or a stored value that breaks a
        layout); also the ``parameter`` attribute.

    Examples
    --------
    >>> try:
    ...     zelk.get_system_settings(bytes(10))
    ... except zelk.Error as error:
    ...     print(error.parameter)
    VornUserConfig
    """

    def __init__(self, message: str, parameter: str = "") -> None:
        super().__init__(message)
        self.parameter = parameter


class OutOfRangeError(Error, ValueError, IndexError):
    """A value beyond its limit.

    A buffer shorter than its image, a count above a layout's slots, a
    sequence shorter than the count given with it, a value outside its type,
    or a stored value that breaks a layout.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkCamSize)
    >>> try:
    ...     zelk.update_cam_settings(image, zelk.MAXTRAJNUM + 1, [])
    ... except zelk.OutOfRangeError as error:
    ...     print(error.parameter)
    camCount
    """


class NegativeLengthError(Error, ValueError):
    """A count read from an image is below 0.

    Raised where a sequence of that length would be created.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkUCSize)
    >>> offset = zelk.find_field("user", "tavel_count").offset
    >>> image[offset:offset + 4] = (-1).to_bytes(4, "little", signed=True)
    >>> try:
    ...     zelk.get_tavel_layout(image)
    ... except zelk.NegativeLengthError as error:
    ...     print(error.parameter)
    VornUserConfig
    """


class ArgumentTypeError(Error, TypeError):
    """An argument of the wrong kind.

    Not a buffer, not a record of the expected class, a float where an
    integer field needs an integer, a read-only buffer given to an Update.

    Examples
    --------
    >>> try:
    ...     zelk.update_feedback_settings(bytes(zelk.ZelkUCSize), [1])
    ... except zelk.ArgumentTypeError as error:
    ...     print(error.parameter)
    VornUserConfig
    """


class MissingArgumentError(ArgumentTypeError):
    """None where a buffer, record or sequence is needed.

    Examples
    --------
    >>> try:
    ...     zelk.get_cam_settings(None)
    ... except zelk.MissingArgumentError as error:
    ...     print(error.parameter)
    VornUserConfig
    """


class ShapeError(ArgumentTypeError, ValueError):
    """An array or a row of the wrong shape.

    A ValueError, as numpy has it, and (as before there was this class) a
    TypeError.

    Examples
    --------
    >>> wrong = zelk.ZelkTrajectoryData(traj_points=np.zeros((3, 6)))
    >>> try:
    ...     zelk.update_trajectory_settings(bytearray(zelk.ZelkTrajSize), 1, [wrong])
    ... except zelk.ShapeError as error:
    ...     print(error.parameter)
    trajectoryData
    """


class OutOfMemoryError(Error, MemoryError):
    """Out of memory while a Get builds its results.

    Examples
    --------
    >>> issubclass(zelk.OutOfMemoryError, MemoryError)
    True
    """


class PoolFullWarning(UserWarning):
    """An Update stored fewer records than it was given: the point pool was full.

    Examples
    --------
    >>> import warnings
    >>> big = zelk.ZelkCamData(cam_points=np.zeros(zelk.MAXCAMTRAJBUF * zelk.MAXTRAJLEN))
    >>> with warnings.catch_warnings(record=True) as caught:
    ...     warnings.simplefilter("always")
    ...     zelk.update_cam_settings(bytearray(zelk.ZelkCamSize), 2, [big, big])
    1
    >>> caught[0].category.__name__
    'PoolFullWarning'
    """


# ---------------------------------------------------------------------------
# Image kinds.

class _KindName(str):
    # The names of the kinds before they were the library's own; accepted,
    # with a DeprecationWarning, until they are removed.
    _FORMER = {"user_config": "user", "factory_config": "factory", "trajectory_table": "trajectory",
               "cam_table": "cam", "v113_combined": "v113"}

    @classmethod
    def _missing_(cls, value: object) -> Any:
        name = cls._FORMER.get(value) if isinstance(value, str) else None
        if name is None:
            return None
        warnings.warn(f"image kind {value!r} is now {name!r}", DeprecationWarning, stacklevel=3)
        return ImageKind(name)


_KIND_NAMES = [name for name, _ in _zelk._kinds]
ImageKind = enum.Enum(  # type: ignore[misc]  # the stub declares the members
    "ImageKind",
    [(name.upper(), name) for name in _KIND_NAMES] +
    # The former member names, as aliases (deprecated).
    [(former.upper(), name) for former, name in _KindName._FORMER.items()],
    type=_KindName, module="zelk")
ImageKind.__doc__ = """What a buffer holds, told by its length (see ``detect_kind``): the library's kind names.

A ``str`` enumeration: each member is its name, as the zelk tool and the
check name the kind.

Examples
--------
>>> zelk.ImageKind("cam") is zelk.ImageKind.CAM
True
>>> zelk.detect_kind(bytes(zelk.ZelkUCSize)).value
'user'
"""


# ---------------------------------------------------------------------------
# The records' declaration.

class FieldDeclaration(NamedTuple):
    """One field as the library declares it (zelk/records.def).

    Each record class's ``dataclasses.fields`` carry it as their metadata.

    Parameters
    ----------
    name : str
        The C++ and C member, also the key of the tool's documents.
    python : str
        The attribute.
    type : str
        int32, float64, boolean, int32s, booleans, int32_list, float64_list,
        bytes or points.
    extent : int
        Of an array, its length; of a sequence, the elements used (0: all).
    extent_name : str
        The limit that gives the extent ("MAXDOF"; "none").
    transfer : str
        What an Update and a Get do with it: both, float32, per_mille,
        read_only, get_constant, never, derived, update_only or truncated.
    stored : str
        The layout fields it is stored in, space-separated.
    summary : str
        What it is.
    default : object
        Its value in a default-constructed record, as a Get gives it.

    Examples
    --------
    >>> field = zelk.declared_records[0].fields[0]
    >>> field.python, field.type, field.transfer
    ('operation_mode', 'int32', 'both')
    """

    name: str  # the C++ and C member, also the key of the tool's documents
    python: str  # the attribute
    type: str  # int32, float64, boolean, int32s, booleans, int32_list, float64_list, bytes, points
    extent: int  # of an array, its length; of a sequence, the elements used (0: all)
    extent_name: str  # the limit that gives the extent ("MAXDOF"; "none")
    transfer: str  # both, float32, per_mille, read_only, get_constant, never, derived, update_only, truncated
    stored: str  # the layout fields it is stored in, space-separated
    summary: str
    default: Any  # of a default-constructed C++ record, as a Get gives it


class RecordDeclaration(NamedTuple):
    """One record as the library declares it, with its fields.

    Parameters
    ----------
    name : str
        The C++ record.
    c_name : str
        The C ABI's struct.
    python : str
        The class of this module.
    summary : str
        What the record holds.
    fields : tuple of FieldDeclaration
        Its fields, in order.

    Examples
    --------
    >>> [record.python for record in zelk.declared_records][:2]
    ['ZelkSysConfig', 'ZelkGlidonConfig']
    """

    name: str  # the C++ record
    c_name: str  # the C ABI's struct
    python: str  # the class
    summary: str
    fields: tuple[FieldDeclaration, ...]


declared_records: tuple[RecordDeclaration, ...] = tuple(
    RecordDeclaration(name, c_name, python, summary, tuple(FieldDeclaration(*field) for field in fields))
    for name, c_name, python, summary, fields in _zelk._declaration())

_ANNOTATIONS = {
    "int32": "int",
    "float64": "float",
    "boolean": "bool",
    "int32s": "npt.NDArray[np.int32]",
    "booleans": "list[bool]",
    "int32_list": "list[int]",
    "float64_list": "npt.NDArray[np.float64]",
    "bytes": "bytes",
    "points": "npt.NDArray[np.float64]",
}


# What each kind of field takes as a keyword (an array: anything numpy converts).
# Both lists are the typing stub's, which a test holds them to.
_KEYWORD_ANNOTATIONS = {
    "int32": "int",
    "float64": "float",
    "boolean": "bool",
    "int32s": "npt.ArrayLike",
    "booleans": "Sequence[bool] | npt.NDArray[np.bool_]",
    "int32_list": "Sequence[int] | npt.NDArray[np.integer[Any]]",
    "float64_list": "npt.ArrayLike",
    "bytes": "bytes",
    "points": "npt.ArrayLike",
}


def _default_of(field: FieldDeclaration) -> Any:
    # A sequence whose length the declaration fixes (the address) starts as
    # that many zeros, which is what a Get gives; an Update stores fewer
    # entries as zeros anyway.
    value = field.default
    if field.type in ("int32_list", "float64_list") and field.extent and len(value) == 0:
        value = [0] * field.extent if field.type == "int32_list" else np.zeros(field.extent)
    if isinstance(value, np.ndarray):
        return lambda: value.copy()
    if isinstance(value, list):
        return lambda: list(value)
    return lambda: value


# ---------------------------------------------------------------------------
# The record classes.

def quoted(text: object) -> str:
    """A caller's text as every message shows it, in quotes: the library's
    escaping of control characters, and a long text cut to its ends and its
    length. A lone surrogate is shown as the bytes that stand for it."""
    return _zelk._quoted_text(str(text).encode("utf-8", "surrogatepass"))


def _short_repr(value: object) -> str:
    if isinstance(value, np.ndarray):
        if value.size <= 8:
            return repr(value)
        return f"<ndarray {value.shape} {value.dtype}>"
    if isinstance(value, (bytes, bytearray)):
        # A description read back is padded to 200 bytes with zeros.
        text = bytes(value)
        stripped = text.rstrip(b"\0")
        padding = len(text) - len(stripped)
        if padding >= 8:
            return f"{stripped!r} + bytes({padding})"
    return repr(value)


def _same(a: object, b: object) -> bool:
    """Equal, with NaN equal to NaN (in arrays and as a float field)."""
    if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
        try:
            x, y = np.asarray(a), np.asarray(b)
        except (TypeError, ValueError):
            return False
        if x.shape != y.shape:
            return False
        try:
            return bool(np.array_equal(x, y, equal_nan=True))
        except TypeError:  # values that isnan does not take
            return bool(np.array_equal(x, y))
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    return bool(a == b)


class _Record:
    """Keyword construction, a readable repr and field-wise equality."""

    __slots__ = ("__weakref__",)
    __zelk_declaration__: RecordDeclaration
    __zelk_defaults__: tuple[tuple[str, Any], ...]

    def __init__(self, **fields: Any) -> None:
        for name, default in self.__zelk_defaults__:
            setattr(self, name, fields.pop(name) if name in fields else default())
        if fields:
            unknown = sorted(fields)
            raise ArgumentTypeError(f"{type(self).__name__} has no field {', '.join(quoted(name) for name in unknown)}",
                                    unknown[0])

    def __repr__(self) -> str:
        shown = ", ".join(f"{name}={_short_repr(getattr(self, name))}" for name, _ in self.__zelk_defaults__)
        return f"{type(self).__name__}({shown})"

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        return all(_same(getattr(self, name), getattr(other, name)) for name, _ in self.__zelk_defaults__)

    __hash__ = None  # type: ignore[assignment]  # mutable


def _as_text(description: Any) -> str:
    """A description as text: its bytes up to the first zero byte, each byte
    the character of that number (as the zelk tool shows them), so that any
    stored bytes read back as some text and the text's characters give back
    the bytes. The bytes themselves stay the exact form."""
    data = bytes(description)
    end = data.find(b"\0")
    return (data if end < 0 else data[:end]).decode("latin-1")


def _description_text(self: Any) -> str:
    """The description as text: up to its first zero byte, each byte the
    character of that number; ``description`` keeps the exact bytes."""
    return _as_text(self.description)


# How a record's docstring names the type of each kind of field.
_DOC_TYPES = {
    "int32": "int",
    "float64": "float",
    "boolean": "bool",
    "int32s": "array_like of int32",
    "booleans": "sequence of bool",
    "int32_list": "sequence of int",
    "float64_list": "array_like of float64",
    "bytes": "bytes",
    "points": "array_like of float64, shape (n, MAXDOF)",
}
_EXAMPLE_VALUES = {"int32": 1, "float64": 0.5, "boolean": True}


def _record_doc(record: RecordDeclaration) -> str:
    """The numpydoc docstring of a record class, from its declaration: its
    summary, each field (a keyword of the constructor and an attribute) with
    its type and summary, and an example."""
    lines = [record.summary, "", *textwrap.wrap(
        f"A dataclass, constructed by keyword; a field left out takes its default, as a Get gives it of an "
        f"empty image. The library's {record.name} (C: {record.c_name}).", 76), "", "Parameters", "----------"]
    for f in record.fields:
        type_text = _DOC_TYPES[f.type]
        if f.extent_name != "none":
            type_text += f", {f.extent_name} entries" if f.type != "bytes" else f", at most {f.extent_name} stored"
        if f.type in _EXAMPLE_VALUES:
            type_text += f", default {_default_of(f)()!r}"
        lines += [f"{f.python} : {type_text}", f"    {f.summary[:1].upper()}{f.summary[1:]} ({f.name})."]
    example = next(f for f in record.fields if f.type in _EXAMPLE_VALUES)
    value = _EXAMPLE_VALUES[example.type]
    lines += ["", "Examples", "--------",
              f">>> record = zelk.{record.python}({example.python}={value!r})",
              f">>> record.{example.python}", repr(value)]
    return "\n".join(lines) + "\n"


def _record_class(record: RecordDeclaration) -> type:
    fields = [(f.python, _ANNOTATIONS[f.type], dataclasses.field(
        default_factory=_default_of(f), metadata=f._asdict())) for f in record.fields]
    doc = _record_doc(record)
    namespace: dict[str, Any] = {"__doc__": doc, "__module__": "zelk"}
    if any(f.python == "description" for f in record.fields):
        namespace["description_text"] = property(_description_text, doc=_description_text.__doc__)
    cls = dataclasses.make_dataclass(
        record.python, fields, bases=(_Record,), init=False, repr=False, eq=False, match_args=False, slots=True,
        namespace=namespace)
    cls.__zelk_declaration__ = record
    cls.__zelk_defaults__ = tuple((f.python, _default_of(f)) for f in record.fields)
    cls.__match_args__ = tuple(f.python for f in record.fields)

    def __init__(self: _Record, **given: Any) -> None:
        _Record.__init__(self, **given)

    __init__.__signature__ = inspect.Signature(  # type: ignore[attr-defined]
        [inspect.Parameter("self", inspect.Parameter.POSITIONAL_ONLY)] +
        [inspect.Parameter(f.python, inspect.Parameter.KEYWORD_ONLY, default=_default_of(f)(),
                           annotation=_KEYWORD_ANNOTATIONS[f.type]) for f in record.fields],
        return_annotation="None")
    __init__.__qualname__ = f"{record.python}.__init__"
    cls.__init__ = __init__
    return cls


_classes = {record.python: _record_class(record) for record in declared_records}
globals().update(_classes)
__all__ += list(_classes)

_zelk._register(
    tuple(_classes[record.python] for record in declared_records),
    {error.__name__: error for error in (Error, OutOfRangeError, NegativeLengthError, ArgumentTypeError,
                                         MissingArgumentError, ShapeError, OutOfMemoryError)},
    PoolFullWarning)


# ---------------------------------------------------------------------------
# Records as the image holds them.

_RecordT = TypeVar("_RecordT")

def _stored_form(record: Any, field: FieldDeclaration) -> Any:
    """What a Get gives back of `field` after an Update stored `record`."""
    value = getattr(record, field.python)
    if field.transfer == "float32":
        if field.type == "float64":
            return float(np.float32(value))
        values = np.asarray(value, dtype=np.float64).astype(np.float32).astype(np.float64)
        if field.type == "points":
            # Only the active axes are stored; a Get gives 0.0 for the others.
            flags = next(getattr(record, f.python) for f in type(record).__zelk_declaration__.fields
                         if f.type == "booleans")
            values[:, ~np.asarray(flags, dtype=bool)[:values.shape[1]]] = 0.0
        return values
    if field.transfer == "per_mille":
        return (float(value) / 1000.0) * 1000.0
    if field.transfer == "truncated":
        return bytes(value)[:field.extent].ljust(field.extent, b"\0")
    if field.type == "int32_list" and field.extent:
        # Fewer entries than the extent are stored as zeros.
        entries = list(value)
        return entries[:field.extent] if len(entries) >= field.extent else [0] * field.extent
    if field.type == "booleans":
        return [bool(flag) for flag in value]
    return value


def differences_as_stored(written: _RecordT, read: _RecordT) -> list[str]:
    """The fields in which two records differ as the image stores them.

    Of the fields that an Update stores and a Get reads back, each is compared
    in its stored form (float32 fields through float32, a description cut or
    padded to its 200 bytes, the points of inactive axes as 0.0, the default
    pose through its division by 1000). Fields that no Update stores or no Get
    reads are not compared.

    Parameters
    ----------
    written : record
        The record as it was given to an Update.
    read : record
        A record of the same class, as a Get gave it back.

    Returns
    -------
    list of str
        The differing fields' names, in the record's order.

    Raises
    ------
    ArgumentTypeError
        The two are not records of one class, or a field holds what no Update
        could store.

    Examples
    --------
    >>> written = zelk.ZelkCamData(cam_id=1, pos_interval_m=0.1, cam_points=[0.1])
    >>> zelk.differences_as_stored(written, zelk.ZelkCamData(cam_id=2, pos_interval_m=0.1, cam_points=[0.1]))
    ['cam_id']
    """
    if type(written) is not type(read) or not isinstance(written, _Record):
        raise ArgumentTypeError(f"differences_as_stored: {type(written).__name__} and {type(read).__name__} are "
                                "not records of one class", "read" if isinstance(written, _Record) else "written")
    return [f.python for f in type(written).__zelk_declaration__.fields
            if f.transfer in ("both", "float32", "per_mille", "truncated")
            and not _same(_checked_stored_form(written, f, "written"), _checked_stored_form(read, f, "read"))]


def _checked_stored_form(record: Any, field: FieldDeclaration, parameter: str) -> Any:
    # A field that holds what no Update could store is refused as the Update
    # would refuse it, naming the field, rather than by whatever numpy raises.
    try:
        return _stored_form(record, field)
    except (TypeError, ValueError, IndexError, OverflowError) as error:
        raise ArgumentTypeError(f"differences_as_stored: {parameter}.{field.python} holds "
                                f"{type(getattr(record, field.python)).__name__}, which is not stored as a "
                                f"{field.type} field ({error})", parameter) from None


def equal_as_stored(written: _RecordT, read: _RecordT) -> bool:
    """Whether two records are the same as the image stores them.

    A round trip through an Update and a Get is ``assert
    zelk.equal_as_stored(record, back)``; ``differences_as_stored`` says what
    is compared, and how.

    Parameters
    ----------
    written : record
        The record as it was given to an Update.
    read : record
        A record of the same class, as a Get gave it back.

    Returns
    -------
    bool
        True when no stored field differs.

    Raises
    ------
    ArgumentTypeError
        The two are not records of one class, or a field holds what no Update
        could store.

    Examples
    --------
    >>> image = bytearray(zelk.ZelkCamSize)
    >>> ramp = zelk.ZelkCamData(cam_id=1, pos_interval_m=0.1, cam_points=[0.1, 0.2])
    >>> zelk.update_cam_settings(image, 1, [ramp])
    1
    >>> back = zelk.get_cam_settings(image)[0]
    >>> back == ramp, zelk.equal_as_stored(ramp, back)
    (False, True)
    """
    return not differences_as_stored(written, read)
