"""Image.save(): the writer that the zelk tool uses, for each kind of path,
on failures and under signals."""

import errno
import os
import resource
import shutil
import signal
import socket
import stat
import subprocess
import sys
import threading

import pytest

import zelk

TEMPORARY = ".out.bin.zelk-"


@pytest.fixture
def image():
    buffer = bytearray(zelk.ZelkUCSize)
    buffer[12:16] = (3).to_bytes(4, "little")  # glidon_count: bytes that differ from a fresh image
    return zelk.open(buffer, writable=True)


def hidden(directory):
    return sorted(name for name in os.listdir(directory) if name.startswith("."))


def test_a_regular_file_is_replaced_keeping_its_permissions(image, tmp_path):
    target = tmp_path / "out.bin"
    target.write_bytes(b"old")
    target.chmod(0o640)
    os.link(target, tmp_path / "other-name")
    assert image.save(target) == target
    assert target.read_bytes() == bytes(image.buffer) and stat.S_IMODE(target.stat().st_mode) == 0o640
    assert (tmp_path / "other-name").read_bytes() == b"old"  # replaced, not overwritten
    assert hidden(tmp_path) == []


def test_a_symlink_stays_a_link_and_its_target_is_written(image, tmp_path):
    (tmp_path / "sub").mkdir()
    (tmp_path / "sub" / "target.bin").write_bytes(b"old")
    (tmp_path / "link").symlink_to("sub/target.bin")
    (tmp_path / "dangling").symlink_to("sub/new.bin")
    image.save(tmp_path / "link")
    image.save(str(tmp_path / "dangling"))
    assert os.readlink(tmp_path / "link") == "sub/target.bin"
    assert os.readlink(tmp_path / "dangling") == "sub/new.bin"
    assert (tmp_path / "sub" / "target.bin").read_bytes() == bytes(image.buffer)
    assert (tmp_path / "sub" / "new.bin").read_bytes() == bytes(image.buffer)
    assert hidden(tmp_path) == [] and hidden(tmp_path / "sub") == []


def test_a_fifo_is_written_through_to_its_reader(image, tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(fifo.read_bytes()))
    reader.start()
    image.save(fifo)
    reader.join()
    assert got == [bytes(image.buffer)] and stat.S_ISFIFO(os.lstat(fifo).st_mode)


def test_dev_null_is_written_through_and_stays_a_character_device(image):
    assert stat.S_ISCHR(os.stat("/dev/null").st_mode)
    image.save("/dev/null")
    assert stat.S_ISCHR(os.stat("/dev/null").st_mode)


def test_a_directory_or_a_socket_is_refused_untouched(image, tmp_path):
    (tmp_path / "directory").mkdir()
    with socket.socket(socket.AF_UNIX) as sock:
        sock.bind(str(tmp_path / "socket"))
    with pytest.raises(IsADirectoryError, match=r"'.*directory': is a directory, not a file"):
        image.save(tmp_path / "directory")
    with pytest.raises(OSError, match=r"'.*socket': is a socket; zelk writes regular files") as refused:
        image.save(tmp_path / "socket")
    assert refused.value.errno == errno.EINVAL
    assert sorted(os.listdir(tmp_path)) == ["directory", "socket"]
    assert os.listdir(tmp_path / "directory") == []


def test_a_path_that_names_no_file_is_refused(image, tmp_path):
    with pytest.raises(OSError, match=r"out\\0\.bin': a path holds no NUL character") as refused:
        image.save(str(tmp_path / "out") + "\0.bin")  # cut at the NUL, it would name "out"
    assert refused.value.errno == errno.EINVAL
    with pytest.raises(zelk.ArgumentTypeError, match=r"save: path is a int, not a path") as wrong:
        image.save(3)
    assert wrong.value.parameter == "path" and os.listdir(tmp_path) == []


