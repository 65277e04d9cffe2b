"""Images as files: zelk.open() tells an image's kind by its length, reads the
file into memory of its own, gives its tables' entries as sequences, writes
them back through the Updates, and saves the image atomically."""

from __future__ import annotations

import builtins
import itertools
import os
import stat
from collections.abc import Iterator, Sequence
from pathlib import Path
from typing import TYPE_CHECKING, Any, Union, overload

import numpy as np

from . import _zelk
from ._check import CheckResult, check_configuration
from ._types import ArgumentTypeError, ImageKind, MissingArgumentError, OutOfRangeError

if TYPE_CHECKING:
    import pandas

    from ._types import ZelkCamData, ZelkTrajectoryData  # noqa: F401

PathLike = Union[str, "os.PathLike[str]"]
Buffer = Any  # any C-contiguous buffer

_SIZES = {name: size for name, size in _zelk._kinds}
_KINDS_BY_LENGTH = {size: name for name, size in _zelk._kinds}

# Which tables each kind holds, with their Update and Get.
_TABLES = {
    "trajectory": {"trajectories": (_zelk.update_trajectory_settings, _zelk.get_trajectory_settings)},
    "cam": {"cams": (_zelk.update_cam_settings, _zelk.get_cam_settings)},
    "v113": {"trajectories": (_zelk.update_trajectory_settings_v113, _zelk.get_trajectory_settings_v113),
             "cams": (_zelk.update_cam_settings_v113, _zelk.get_cam_settings_v113)},
}


class Entries(Sequence[Any]):
    """The records of one table of an image, as ``Image.trajectories`` and ``Image.cams`` give them.

    Read by the table's Get when first needed and again after each change
    through the image: ``len``, indexing, slicing and iteration. The records
    are new and the caller's; changing one changes the image only when it is
    written back (``Image.update_*``).

    Parameters
    ----------
    image : Image
        The image whose table it is.
    table : str
        "trajectories" or "cams".

    Examples
    --------
    >>> with zelk.open(bytes(zelk.ZelkCamSize)) as image:
    ...     len(image.cams)
    0
    """

    def __init__(self, image: Image, table: str) -> None:
        self._image = image
        self._table = table
        self._records: list[Any] | None = None
        self._generation = -1

    def _read(self) -> list[Any]:
        if self._records is None or self._generation != self._image._generation:
            get = _TABLES[self._image.kind.value][self._table][1]
            self._records = get(self._image.buffer)
            self._generation = self._image._generation
        return self._records

    def __len__(self) -> int:
        return len(self._read())

    @overload
    def __getitem__(self, index: int) -> Any: ...

    @overload
    def __getitem__(self, index: slice) -> list[Any]: ...

    def __getitem__(self, index: int | slice) -> Any:
        return self._read()[index]

    def __iter__(self) -> Iterator[Any]:
        return iter(self._read())

    def __repr__(self) -> str:
        return f"<{len(self)} {self._table} of {self._image!r}>"


