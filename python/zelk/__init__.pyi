"""Typing for zelk: the failures and files; the records, kinds and constants come from
_declaration.pyi and the operations from _operations.pyi, both written from the library's
declarations."""

from __future__ import annotations

import collections.abc
import dataclasses
import enum
import os
import pathlib
import typing
from typing import Any, Sequence

import pandas

import numpy as np
import numpy.typing as npt

# Any C-contiguous buffer: bytearray, memoryview, numpy array, mmap (and, for
# the Gets, bytes).
Buffer = Any

__version__: str

# The records (each field with its summary), the image kinds, the image sizes
# and the limits: written from the declaration into _declaration.pyi.
from ._declaration import *
from ._declaration import _FieldType

class Error(Exception):
    parameter: str
    def __init__(self, message: str, parameter: str = ...) -> None: ...

class OutOfRangeError(Error, ValueError, IndexError): ...
class NegativeLengthError(Error, ValueError): ...
class ArgumentTypeError(Error, TypeError): ...
class MissingArgumentError(ArgumentTypeError): ...
class ShapeError(ArgumentTypeError, ValueError): ...
class OutOfMemoryError(Error, MemoryError): ...
class PoolFullWarning(UserWarning): ...

class FieldDeclaration(typing.NamedTuple):
    name: str
    python: str
    type: str
    extent: int
    extent_name: str
    transfer: str
    stored: str
    summary: str
    default: Any

class RecordDeclaration(typing.NamedTuple):
    name: str
    c_name: str
    python: str
    summary: str
    fields: tuple[FieldDeclaration, ...]

declared_records: tuple[RecordDeclaration, ...]
published_constants: tuple[tuple[str, int, str], ...]

# Records: the fields as a Get gives them; where an Update reads an array,
# it takes anything numpy can convert (ArrayLike). Every record is a
# dataclass (dataclasses.fields, asdict, replace) constructed by keyword.
_RecordT = typing.TypeVar("_RecordT")

def equal_as_stored(written: _RecordT, read: _RecordT) -> bool:
    """Whether two records are the same as the image stores them."""

def differences_as_stored(written: _RecordT, read: _RecordT) -> list[str]:
    """The fields in which two records differ as the image stores them."""

# The trajectory operations need the combined image up to its cam block.
V113_TRAJ_SIZE: int
V113_SIZE: int

def detect_kind(buffer: Buffer) -> ImageKind | None:
    """The kind of image that a buffer of exactly this length holds, or None."""

class Field(typing.NamedTuple):
    offset: int
    size: int
    type: _FieldType
    interpreted: bool

def find_field(kind: ImageKind | str, name: str) -> Field:
    """The field that `name` names in the layout of `kind`, from the library's field catalogue."""

# The operations, written from the library's list of them.
from ._operations import *

# Checking a configuration.

class CheckSeverity(str, enum.Enum):
    ERROR = "error"
    WARNING = "warning"

@dataclasses.dataclass(frozen=True, slots=True)
class CheckFinding:
    """A rule that an image breaks; entry and id are None where the finding has none."""
    rule: str
    severity: CheckSeverity
    image: ImageKind
    field: str
    entry: int | None
    id: int | None
    message: str
    related: tuple[int, ...] = ()

@dataclasses.dataclass(frozen=True, slots=True)
class SkippedCheck:
    rule: str
    image: ImageKind
    reason: str

@dataclasses.dataclass(frozen=True, slots=True)
class CheckResult:
    findings: tuple[CheckFinding, ...]
    skipped: tuple[SkippedCheck, ...]

class CheckRule(typing.NamedTuple):
    id: str
    severity: CheckSeverity
    summary: str

def check_configuration(user: Buffer | None = None, factory: Buffer | None = None,
                        trajectory: Buffer | None = None, cam: Buffer | None = None,
                        v113: Buffer | None = None) -> CheckResult:
    """Check the images given against every rule, reading each in place and writing none."""

def check_rules() -> tuple[CheckRule, ...]:
    """Every rule, in the order in which findings are given."""

# Files, tables and DataFrames.

AXIS_NAMES: tuple[str, ...]

_Entry = typing.TypeVar("_Entry", covariant=True)

class Entries(collections.abc.Sequence[_Entry]):
    """The records of one table of an image."""
    def __len__(self) -> int: ...
    @typing.overload
    def __getitem__(self, index: int) -> _Entry: ...
    @typing.overload
    def __getitem__(self, index: slice) -> list[_Entry]: ...
    def __iter__(self) -> collections.abc.Iterator[_Entry]: ...

class Image:
    """One image in memory of its own (read from its file) or in a caller's buffer; see open."""
    kind: ImageKind
    path: pathlib.Path | None
    writable: bool
    @property
    def buffer(self) -> memoryview: ...
    @property
    def trajectories(self) -> Entries[ZelkTrajectoryData]: ...
    @property
    def cams(self) -> Entries[ZelkCamData]: ...
    @property
    def entries(self) -> Entries[ZelkTrajectoryData] | Entries[ZelkCamData]: ...
    def __len__(self) -> int: ...
    def update_trajectories(self, records: Sequence[ZelkTrajectoryData]) -> int: ...
    def update_cams(self, records: Sequence[ZelkCamData]) -> int: ...
    def check(self, *, user: Image | Buffer | None = None, factory: Image | Buffer | None = None,
              trajectory: Image | Buffer | None = None, cam: Image | Buffer | None = None,
              v113: Image | Buffer | None = None) -> CheckResult: ...
    def summary(self) -> pandas.DataFrame: ...
    def save(self, path: str | os.PathLike[str] | None = None) -> pathlib.Path: ...
    def close(self) -> None: ...
    def __enter__(self) -> Image: ...
    def __exit__(self, *exc: object) -> None: ...

def open(source: str | os.PathLike[str] | Buffer, *, writable: bool = False) -> Image:
    """An image from a file path or a buffer, its kind told by its length."""

def to_frame(trajectory: ZelkTrajectoryData) -> pandas.DataFrame:
    """The points of a trajectory as a DataFrame, one column per active axis."""

def from_frame(frame: pandas.DataFrame, **fields: Any) -> ZelkTrajectoryData:
    """A trajectory of the columns of a DataFrame named as axes (see ``to_frame``), those axes active."""

def summary(source: Image | Sequence[ZelkTrajectoryData] | Sequence[ZelkCamData]) -> pandas.DataFrame:
    """One row per entry of a table of an image, or of a sequence of records."""
