"""A valid trajectory table that names 117 million points: 64 trajectories of
no stored axis, each of the pool's 1835008 values. The check reads the stored
runs, so it runs in a child whose address space is capped far below what the
records of those points would take (6.6 GB)."""

import subprocess
import sys
import textwrap

import pytest


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="caps the address space through /proc and RLIMIT_AS")
def test_the_check_of_a_point_count_bomb_runs_in_bounded_memory():
    script = textwrap.dedent("""
        import resource, struct
        import pandas  # noqa: F401  before the cap: the summary is a frame
        import zelk
        image = bytearray(7357960)
        struct.pack_into("<i", image, 0, 64)                 # traj_count
        for i in range(64):
            d = 8 + 280 * i                                  # traj_desc[i]
            struct.pack_into("<f", image, d + 68, 0.0 if i == 3 else 0.01)  # time_interval
            struct.pack_into("<i", image, d + 72, 1792 * 1024)              # point_count
            struct.pack_into("<i", image, d + 76, i)                        # traj_id
        used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + 256 * 2**20, resource.RLIM_INFINITY))
        result = zelk.check_configuration(trajectory=image)
        print(sorted({f.rule for f in result.findings}))
        # The summary of the image reads its descriptors, never a record of every point.
        table = zelk.summary(zelk.open(bytes(image)))
        print(len(table), int(table["points"].sum()), table["blocks"].sum(), table["axes"].iloc[0] == "")
    """)
    done = subprocess.run([sys.executable, "-X", "faulthandler", "-c", script], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr[-4000:]
    assert done.stdout.split("\n")[:2] == ["['interval-not-positive']", f"64 {64 * 1792 * 1024} 0 True"]