class Image:
    """One image in memory of its own (read from its file) or in a caller's buffer, as ``zelk.open`` gives it.

    Parameters
    ----------
    buffer : Buffer
        The image's bytes, used in place.
    kind : ImageKind
        What it holds.
    path : pathlib.Path or None
        The file it was read from, if any.
    writable : bool
        Whether the operations may change it.

    Examples
    --------
    >>> with zelk.open(bytearray(zelk.ZelkTrajSize), writable=True) as image:
    ...     image.update_trajectories([zelk.ZelkTrajectoryData(traj_id=5)])
    ...     [t.traj_id for t in image.trajectories]
    1
    [5]
    """

    def __init__(self, buffer: Buffer, kind: ImageKind, path: Path | None, writable: bool) -> None:
        self.kind = kind
        self.path = path
        self.writable = writable
        self._view = memoryview(buffer)
        self._generation = 0

    @property
    def buffer(self) -> memoryview:
        """The image's bytes, in place (read-only unless opened for writing),
        for the operations: ``zelk.get_system_settings(image.buffer)``."""
        return self._view

    def __len__(self) -> int:
        return self._view.nbytes

    def __repr__(self) -> str:
        where = f" {str(self.path)!r}" if self.path is not None else ""
        mode = "writable" if self.writable else "read-only"
        return f"<zelk.Image {self.kind.value}{where}, {mode}>"

    def _tables(self) -> dict[str, Any]:
        return _TABLES.get(self.kind.value, {})

    def _entries(self, table: str) -> Entries:
        if table not in self._tables():
            raise AttributeError(f"a {self.kind.value} image holds no {table}")
        return Entries(self, table)

    @property
    def trajectories(self) -> Entries:
        """The trajectories of a trajectory table or v1.13 image."""
        return self._entries("trajectories")

    @property
    def cams(self) -> Entries:
        """The cams of a cam table or v1.13 image."""
        return self._entries("cams")

    @property
    def entries(self) -> Entries:
        """The records of the image's one table: trajectories or cams."""
        tables = list(self._tables())
        if len(tables) != 1:
            raise AttributeError(f"a {self.kind.value} image holds " +
                                 (" and ".join(tables) if tables else "no table") + "; name one")
        return Entries(self, tables[0])

    def _update(self, table: str, records: Sequence[Any]) -> int:
        operation = f"update_{table}"
        if table not in self._tables():
            raise ArgumentTypeError(f"{operation}: a {self.kind.value} image holds no {table}", "VornUserConfig")
        if not self.writable:
            raise ArgumentTypeError(f"{operation}: the image is read-only; open it with writable=True",
                                    "VornUserConfig")
        if records is None:
            raise MissingArgumentError(f"{operation}: records is absent (None)", "records")
        if isinstance(records, (str, bytes, bytearray, memoryview)):
            raise ArgumentTypeError(f"{operation}: records is {type(records).__name__}, not a sequence of records",
                                    "records")
        try:
            iterator = iter(records)
        except TypeError:
            raise ArgumentTypeError(f"{operation}: records is {type(records).__name__}, not a sequence of records",
                                    "records") from None
        # The records once, into a list of our own, and no more than one past
        # what a table holds: the Update refuses that count, and an endless
        # iterator is not an endless call.
        taken = list(itertools.islice(iterator, _zelk.MAXTRAJNUM + 1))
        update = self._tables()[table][0]
        try:
            return int(update(self._view, len(taken), taken))
        finally:
            self._generation += 1

    def update_trajectories(self, records: Sequence[ZelkTrajectoryData]) -> int:
        """Rebuild the trajectory table from records, through ``update_trajectory_settings``.

        Parameters
        ----------
        records : sequence of ZelkTrajectoryData
            At most ``MAXTRAJNUM`` trajectories.

        Returns
        -------
        int
            The count stored: fewer, with a ``PoolFullWarning``, when the pool fills up.

        Raises
        ------
        ArgumentTypeError
            The image is read-only or holds no trajectories, or `records` is no
            sequence of records.
        MissingArgumentError
            `records` is None.
        OutOfRangeError
            More records than ``MAXTRAJNUM``, or a value outside its type.

        Examples
        --------
        >>> with zelk.open(bytearray(zelk.V113_SIZE), writable=True) as image:
        ...     image.update_trajectories([zelk.ZelkTrajectoryData(traj_id=1)] * 2)
        2
        """
        return self._update("trajectories", records)

    def update_cams(self, records: Sequence[ZelkCamData]) -> int:
        """Rebuild the cam table from records, through ``update_cam_settings``.

        Parameters
        ----------
        records : sequence of ZelkCamData
            At most ``MAXTRAJNUM`` cams.

        Returns
        -------
        int
            The count stored: fewer, with a ``PoolFullWarning``, when the pool fills up.

        Raises
        ------
        ArgumentTypeError
            The image is read-only or holds no cams, or `records` is no
            sequence of records.
        MissingArgumentError
            `records` is None.
        OutOfRangeError
            More records than ``MAXTRAJNUM``, or a value outside its type.

        Examples
        --------
        >>> with zelk.open(bytearray(zelk.ZelkCamSize), writable=True) as image:
        ...     image.update_cams([zelk.ZelkCamData(cam_id=1, cam_points=[0.5])])
        1
        """
        return self._update("cams", records)

    def check(self, *, user: Image | Buffer | None = None, factory: Image | Buffer | None = None,
              trajectory: Image | Buffer | None = None, cam: Image | Buffer | None = None,
              v113: Image | Buffer | None = None) -> CheckResult:
        """Check this image, as its kind, with the other images of its machine (``check_configuration``).

        ``user.check(factory=f)``; ``table.check(user=u)`` for the speed rules.

        Parameters
        ----------
        user : Image or Buffer, optional
            The user configuration image.
        factory : Image or Buffer, optional
            The factory configuration image.
        trajectory : Image or Buffer, optional
            The trajectory table image.
        cam : Image or Buffer, optional
            The cam table image.
        v113 : Image or Buffer, optional
            The v1.13 combined image.

        Returns
        -------
        CheckResult
            The findings and the rules that could not run.

        Raises
        ------
        ArgumentTypeError
            The keyword of this image's own kind is given, or what is given is no buffer.
        OutOfRangeError
            An image of another length than its kind's.

        Examples
        --------
        >>> with zelk.open(bytes(zelk.ZelkUCSize)) as image:
        ...     [f.rule for f in image.check().findings]
        ['not-finalized']
        """
        images = {"user": user, "factory": factory, "trajectory": trajectory, "cam": cam, "v113": v113}
        if images[self.kind.value] is not None:
            raise ArgumentTypeError(f"check: this image is the {self.kind.value} image; {self.kind.value}= gives "
                                    "another", self.kind.value)
        images[self.kind.value] = self
        return check_configuration(**{name: image.buffer if isinstance(image, Image) else image
                                      for name, image in images.items()})

    def summary(self) -> pandas.DataFrame:
        """One row per entry of each table, as ``zelk.summary`` gives it.

        Returns
        -------
        pandas.DataFrame
            The table, id, description, points, interval, duration, axes and
            blocks of each entry.

        Examples
        --------
        >>> with zelk.open(bytes(zelk.ZelkCamSize)) as image:
        ...     len(image.summary())
        0
        """
        from ._frames import summary

        return summary(self)

    def save(self, path: PathLike | None = None) -> Path:
        """Write the image to a file, as the zelk tool writes its outputs.

        By default the file is the one the image was opened from.

        A regular file, or a path where nothing is yet, is replaced
        atomically: the bytes go to a hidden temporary file beside it
        (``.NAME.zelk-XXXXXX``), which takes the old file's permissions, is
        flushed to the disk and renamed over it. A failure leaves the target
        as it was and no temporary file behind. A symlink's target is
        replaced, so the link stays a link; a character device or a FIFO is
        written through (``/dev/null`` stays the device it is); a directory,
        a block device or a socket is refused. Failures are ``OSError``
        exceptions (``IsADirectoryError`` for a directory).

        Signals: the library installs no signal handlers, since the
        application owns its signals. A signal that Python turns into an
        exception (SIGINT as KeyboardInterrupt) stops a save in the main
        thread that waits (a FIFO that no one reads) or has not renamed yet:
        the target stays as it was, the temporary file goes, and the exception
        is raised. A signal whose action ends the process (SIGTERM by
        default, SIGKILL) lets no code of the process run: the target is
        still the old file or the new one, never a mixture, but the temporary
        file stays. Each temporary file is locked while its save runs, so the
        next save of the same target knows the ones that no running save
        holds and removes them. An application that wants SIGTERM to unwind
        gives it a handler that raises (``signal.signal``), and save() stops
        on it as on KeyboardInterrupt.

        Parameters
        ----------
        path : str or os.PathLike, optional
            Where to write; by default the file the image was opened from.

        Returns
        -------
        pathlib.Path
            The path written.

        Raises
        ------
        ArgumentTypeError
            `path` is no path.
        MissingArgumentError
            No `path`, and the image was opened from no file.
        OSError
            The file could not be written (``IsADirectoryError`` for a directory).

        Examples
        --------
        >>> import pathlib, tempfile
        >>> with tempfile.TemporaryDirectory() as directory, zelk.open(bytes(zelk.ZelkCamSize)) as image:
        ...     image.save(pathlib.Path(directory) / "cams.img").stat().st_size == zelk.ZelkCamSize
        True
        """
        if path is not None and not isinstance(path, (str, os.PathLike)):
            raise ArgumentTypeError(f"save: path is a {type(path).__name__}, not a path (str or os.PathLike)",
                                    "path")
        target = Path(path) if path is not None else self.path
        if target is None:
            raise MissingArgumentError("save: path is absent (None) and the image has no file", "path")
        _zelk._write_file(os.fsencode(target), self._view)
        return target

    def close(self) -> None:
        """Release the image's view of its memory; the image is unusable afterwards.

        ``with zelk.open(...) as image:`` closes it at the end of the block.

        Examples
        --------
        >>> image = zelk.open(bytes(zelk.ZelkCamSize))
        >>> image.close()
        >>> image.buffer.nbytes
        Traceback (most recent call last):
        ValueError: operation forbidden on released memoryview object
        """
        self._view.release()

    def __enter__(self) -> Image:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


