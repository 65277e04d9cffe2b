"""The zelk module against the strong numpy peer, and against the C++ benchmark,
on the motion-table cases of the C++ benchmark.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python/zelk_vs_numpy.py \\
        --cpp build/default/bench/zelk_bench

Each case runs the module and the peer on the same records and images, after
checking that both write the same bytes and read back the same records. The
two are timed interleaved in one process: each round times a batch of calls of
the module, then a batch of the peer, so that both see the same machine; the
table gives the medians over the rounds, per call. With --cpp, the C++
benchmark's median of the same case (BM_Traj_FullPool_Update, ...) is run
after and shown beside them.
"""

from __future__ import annotations

import argparse
import ctypes
import ctypes.util
import json
import platform
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))

import numpy_peer  # noqa: E402
import zelk  # noqa: E402

BLOCK = zelk.MAXTRAJLEN


def sample(trajectory: int, points: int, axes: int = 7) -> np.ndarray:
    """Values that float32 cannot hold exactly, so that every conversion rounds
    (the C++ benchmark's values)."""
    p = np.arange(points, dtype=np.float64)[:, None]
    a = np.arange(axes, dtype=np.float64)[None, :]
    return 0.001 * p + 0.1 * a + trajectory


def trajectories(shapes) -> list:
    records = []
    for count, points, axes in shapes:
        for _ in range(count):
            index = len(records)
            records.append(zelk.ZelkTrajectoryData(
                traj_id=index + 1, time_interval_secs=0.001, description=b"t" * 40,
                active_axis=[a < axes for a in range(7)], traj_points=sample(index, points)))
    return records


def cams(count: int, values: int) -> list:
    return [zelk.ZelkCamData(cam_id=i + 1, pos_interval_m=0.001, accel_factor=3.0, vel_factor=2.0,
                             description=b"c" * 40, cam_points=sample(i, values, 1)[:, 0].copy())
            for i in range(count)]


def keep_freed_memory() -> bool:
    """As the C++ benchmark does: freed results stay in the heap for the next
    call instead of going back to the system (glibc would map and unmap each
    large one, and every call would fault its pages in again)."""
    name = ctypes.util.find_library("c")
    if not name or platform.system() != "Linux":
        return False
    libc = ctypes.CDLL(name)
    m_trim_threshold, m_mmap_threshold = -1, -3
    return bool(libc.mallopt(m_mmap_threshold, 32 << 20)) and bool(libc.mallopt(m_trim_threshold, 1 << 30))


def check_same(update_module, update_peer, get_module, get_peer, size: int) -> None:
    ours, theirs = bytearray(size), bytearray(size)
    update_module(ours)
    update_peer(theirs)
    if ours != theirs:
        raise SystemExit("the module and the peer wrote different bytes")
    if get_module(ours) != get_peer(ours):
        raise SystemExit("the module and the peer read different records")


def batch_size(call, seconds: float) -> int:
    number = 1
    while True:
        start = time.perf_counter()
        for _ in range(number):
            call()
        if time.perf_counter() - start >= seconds:
            return number
        number *= 2


def interleaved_medians(calls, rounds: int, seconds: float) -> list:
    """Per call, the median over `rounds` of a batch's time per call; each
    round runs one batch of every call in turn."""
    numbers = [batch_size(call, seconds) for call in calls]
    times: list = [[] for _ in calls]
    for _ in range(rounds):
        for call, number, kept in zip(calls, numbers, times):
            start = time.perf_counter_ns()
            for _ in range(number):
                call()
            kept.append((time.perf_counter_ns() - start) / number / 1e3)
    return [statistics.median(kept) for kept in times]


