"""Every buffer kind, every failure kind with its message, and the strong
guarantee: after an exception every buffer and argument is as it was."""

import copy
import mmap
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import zelk
from conftest import i32, patterned


def cam(n=3, **fields):
    return zelk.ZelkCamData(cam_points=np.arange(n, dtype=np.float64), **fields)


@pytest.mark.parametrize("kind", ["bytearray", "memoryview-slice", "numpy", "mmap"])
def test_updates_and_gets_work_in_place_on_every_writable_buffer(kind, tmp_path):
    size = zelk.ZelkCamSize
    if kind == "bytearray":
        buffer = bytearray(size)
    elif kind == "memoryview-slice":
        backing = bytearray(size + 100)
        buffer = memoryview(backing)[60:60 + size]
    elif kind == "numpy":
        buffer = np.zeros(size, dtype=np.uint8)
    else:
        path = tmp_path / "cams.img"
        path.write_bytes(bytes(size))
        handle = open(path, "r+b")
        buffer = mmap.mmap(handle.fileno(), size)
    zelk.update_cam_settings(buffer, 1, [cam(cam_id=77)])
    assert i32(buffer, 8 + 12) == 77
    assert zelk.get_cam_settings(buffer)[0].cam_id == 77
    if kind == "memoryview-slice":
        assert i32(backing, 60 + 8 + 12) == 77 and backing[:60] == bytes(60)
    if kind == "mmap":
        buffer.flush()
        buffer.close()
        handle.close()
        assert i32(path.read_bytes(), 8 + 12) == 77


def test_gets_read_read_only_buffers(cam_image):
    zelk.update_cam_settings(cam_image, 1, [cam(cam_id=5)])
    for buffer in (bytes(cam_image), memoryview(bytes(cam_image)), np.frombuffer(bytes(cam_image), np.uint8)):
        assert zelk.get_cam_settings(buffer)[0].cam_id == 5


@pytest.mark.parametrize("buffer", [
    pytest.param(bytes(zelk.ZelkUCSize), id="bytes"),
    pytest.param(memoryview(bytearray(zelk.ZelkUCSize)).toreadonly(), id="read-only-memoryview"),
])
def test_an_update_refuses_a_read_only_buffer_before_anything_happens(buffer):
    with pytest.raises(TypeError, match="UpdateFeedbackSettings: VornUserConfig is a read-only"):
        zelk.update_feedback_settings(buffer, [1])


@pytest.mark.parametrize("call, message", [
    (lambda: zelk.update_feedback_settings(bytearray(zelk.ZelkUCSize - 1), [1]),
     "UpdateFeedbackSettings: VornUserConfig holds 244015 bytes, fewer than the 244016"),
    (lambda: zelk.get_cam_settings(bytearray()), "GetCamSettings: VornUserConfig holds 0 bytes"),
    (lambda: zelk.get_glidon_settings(bytearray(zelk.ZelkUCSize), bytearray(100)),
     "GetGlidonSettings: VornFaConfig holds 100 bytes"),
    (lambda: zelk.get_trajectory_settings_v113(bytearray(zelk.ZelkTrajSize)),
     "GetTrajectorySettingsV113: VornUserConfig holds 7357960 bytes, fewer than the 7478768"),
])
def test_a_buffer_shorter_than_its_image_is_out_of_range(call, message):
    with pytest.raises(zelk.OutOfRangeError, match=message) as raised:
        call()
    assert raised.value.parameter in ("VornUserConfig", "VornFaConfig")
    assert isinstance(raised.value, ValueError) and isinstance(raised.value, IndexError)


@pytest.mark.parametrize("buffer, what", [
    ("text", "not a buffer"),
    (np.zeros((zelk.ZelkUCSize, 2), np.uint8)[:, 0], "not contiguous"),
    (np.zeros((2, zelk.ZelkUCSize), np.uint8, order="F"), "not C-contiguous"),
])
def test_a_buffer_of_the_wrong_kind_is_a_type_error(buffer, what):
    with pytest.raises(TypeError, match=what):
        zelk.get_feedback_settings(buffer)