def open(source: str | os.PathLike[str] | Buffer, *, writable: bool = False) -> Image:  # noqa: A001
    """An image from a file path or a buffer, its kind told by its length.

    A path: the file is read whole into memory of the image's own (no image
    reaches 9 MB), so that another process that truncates or writes the file
    afterwards changes nothing of the image. Only a regular file of an image's
    length is read: a directory, a FIFO or a device is an ArgumentTypeError,
    and a file of another length an OutOfRangeError, before anything is read.
    Read-only by default; with ``writable=True`` the image can be changed in
    memory and the file itself changes only through ``save()``.
    A buffer (bytes, bytearray, memoryview, numpy array, mmap) is used in
    place; ``writable=True`` needs a writable one, whose changes are the
    caller's at once. Use it in a ``with`` block, which closes it.

    Parameters
    ----------
    source : str, os.PathLike or Buffer
        An image file's path, or an image's bytes.
    writable : bool, default False
        Whether the image may be changed (in memory, for a file).

    Returns
    -------
    Image
        The image, its kind told by its length.

    Raises
    ------
    MissingArgumentError
        `source` is None.
    ArgumentTypeError
        `source` is no path or buffer, a path that is no regular file, or a
        read-only buffer with ``writable=True``.
    OutOfRangeError
        A length that is no image's.
    OSError
        The file could not be read.

    Examples
    --------
    >>> with zelk.open(bytes(zelk.ZelkTrajSize)) as image:
    ...     image.kind, len(image.trajectories)
    (<ImageKind.TRAJECTORY: 'trajectory'>, 0)
    """
    if source is None:
        raise MissingArgumentError("open: source is absent (None)", "source")
    if not isinstance(writable, (bool, np.bool_)):
        raise ArgumentTypeError(f"open: writable is {type(writable).__name__}, not a bool", "writable")
    if isinstance(source, (str, os.PathLike)):
        return _open_file(_path_of(source), bool(writable))
    view = buffer_view("open", "source", source)
    if writable and view.readonly:
        raise ArgumentTypeError(f"open: source is a read-only {type(source).__name__}; writable=True needs a "
                                "writable buffer", "source")
    if not view.c_contiguous:
        raise ArgumentTypeError(f"open: source is a {type(source).__name__} buffer that is not C-contiguous",
                                "source")
    view = view.cast("B") if view.format != "B" or view.ndim != 1 else view
    return Image(view if writable else view.toreadonly(), _kind_of(view.nbytes, "source"), None, bool(writable))