def cpp_medians(executable: str, names: list, repetitions: int) -> dict:
    """The medians from the JSON file that Google Benchmark writes beside its
    display: zelk_bench shows its console table and its ratios on stdout
    whatever --benchmark_format says."""
    pattern = "^(" + "|".join(names) + ")$"
    with tempfile.TemporaryDirectory() as directory:
        out = Path(directory) / "zelk_bench.json"
        subprocess.run(
            [executable, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
             "--benchmark_min_time=0.2", "--benchmark_enable_random_interleaving=true",
             "--benchmark_report_aggregates_only=true", f"--benchmark_out={out}",
             "--benchmark_out_format=json"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        report = json.loads(out.read_text())
    medians = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[entry["time_unit"]]
            medians[entry["run_name"]] = entry["real_time"] * scale
    return medians


def shown(microseconds: float) -> str:
    return f"{microseconds:.3g} µs" if microseconds < 100 else f"{microseconds:.0f} µs"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=15, help="interleaved rounds per case (default 15)")
    parser.add_argument("--batch", type=float, default=0.05, help="seconds per batch at least (default 0.05)")
    parser.add_argument("--cpp", help="the C++ benchmark (build/default/bench/zelk_bench), to run the same cases")
    parser.add_argument("--system-allocator", action="store_true",
                        help="leave glibc's allocator as it is (freed large results go back to the system)")
    args = parser.parse_args()
    kept = not args.system_allocator and keep_freed_memory()

    # 21 trajectories of 10 blocks and 43 of 9 blocks per axis take 1791 of the 1792 blocks.
    cases = [
        ("trajectory, 262144 points on 7 axes (full pool)", "Traj_FullPool", zelk.ZelkTrajSize,
         trajectories([(1, 262144, 7)]), zelk.update_trajectory_settings, zelk.get_trajectory_settings,
         numpy_peer.update_trajectories, numpy_peer.get_trajectories),
        ("trajectory, 100 points on 3 axes", "Traj_100Points", zelk.ZelkTrajSize,
         trajectories([(1, 100, 3)]), zelk.update_trajectory_settings, zelk.get_trajectory_settings,
         numpy_peer.update_trajectories, numpy_peer.get_trajectories),
        ("64 trajectories on 3 axes filling the pool", "Traj_64Trajectories", zelk.ZelkTrajSize,
         trajectories([(21, 10 * BLOCK, 3), (43, 9 * BLOCK, 3)]), zelk.update_trajectory_settings,
         zelk.get_trajectory_settings, numpy_peer.update_trajectories, numpy_peer.get_trajectories),
        ("cam, 262144 values (full pool)", "Cam_FullPool", zelk.ZelkCamSize, cams(1, 262144),
         zelk.update_cam_settings, zelk.get_cam_settings, numpy_peer.update_cams, numpy_peer.get_cams),
        ("64 cams of 1000 values", "Cam_64Cams", zelk.ZelkCamSize, cams(64, 1000),
         zelk.update_cam_settings, zelk.get_cam_settings, numpy_peer.update_cams, numpy_peer.get_cams),
    ]

    rows = []
    for label, name, size, records, update, get, peer_update, peer_get in cases:
        count = len(records)
        check_same(lambda b: update(b, count, records), lambda b: peer_update(b, count, records),
                   get, peer_get, size)
        image = bytearray(size)
        update(image, count, records)
        ours_update, peer_update_time, ours_get, peer_get_time = interleaved_medians(
            [lambda: update(image, count, records), lambda: peer_update(image, count, records),
             lambda: get(image), lambda: peer_get(image)], args.rounds, args.batch)
        rows.append((f"{label}: Update", f"BM_{name}_Update", ours_update, peer_update_time))
        rows.append(("the same: Get", f"BM_{name}_Get", ours_get, peer_get_time))

    cpp = cpp_medians(args.cpp, [row[1] for row in rows], 10) if args.cpp else {}
    print(f"numpy {np.__version__}, Python {sys.version.split()[0]}, {platform.machine()}; "
          f"medians of {args.rounds} interleaved rounds" + ("; freed memory kept in the heap" if kept else ""))
    print()
    print("| Case | zelk | numpy peer | peer / zelk | C++ zelk_bench | zelk / C++ |")
    print("|---|---|---|---|---|---|")
    for label, name, ours, theirs in rows:
        native = cpp.get(name)
        cpp_columns = f"| {shown(native)} | {ours / native:.2f} |" if native else "| | |"
        print(f"| {label} | {shown(ours)} | {shown(theirs)} | {theirs / ours:.2f} {cpp_columns}", flush=True)


if __name__ == "__main__":
    main()