@pytest.mark.parametrize("call, message", [
    (lambda img: zelk.update_cam_settings(None, 1, [cam()]), "UpdateCamSettings: VornUserConfig is absent"),
    (lambda img: zelk.update_cam_settings(img, 1, None), "UpdateCamSettings: camData is absent"),
    (lambda img: zelk.update_cam_settings(img, 1, [None]), r"UpdateCamSettings: camData\[0\] is absent \(None\)"),
    (lambda img: zelk.update_cam_settings(img, 2, [cam(), zelk.ZelkCamData(cam_points=None)]),
     r"UpdateCamSettings: camData\[1\]\.camPoints is absent"),
    (lambda img: zelk.update_cam_settings(img, 1, [cam(description=None)]),
     r"camData\[0\]\.description is absent"),
    (lambda img: zelk.update_cam_settings(img, 1, [zelk.ZelkTrajectoryData()]),
     r"camData\[0\] is ZelkTrajectoryData, not a ZelkCamData"),
    (lambda img: zelk.update_cam_settings(img, 1, [cam(cam_id=1.5)]),
     r"camData\[0\]\.cam_id is float 1\.5, not an integer"),
    (lambda img: zelk.update_cam_settings(img, 1, [cam(description="text")]), r"description is str, not bytes"),
    (lambda img: zelk.update_cam_settings(img, 1, [zelk.ZelkCamData(cam_points=np.ones((2, 2)))]),
     r"cam_points has shape \(2, 2\), not \(n,\)"),
    (lambda img: zelk.update_cam_settings(img, 1, [zelk.ZelkCamData(cam_points=["a"])]),
     r"cam_points\[0\] is str, not a number"),
    (lambda img: zelk.update_cam_settings(img, 1, [zelk.ZelkCamData(cam_points=[1j])]),
     r"cam_points\[0\] is complex, not a number"),
    (lambda img: zelk.update_cam_settings(img, 1, [zelk.ZelkCamData(cam_points=np.array([1j]))]),
     "holds complex128 values, not numbers"),
])
def test_a_missing_or_mistyped_argument_is_a_type_error(cam_image, call, message):
    with pytest.raises(TypeError, match=message):
        call(cam_image)


@pytest.mark.parametrize("call, message, parameter", [
    (lambda img: zelk.update_cam_settings(img, 65, [cam()] * 65),
     "UpdateCamSettings: camCount 65 exceeds the 64", "camCount"),
    (lambda img: zelk.update_cam_settings(img, 3, [cam(), cam()]),
     "UpdateCamSettings: camData holds 2 elements, fewer than the 3 of camCount", "camData"),
    (lambda img: zelk.update_cam_settings(img, 2**31, [cam()]),
     "UpdateCamSettings: camCount 2147483648 lies outside -2147483648 to 2147483647", "camCount"),
    (lambda img: zelk.update_cam_settings(img, 2, [cam(), cam(vel_factor=1.0, cam_id=-2**31 - 1)]),
     r"UpdateCamSettings: camData\[1\]\.cam_id -2147483649 lies outside", "camData"),
])
def test_counts_and_values_outside_their_limits_are_out_of_range(cam_image, call, message, parameter):
    with pytest.raises(zelk.OutOfRangeError, match=message) as raised:
        call(cam_image)
    assert raised.value.parameter == parameter


def test_corrupt_stored_counts_are_refused(user_image, trajectory_image):
    user_image[243728:243732] = (-1).to_bytes(4, "little", signed=True)
    with pytest.raises(zelk.NegativeLengthError, match="GetFeedbackSettings: .*-1 is negative") as raised:
        zelk.get_feedback_settings(user_image)
    assert raised.value.parameter == "VornUserConfig" and not isinstance(raised.value, IndexError)
    user_image[243728:243732] = (8).to_bytes(4, "little")
    with pytest.raises(zelk.OutOfRangeError, match="GetFeedbackSettings"):
        zelk.get_feedback_settings(user_image)
    trajectory_image[0:4] = (1).to_bytes(4, "little")
    trajectory_image[8:12] = (8).to_bytes(4, "little")  # axis_count 8
    with pytest.raises(zelk.OutOfRangeError, match="GetTrajectorySettings: stored axis_count 8 lies outside 0 to 7"):
        zelk.get_trajectory_settings(trajectory_image)