def buffer_view(operation: str, parameter: str, value: Any) -> memoryview:
    """A memoryview of a buffer argument; what is not a buffer, or a released
    memoryview, is an ArgumentTypeError that names the parameter."""
    if value is None:
        raise MissingArgumentError(f"{operation}: {parameter} is absent (None)", parameter)
    try:
        return memoryview(value)
    except TypeError:
        raise ArgumentTypeError(f"{operation}: {parameter} is {type(value).__name__}, not a buffer (bytes, "
                                "bytearray, memoryview, numpy array, mmap)", parameter) from None
    except ValueError:
        if isinstance(value, memoryview):
            raise ArgumentTypeError(f"{operation}: {parameter} is a released memoryview", parameter) from None
        raise


def _path_of(source: PathLike) -> Path:
    try:
        path = Path(source)
    except TypeError:  # an os.PathLike whose path is bytes
        raise ArgumentTypeError(f"open: source is a {type(source).__name__} whose path is not a str",
                                "source") from None
    if "\0" in str(path):
        raise OutOfRangeError(f"open: source {str(path)!r} holds a NUL character, which no path holds", "source")
    return path


_FILE_TYPES = ((stat.S_ISDIR, "directory"), (stat.S_ISFIFO, "FIFO"), (stat.S_ISCHR, "character device"),
               (stat.S_ISBLK, "block device"), (stat.S_ISSOCK, "socket"))


def _require_regular_file(path: Path, status: os.stat_result) -> None:
    if stat.S_ISREG(status.st_mode):
        return
    what = next((name for test, name in _FILE_TYPES if test(status.st_mode)), "special file")
    raise ArgumentTypeError(f"open: {path} is a {what}, not a regular file", "source")


def _open_file(path: Path, writable: bool) -> Image:
    # Read, not mapped: a mapping would give SIGBUS on the next read after
    # another process truncated the file, and show that process's writes. A
    # path that is no regular file is refused by its stat before it is opened
    # (opening a FIFO waits for a writer, a device may act on being opened);
    # the open does not wait either, should the path be swapped meanwhile, and
    # what was opened is looked at again. The length is checked before the
    # first byte is read, so that neither a sparse terabyte nor an endless
    # device is read, and at most one byte more than it is read.
    _require_regular_file(path, os.stat(path))
    flags = os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_CLOEXEC", 0) | getattr(os, "O_NOCTTY", 0)
    with builtins.open(os.open(path, flags), "rb", buffering=0) as file:
        status = os.fstat(file.fileno())
        _require_regular_file(path, status)
        size = status.st_size
        kind = _kind_of(size, str(path))
        data = bytearray(size)
        with memoryview(data) as view:
            done = 0
            while done < size:
                got = file.readinto(view[done:])
                if not got:
                    break
                done += got
        if done != size or file.read(1):
            raise OutOfRangeError(f"open: {path} changed length while it was read: {size} bytes when opened, "
                                  f"{'fewer' if done != size else 'more'} then", "source")
    return Image(data if writable else memoryview(data).toreadonly(), kind, path, writable)


def _kind_of(size: int, what: str) -> ImageKind:
    name = _KINDS_BY_LENGTH.get(size)
    if name is None:
        known = ", ".join(f"{size} {name}" for name, size in _SIZES.items())
        raise OutOfRangeError(f"open: {what} holds {size} bytes, the length of no image ({known})", "source")
    return ImageKind(name)
