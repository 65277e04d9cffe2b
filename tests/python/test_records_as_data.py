"""Records as Python data (dataclasses, match, equality with NaN), the helper
that compares records as the image stores them, and the failures' classes."""

import copy
import dataclasses

import numpy as np
import pytest

import zelk


def test_records_are_dataclasses_with_asdict_replace_and_match():
    cam = zelk.ZelkCamData(cam_id=3, description=b"c", cam_points=np.arange(3.0))
    assert dataclasses.is_dataclass(cam)
    assert [f.name for f in dataclasses.fields(cam)] == ["cam_id", "pos_interval_m", "accel_factor", "vel_factor",
                                                         "description", "cam_points"]
    assert dataclasses.fields(cam)[0].metadata["name"] == "camID"
    as_dict = dataclasses.asdict(cam)
    assert as_dict["cam_id"] == 3 and np.array_equal(as_dict["cam_points"], [0.0, 1.0, 2.0])
    changed = dataclasses.replace(cam, cam_id=4)
    assert changed.cam_id == 4 and changed.description == b"c" and cam.cam_id == 3
    match cam:
        case zelk.ZelkCamData(cam_id, _, _, _, b"c"):
            assert cam_id == 3
        case _:
            pytest.fail("no match")
    with pytest.raises(TypeError, match="has no field \"cam_idd\""):
        zelk.ZelkCamData(cam_idd=1)
    with pytest.raises(AttributeError):
        cam.cam_idd = 1  # slots: a misspelt field is not a new attribute
    assert copy.deepcopy(cam) == cam and copy.copy(cam) == cam


def test_equality_treats_nan_as_equal_and_arrays_by_value():
    points = np.full((3, 7), np.nan)
    a = zelk.ZelkTrajectoryData(time_interval_secs=float("nan"), traj_points=points)
    b = zelk.ZelkTrajectoryData(time_interval_secs=float("nan"), traj_points=points.copy())
    assert a == a and a == b
    b.traj_points[0, 0] = 1.0
    assert a != b
    assert zelk.ZelkTrajectoryData(traj_points=np.zeros((2, 7))) != zelk.ZelkTrajectoryData(
        traj_points=np.zeros((3, 7)))
    assert zelk.ZelkTavelLinkParams(data=list(range(128))) == zelk.ZelkTavelLinkParams(
        data=np.arange(128, dtype=np.int32))
    with pytest.raises(TypeError):
        hash(a)


def test_a_round_trip_is_equal_as_stored_in_one_line(trajectory_image, cam_image):
    rng = np.random.default_rng(4)
    trajectory = zelk.ZelkTrajectoryData(traj_id=7, time_interval_secs=0.1, motion_axis_mode=2,
                                         active_axis=[True, False, True] + [False] * 4, description=b"x" * 250,
                                         traj_points=rng.normal(size=(300, 7)))
    zelk.update_trajectory_settings(trajectory_image, 1, [trajectory])
    back = zelk.get_trajectory_settings(trajectory_image)[0]
    assert back != trajectory  # float32, padding, inactive axes
    assert zelk.equal_as_stored(trajectory, back)
    back.traj_points[5, 2] += 1e-3
    assert zelk.differences_as_stored(trajectory, back) == ["traj_points"]
    back.traj_points[5, 2] -= 1e-3
    back.traj_points[5, 1] = 42.0  # an inactive axis: not stored, not compared
    assert zelk.equal_as_stored(trajectory, back)

    cam = zelk.ZelkCamData(cam_id=1, pos_interval_m=0.1, accel_factor=np.nan, description=b"d",
                           cam_points=[0.1, np.inf])
    zelk.update_cam_settings(cam_image, 1, [cam])
    assert zelk.equal_as_stored(cam, zelk.get_cam_settings(cam_image)[0])