def test_tavel_layout_failures_name_their_sequence(user_image):
    base = zelk.ZelkTavelLayoutBase(tavel_count=201)
    with pytest.raises(zelk.OutOfRangeError, match="UpdateTavelLayout: tavelCount 201 exceeds the 200 tile slots"):
        zelk.update_tavel_layout(user_image, base, [], [])
    base.tavel_count = 1
    with pytest.raises(zelk.OutOfRangeError, match=r"tavelLinkInfo\[0\]\.data holds 127 elements, fewer than"):
        zelk.update_tavel_layout(user_image, base, [zelk.ZelkTavelGridPosition()],
                                 [zelk.ZelkTavelLinkParams(data=np.zeros(127, np.int32))])
    with pytest.raises(zelk.OutOfRangeError, match=r"data\[3\] 4294967295 lies outside"):
        zelk.update_tavel_layout(user_image, base, [zelk.ZelkTavelGridPosition()],
                                 [zelk.ZelkTavelLinkParams(data=np.array([0, 0, 0, 2**32 - 1] + [0] * 124,
                                                                         dtype=np.uint64))])
    with pytest.raises(TypeError, match="UpdateTavelLayout: layoutInfo is absent"):
        zelk.update_tavel_layout(user_image, base, None, [zelk.ZelkTavelLinkParams()])


def test_a_failing_update_changes_no_byte_and_no_argument():
    image = patterned(zelk.ZelkTrajSize)
    before = bytes(image)
    good = zelk.ZelkTrajectoryData(traj_id=1, active_axis=[True] * 7, description=b"d",
                                   traj_points=np.ones((10, 7)))
    # The last record breaks the rule, after the first ones would already have been written.
    bad = zelk.ZelkTrajectoryData(active_axis=[True] * 6, traj_points=np.ones((10, 7)))
    records = [good, bad]
    saved = [copy.copy(r) for r in records]
    points_before = good.traj_points.copy()
    with pytest.raises(zelk.OutOfRangeError, match=r"trajectoryData\[1\]\.active_axis holds 6 flags"):
        zelk.update_trajectory_settings(image, 2, records)
    assert image == before
    assert records == saved and np.array_equal(good.traj_points, points_before)

    with pytest.raises(zelk.OutOfRangeError, match=r"trajectoryData\[1\]\.traj_points length 1835009 exceeds"):
        zelk.update_trajectory_settings(image, 2, [good, zelk.ZelkTrajectoryData(
            traj_points=np.broadcast_to(np.zeros(7), (1835009, 7)))])
    assert image == before


def test_a_failing_get_leaves_the_record_it_was_to_fill_unchanged(user_image):
    user_image[0:4] = (9).to_bytes(4, "little")
    settings = zelk.ZelkSysConfig(operation_mode=5)
    with pytest.raises(zelk.OutOfRangeError):
        zelk.get_system_settings(user_image[:-1], settings)
    assert settings == zelk.ZelkSysConfig(operation_mode=5)
    base = zelk.ZelkTavelLayoutBase(layout_x_size=4)
    user_image[8:12] = (-3).to_bytes(4, "little", signed=True)
    with pytest.raises(zelk.NegativeLengthError):
        zelk.get_tavel_layout(user_image, base)
    assert base == zelk.ZelkTavelLayoutBase(layout_x_size=4)


def test_record_fields_are_checked_when_an_operation_reads_them(user_image):
    settings = zelk.ZelkGlidonConfig(glidon_count=np.int64(8), default_z_mm=np.float32(2.5))
    zelk.update_glidon_settings(user_image, settings)
    assert i32(user_image, 12) == 8
    with pytest.raises(TypeError, match="UpdateGlidonSettings: glidonSettings.max_z_speed is str, not a number"):
        zelk.update_glidon_settings(user_image, zelk.ZelkGlidonConfig(max_z_speed="fast"))
    with pytest.raises(TypeError, match="ZelkGlidonConfig has no field \"glidon_cuont\""):
        zelk.ZelkGlidonConfig(glidon_cuont=1)


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="caps the address space through /proc and RLIMIT_AS")
def test_out_of_memory_in_a_get_is_a_memory_error():
    # In a child process whose address space is capped just above what it uses,
    # so that the 14 MB of points of a full pool cannot be allocated.
    script = textwrap.dedent("""
        import resource
        import numpy as np
        import zelk
        image = bytearray(zelk.ZelkTrajSize)
        zelk.update_trajectory_settings(image, 1, [zelk.ZelkTrajectoryData(
            active_axis=[True] * 7, traj_points=np.zeros((262144, 7)))])
        before = bytes(image)
        used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + 8 * 2**20, resource.RLIM_INFINITY))
        try:
            zelk.get_trajectory_settings(image)
        except MemoryError as error:
            assert image == before
            print(error)
    """)
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert result.stdout.strip() == "GetTrajectorySettings: out of memory for the results", result.stderr