def test_a_failing_save_leaves_the_target_and_no_temporary_file(image, tmp_path):
    target = tmp_path / "out.bin"
    target.write_bytes(b"old")
    with pytest.raises(FileNotFoundError, match=r"missing/out\.bin': cannot write: No such file"):
        image.save(tmp_path / "missing" / "out.bin")
    # Beyond the file size limit (Python ignores SIGXFSZ, so the write fails).
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    resource.setrlimit(resource.RLIMIT_FSIZE, (1000, hard))
    try:
        with pytest.raises(OSError, match="out.bin': cannot write: File too large") as too_large:
            image.save(target)
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
    assert too_large.value.errno == errno.EFBIG
    assert target.read_bytes() == b"old" and os.listdir(tmp_path) == ["out.bin"]


def test_keyboard_interrupt_stops_a_save_that_waits(image, tmp_path):
    """SIGINT while a FIFO waits for a reader: the save stops with
    KeyboardInterrupt and the FIFO is as it was."""
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    main = threading.get_ident()
    done = threading.Event()

    def interrupt():
        for _ in range(100):  # until the save has stopped, at most 10 s
            if done.wait(0.1):
                return
            signal.pthread_kill(main, signal.SIGINT)

    interrupter = threading.Thread(target=interrupt)
    interrupter.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            image.save(fifo)
    finally:
        done.set()
        interrupter.join()
    assert os.listdir(tmp_path) == ["fifo"] and stat.S_ISFIFO(os.lstat(fifo).st_mode)


# A save in another interpreter, with strace delivering a signal as it enters
# the system call that syncs the temporary file, the step before the rename.
SAVE = """
import signal, sys, zelk

def stop(number, frame):
    raise SystemExit("stopped")

if sys.argv[2] == "handled":
    signal.signal(signal.SIGTERM, stop)
image = zelk.open(bytearray(zelk.ZelkUCSize), writable=True)
try:
    image.save(sys.argv[1])
except BaseException as e:
    print(type(e).__name__)
"""


def save_with_signal(target, name, handled=False):
    return subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                           f"inject=fsync:signal={name}:when=1", sys.executable, "-c", SAVE, str(target),
                           "handled" if handled else "default"],
                          capture_output=True, text=True, timeout=60, env=os.environ)


needs_strace = pytest.mark.skipif(shutil.which("strace") is None or
                                  subprocess.run(["strace", "-o", "/dev/null", "true"]).returncode != 0,
                                  reason="needs strace, able to trace (scripts/install-deps.sh installs it)")


@needs_strace
@pytest.mark.parametrize("name, handled, raised", [("INT", False, "KeyboardInterrupt"),
                                                   ("TERM", True, "SystemExit")])
def test_a_signal_raised_before_the_rename_leaves_the_target_and_no_temporary_file(tmp_path, name, handled,
                                                                                   raised):
    target = tmp_path / "out.bin"
    target.write_bytes(b"old")
    run = save_with_signal(target, name, handled)
    assert run.returncode == 0 and run.stdout.strip() == raised, run.stderr
    assert target.read_bytes() == b"old" and os.listdir(tmp_path) == ["out.bin"]


@needs_strace
def test_sigterm_leaves_the_target_and_the_next_save_removes_the_temporary_file(image, tmp_path):
    """SIGTERM's default action ends the process at once, and a library
    installs no handler for it: the target is intact, the locked temporary
    file stays, and the next save of the target removes it, as no save holds
    it any more."""
    target = tmp_path / "out.bin"
    target.write_bytes(b"old")
    (tmp_path / ".out.bin.mine").write_bytes(b"the user's own hidden file")
    run = save_with_signal(target, "TERM")
    assert run.returncode == -signal.SIGTERM or run.returncode == 128 + signal.SIGTERM, run.stderr
    assert target.read_bytes() == b"old"
    left = [name for name in hidden(tmp_path) if name.startswith(TEMPORARY)]
    assert len(left) == 1 and len(left[0]) == len(TEMPORARY) + 6
    image.save(target)
    assert target.read_bytes() == bytes(image.buffer)
    assert hidden(tmp_path) == [".out.bin.mine"]
