"""The module as a whole: constants, detect_kind, threads, the typing stub."""

import ast
import inspect
import threading
from pathlib import Path

import numpy as np
import pytest

import zelk
from conftest import package_stub


def test_image_sizes_and_limits_are_the_librarys():
    assert (zelk.ZelkUCSize, zelk.ZelkFCSize, zelk.ZelkTrajSize, zelk.ZelkCamSize) == (244016, 469704, 7357960,
                                                                                      1062920)
    assert (zelk.V113_TRAJ_SIZE, zelk.V113_SIZE) == (7478768, 8541684)
    assert (zelk.MAXTILE, zelk.MAXDOF, zelk.MAXTRAJNUM, zelk.MAXTRAJLEN, zelk.MAXTRAJBUF, zelk.MAXCAMTRAJBUF) == (
        200, 7, 64, 1024, 1792, 256)
    assert (zelk.MAXWFSTEPS, zelk.MAXFIRMWBUFSIZE, zelk.MAXROADMOVERS) == (1000, 4865408, 128)


@pytest.mark.parametrize("size, kind", [
    (244016, zelk.ImageKind.USER),
    (469704, zelk.ImageKind.FACTORY),
    (7357960, zelk.ImageKind.TRAJECTORY),
    (1062920, zelk.ImageKind.CAM),
    (8541684, zelk.ImageKind.V113),
    (7478768, None),
    (0, None),
])
def test_detect_kind_goes_by_the_exact_length(size, kind):
    assert zelk.detect_kind(bytearray(size)) is kind
    assert zelk.detect_kind(np.zeros(size // 4, np.int32)) is (kind if size % 4 == 0 else None)


def test_threads_converting_different_images_give_the_bytes_of_one_thread():
    rng = np.random.default_rng(9)
    work = []
    for t in range(6):
        records = [zelk.ZelkTrajectoryData(traj_id=t * 10 + i, active_axis=[True] * 7,
                                           traj_points=rng.normal(size=(30000, 7))) for i in range(8)]
        work.append(records)
    expected = []
    for records in work:
        image = bytearray(zelk.ZelkTrajSize)
        zelk.update_trajectory_settings(image, len(records), records)
        expected.append(bytes(image))

    results = [None] * len(work)
    read_back = [None] * len(work)
    start = threading.Barrier(len(work))

    def convert(index):
        image = bytearray(zelk.ZelkTrajSize)
        start.wait()
        for _ in range(3):
            zelk.update_trajectory_settings(image, len(work[index]), work[index])
            read_back[index] = zelk.get_trajectory_settings(image)
        results[index] = bytes(image)

    threads = [threading.Thread(target=convert, args=(i,)) for i in range(len(work))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == expected
    for records, back in zip(work, read_back):
        assert [r.traj_id for r in back] == [r.traj_id for r in records]
        assert all(np.array_equal(b.traj_points, r.traj_points.astype(np.float32)) for b, r in zip(back, records))


def test_records_have_readable_reprs():
    text = repr(zelk.ZelkCamData(cam_id=3, description=b"cam" + bytes(197), cam_points=np.zeros(5000)))
    assert text == ("ZelkCamData(cam_id=3, pos_interval_m=0.0, accel_factor=0.0, vel_factor=0.0, "
                    "description=b'cam' + bytes(197), cam_points=<ndarray (5000,) float64>)")
    assert "eip_address=[0, 0, 0, 0]" in repr(zelk.ZelkSysConfig())


def test_the_stub_declares_every_public_name_and_every_function_has_a_docstring():
    stub = package_stub()
    declared = set()
    for node in stub.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            declared.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            declared.add(node.target.id)
        elif isinstance(node, ast.Assign):
            declared.update(target.id for target in node.targets)
        elif isinstance(node, ast.ImportFrom):
            declared.update(alias.asname or alias.name for alias in node.names)
    public = {name for name in dir(zelk) if not name.startswith("_")}
    assert public - declared == set()
    assert {name for name in declared - public if not name.startswith("_")} <= {"annotations", "Any", "Sequence"}
    for name in public:
        value = getattr(zelk, name)
        if callable(value) and not inspect.isclass(value):
            assert value.__doc__, name


def test_find_field_places_a_field_by_its_layout_name():
    assert zelk.find_field(zelk.ImageKind.TRAJECTORY, "traj_desc[1].point_count") == zelk.Field(
        360, 4, "int32", True)
    assert zelk.find_field("v113", "cam_block.cam_count") == zelk.Field(7478768, 4, "int32", True)
    assert zelk.find_field("cam", "point_pool[255][1023]") == zelk.Field(1062916, 4, "float32", True)
    assert zelk.find_field("trajectory", "traj_desc[0].description").size == 200
    with pytest.raises(zelk.OutOfRangeError, match="traj_desc\\[64\\]"):
        zelk.find_field("trajectory", "traj_desc[64].point_count")