def test_equal_as_stored_skips_what_no_update_stores(user_image):
    settings = zelk.ZelkSysConfig(operation_mode=1, eip_address=[10, 0], sys_update_period=5)
    zelk.update_system_settings(user_image, settings)
    back = zelk.get_system_settings(user_image)
    assert back.x_scan_mode == 3 and back.sys_update_period == 0 and back.eip_address == [0, 0, 0, 0]
    assert zelk.equal_as_stored(settings, back)
    glidon = zelk.ZelkGlidonConfig(default_z_mm=0.3, max_xy_speed_ro=9.0)
    zelk.update_glidon_settings(user_image, glidon)
    assert zelk.equal_as_stored(glidon, zelk.get_glidon_settings(user_image, bytearray(zelk.ZelkFCSize)))
    with pytest.raises(TypeError, match="not records of one class"):
        zelk.equal_as_stored(settings, glidon)


@pytest.mark.parametrize("call, error, bases, parameter", [
    (lambda: zelk.get_feedback_settings(None), zelk.MissingArgumentError, (TypeError,), "VornUserConfig"),
    (lambda: zelk.update_cam_settings(bytearray(zelk.ZelkCamSize), 1, [zelk.ZelkCamData(cam_points=None)]),
     zelk.MissingArgumentError, (TypeError,), "camData"),
    (lambda: zelk.get_feedback_settings("text"), zelk.ArgumentTypeError, (TypeError,), "VornUserConfig"),
    (lambda: zelk.update_cam_settings(bytearray(zelk.ZelkCamSize), 1, [zelk.ZelkCamData(
        cam_points=np.ones((2, 2)))]), zelk.ShapeError, (TypeError, ValueError), "camData"),
    (lambda: zelk.update_trajectory_settings(bytearray(zelk.ZelkTrajSize), 1, [zelk.ZelkTrajectoryData(
        traj_points=[[1.0] * 6])]), zelk.ShapeError, (TypeError, ValueError), "trajectoryData"),
    (lambda: zelk.update_cam_settings(bytearray(zelk.ZelkCamSize), 65, []), zelk.OutOfRangeError,
     (ValueError, IndexError), "camCount"),
    (lambda: zelk.get_feedback_settings(bytearray(10)), zelk.OutOfRangeError, (ValueError, IndexError),
     "VornUserConfig"),
    (lambda: zelk.find_field("cam", "nothing"), zelk.OutOfRangeError, (ValueError,), "name"),
])
def test_every_failure_is_a_zelk_error_with_its_parameter(call, error, bases, parameter):
    with pytest.raises(error) as raised:
        call()
    assert isinstance(raised.value, zelk.Error) and isinstance(raised.value, bases)
    assert raised.value.parameter == parameter


def test_a_negative_stored_count_is_a_negative_length_error(user_image):
    user_image[243728:243732] = (-1).to_bytes(4, "little", signed=True)
    with pytest.raises(zelk.NegativeLengthError) as raised:
        zelk.get_feedback_settings(user_image)
    assert isinstance(raised.value, zelk.Error) and raised.value.parameter == "VornUserConfig"


def test_a_callers_names_show_escaped_and_shortened_as_the_library_shows_them():
    # Control characters as JSON escapes, a lone surrogate as its bytes, and a
    # long name by its ends and its length: one escaping for every layer.
    with pytest.raises(TypeError) as refused:
        zelk.ZelkCamData(**{"cam\x1b[2J\x00id": 1})
    assert str(refused.value) == 'ZelkCamData has no field "cam\\u001b[2J\\u0000id"'
    with pytest.raises(TypeError) as refused:
        zelk.ZelkCamData(**{"k" * 1000000: 1})
    assert str(refused.value) == 'ZelkCamData has no field "' + "k" * 32 + "\u2026" + "k" * 32 + '" (1000000 bytes)'
    pd = pytest.importorskip("pandas")
    with pytest.raises(zelk.OutOfRangeError) as refused:
        zelk.from_frame(pd.DataFrame({"\ud800\x07": [1.0]}))
    assert 'column "\\u00ed\\u00a0\\u0080\\u0007" names no axis' in str(refused.value)
