"""python -m zelk: the read-only commands on files, as a shell user runs them."""

import json
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import zelk


def run(*args: str, cwd: Path) -> subprocess.CompletedProcess[str]:
    # -X dev -W error: a file left open is a ResourceWarning, and an error.
    return subprocess.run([sys.executable, "-X", "dev", "-W", "error", "-m", "zelk", *args], cwd=cwd,
                          capture_output=True, text=True, timeout=60)


@pytest.fixture
def images(tmp_path: Path) -> Path:
    user = bytearray(zelk.ZelkUCSize)
    zelk.update_system_settings(user, zelk.ZelkSysConfig(operation_mode=1, eip_address=[192, 168, 1, 20]))
    (tmp_path / "user.bin").write_bytes(user)  # never finalized: the check finds an error
    table = bytearray(zelk.ZelkTrajSize)
    circle = zelk.ZelkTrajectoryData(traj_id=7, time_interval_secs=0.01, description=b"circle",
                                     active_axis=[True, True] + [False] * 5, traj_points=np.zeros((1500, 7)))
    zelk.update_trajectory_settings(table, 1, [circle])
    (tmp_path / "trajectory.bin").write_bytes(table)
    (tmp_path / "odd.bin").write_bytes(b"not an image")
    return tmp_path


def test_help_names_every_command(images: Path) -> None:
    done = run("--help", cwd=images)
    assert done.returncode == 0
    for command in ("info", "check", "dump"):
        assert command in done.stdout
    assert "the least severity that fails" in run("check", "--help", cwd=images).stdout


def test_info_tells_each_kind(images: Path) -> None:
    done = run("info", "user.bin", "trajectory.bin", cwd=images)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["user.bin: user image, 244016 bytes; tiles 0, operation_mode 1",
                                        "trajectory.bin: trajectory image, 7357960 bytes; trajectories 1"]
    facts = [json.loads(line) for line in run("info", "--json", "trajectory.bin", cwd=images).stdout.splitlines()]
    assert facts == [{"file": "trajectory.bin", "kind": "trajectory", "bytes": zelk.ZelkTrajSize, "trajectories": 1}]


def test_check_fails_on_an_error_and_says_where(images: Path) -> None:
    done = run("check", "user.bin", "trajectory.bin", cwd=images)
    assert done.returncode == 1
    assert "user.bin: error: not-finalized: " in done.stdout
    report = json.loads(run("check", "--json", "user.bin", cwd=images).stdout)
    assert {f["rule"] for f in report["findings"]} >= {"not-finalized"}
    assert all(f["file"] == "user.bin" for f in report["findings"])


def test_dump_gives_json_of_the_records(images: Path) -> None:
    user = json.loads(run("dump", "user.bin", cwd=images).stdout)
    assert user["sysSettings"]["eip_address"] == [192, 168, 1, 20]
    table = json.loads(run("dump", "trajectory.bin", cwd=images).stdout)
    assert table["entries"] == [{"table": "trajectories", "id": 7, "description": "circle", "points": 1500,
                                 "interval": pytest.approx(0.01), "duration": pytest.approx(14.99), "axes": "X Y",
                                 "blocks": 4}]


@pytest.mark.parametrize("args, said", [
    (("info", "missing.bin"), "No such file"),
    (("info", "odd.bin"), "12 bytes"),
    (("check", "user.bin", "user.bin"), "two user images"),
])
def test_an_image_that_cannot_be_read_is_status_2(images: Path, args: tuple[str, ...], said: str) -> None:
    done = run(*args, cwd=images)
    assert done.returncode == 2
    assert done.stderr.startswith(f"python -m zelk {args[0]}: ") and said in done.stderr, done.stderr
