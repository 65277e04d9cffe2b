"""The zelk module against the plain-numpy peer on the motion-table cases.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python/zelk_vs_numpy.py

Each case runs the module and the peer on the same records and images; the
median of several timeit rounds is reported per call, with the ratio peer /
module (above 1: the module is faster). Before timing, both are checked to
write the same bytes and to read back the same records.
"""

from __future__ import annotations

import argparse
import statistics
import sys
import timeit
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))

import numpy_peer  # noqa: E402
import zelk  # noqa: E402

BLOCK = zelk.MAXTRAJLEN


def sample(trajectory: int, points: int, axes: int = 7) -> np.ndarray:
    """Values that float32 cannot hold exactly, so that every conversion rounds."""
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


def median_seconds(call, rounds: int, min_round: float) -> float:
    timer = timeit.Timer(call)
    number, _ = timer.autorange()
    number = max(1, int(number * min_round / 0.2))
    return statistics.median(t / number for t in timer.repeat(repeat=rounds, number=number))


def check_same(update_module, update_peer, get_module, get_peer, size: int) -> None:
    ours, theirs = bytearray(size), bytearray(size)
    update_module(ours)
    update_peer(theirs)
    if ours != theirs:
        raise SystemExit("the module and the peer wrote different bytes")
    if get_module(ours) != get_peer(ours):
        raise SystemExit("the module and the peer read different records")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=9, help="timeit rounds per case (default 9)")
    parser.add_argument("--min-round", type=float, default=0.2, help="seconds per round at least (default 0.2)")
    args = parser.parse_args()

    traj_full = trajectories([(1, 262144, 7)])
    # 21 trajectories of 10 blocks and 43 of 9 blocks per axis take 1791 of the 1792 blocks.
    traj_64 = trajectories([(21, 10 * BLOCK, 3), (43, 9 * BLOCK, 3)])
    cam_full = cams(1, 262144)
    cam_64 = cams(64, 1000)

    cases = [
        ("trajectory, 262144 points on 7 axes (full pool)", zelk.ZelkTrajSize, traj_full,
         zelk.update_trajectory_settings, zelk.get_trajectory_settings,
         numpy_peer.update_trajectories, numpy_peer.get_trajectories),
        ("64 trajectories on 3 axes filling the pool", zelk.ZelkTrajSize, traj_64,
         zelk.update_trajectory_settings, zelk.get_trajectory_settings,
         numpy_peer.update_trajectories, numpy_peer.get_trajectories),
        ("cam, 262144 values (full pool)", zelk.ZelkCamSize, cam_full,
         zelk.update_cam_settings, zelk.get_cam_settings, numpy_peer.update_cams, numpy_peer.get_cams),
        ("64 cams of 1000 values", zelk.ZelkCamSize, cam_64,
         zelk.update_cam_settings, zelk.get_cam_settings, numpy_peer.update_cams, numpy_peer.get_cams),
    ]

    print(f"numpy {np.__version__}, Python {sys.version.split()[0]}; medians of {args.rounds} rounds")
    print()
    print("| Case | zelk | numpy peer | peer / zelk |")
    print("|---|---|---|---|")
    for label, size, records, update, get, peer_update, peer_get in cases:
        count = len(records)
        check_same(lambda b: update(b, count, records), lambda b: peer_update(b, count, records),
                   get, peer_get, size)
        image = bytearray(size)
        update(image, count, records)
        for operation, ours, theirs in (
                ("Update", lambda: update(image, count, records), lambda: peer_update(image, count, records)),
                ("Get", lambda: get(image), lambda: peer_get(image))):
            module_time = median_seconds(ours, args.rounds, args.min_round)
            peer_time = median_seconds(theirs, args.rounds, args.min_round)
            print(f"| {label}: {operation} | {module_time * 1e6:.0f} µs | {peer_time * 1e6:.0f} µs "
                  f"| {peer_time / module_time:.1f} |", flush=True)


if __name__ == "__main__":
    main()
