"""zelk.open reads a file whole into memory of the image's own: another
process that truncates or rewrites the file afterwards reaches nothing of the
image, and only a regular file of an image's length is read at all. Each case
runs in a child interpreter, so that a SIGBUS or a hang fails the test instead
of ending the run."""

import os
import sys

import numpy as np
import pytest

import zelk
from test_hostile_input import run_child


def trajectory(traj_id, n, axes=(0, 1)):
    points = np.arange(n * 7, dtype=np.float64).reshape(n, 7) * 0.5
    return zelk.ZelkTrajectoryData(traj_id=traj_id, time_interval_secs=0.01, description=b"t%d" % traj_id,
                                   active_axis=[a in axes for a in range(7)], traj_points=points)


def table_bytes(*records):
    image = bytearray(zelk.ZelkTrajSize)
    zelk.update_trajectory_settings(image, len(records), list(records))
    return bytes(image)


# What another process does to the file (argv[1]) after zelk.open has
# returned; argv[2] holds another table.
OTHER_PROCESS = {
    "truncates it": "import os, sys; os.truncate(sys.argv[1], 0)",
    "truncates it to a page": "import os, sys; os.truncate(sys.argv[1], 4096)",
    "rewrites it in place": "import sys; data = open(sys.argv[2], 'rb').read(); f = open(sys.argv[1], 'r+b'); "
                            "f.write(data); f.close()",
}


@pytest.mark.parametrize("writable", [False, True], ids=["read-only", "writable"])
@pytest.mark.parametrize("change", OTHER_PROCESS.values(), ids=OTHER_PROCESS.keys())
def test_another_process_changing_the_file_reaches_nothing_of_the_image(tmp_path, change, writable):
    original = table_bytes(trajectory(1, 10), trajectory(2, 2000, (0, 3, 4, 6)))
    path, other = tmp_path / "traj.bin", tmp_path / "other.bin"
    path.write_bytes(original)
    other.write_bytes(table_bytes(trajectory(7, 3000, tuple(range(7)))))
    lines = run_child(f"""
        import subprocess, sys
        path = {str(path)!r}
        original = open(path, "rb").read()
        image = zelk.open(path, writable={writable})
        subprocess.run([sys.executable, "-c", {change!r}, path, {str(other)!r}], check=True)
        # The entries, the Gets and the check all read the image as it was read.
        print([t.traj_id for t in image.entries], image.trajectories[1].traj_points[1999].tolist())
        print([t.traj_id for t in zelk.get_trajectory_settings(image.buffer)])
        print(image.check() == zelk.check_configuration(trajectory=original), bytes(image.buffer) == original)
        if image.writable:
            image.save()  # back to the file it came from, as it was read
            print(open(path, "rb").read() == original)
    """).splitlines()
    points = trajectory(2, 2000).traj_points[1999].astype(np.float32).astype(np.float64)
    points[[1, 2, 5]] = 0.0  # the inactive axes
    assert lines == [f"[1, 2] {points.tolist()}", "[1, 2]", "True True"] + (["True"] if writable else [])


# Paths that must be refused before they are read: the child's address space
# leaves 64 MiB, so a terabyte read whole would fail it, and a FIFO that is
# opened for reading waits for a writer that never comes (run_child's timeout).
def make_sparse(path):
    with open(path, "wb"):
        pass
    os.truncate(path, 2**40)
    return path


def make_fifo(path):
    os.mkfifo(path)
    return path


def make_directory(path):
    path.mkdir()
    return path


def link_to_zero(path):
    path.symlink_to("/dev/zero")
    return path


REFUSED_UNREAD = {
    "a sparse terabyte": (make_sparse, "OutOfRangeError: open: {path} holds 1099511627776 bytes, the length of no "
                                       "image (244016 user, "),
    "a FIFO": (make_fifo, "ArgumentTypeError: open: {path} is a FIFO, not a regular file"),
    "a directory": (make_directory, "ArgumentTypeError: open: {path} is a directory, not a regular file"),
    "a link to /dev/zero": (link_to_zero, "ArgumentTypeError: open: {path} is a character device, not a regular "
                                          "file"),
    "/dev/zero": (lambda path: "/dev/zero", "ArgumentTypeError: open: /dev/zero is a character device, not a "
                                           "regular file"),
}


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="caps the address space through /proc and RLIMIT_AS")
@pytest.mark.parametrize("make, expected", REFUSED_UNREAD.values(), ids=REFUSED_UNREAD.keys())
@pytest.mark.parametrize("writable", [False, True], ids=["read-only", "writable"])
def test_only_a_regular_file_of_an_images_length_is_read(tmp_path, make, expected, writable):
    path = make(tmp_path / "image.bin")
    shown = run_child(f"""
        try:
            zelk.open({str(path)!r}, writable={writable})
        except zelk.Error as error:
            print(f"{{type(error).__name__}}: {{error}} [{{error.parameter}}]")
    """, memory_headroom=64 * 2**20, timeout=30)
    assert shown.startswith(expected.format(path=path)) and shown.endswith("[source]")
