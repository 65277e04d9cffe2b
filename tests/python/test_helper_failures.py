"""The module's own helpers (files, frames, summaries, the field catalogue,
the record comparisons) refuse a wrong argument as the operations do: with a
zelk.Error of the fitting class whose message and ``.parameter`` name the
parameter at fault, never with an AttributeError or TypeError from inside."""

import numpy as np
import pandas as pd
import pytest

import zelk


def released():
    view = memoryview(bytearray(zelk.ZelkCamSize))
    view.release()
    return view


def trajectory_image(writable=True):
    return zelk.open(bytearray(zelk.ZelkTrajSize), writable=writable)


class BytesPath:
    def __fspath__(self):
        return b"image.bin"


T, C = zelk.ZelkTrajectoryData, zelk.ZelkCamData
frame = pd.DataFrame({"X": [1.0, 2.0]})

HELPERS = {
    # to_frame reads a trajectory as an Update reads it.
    "to_frame(None)": (lambda: zelk.to_frame(None), zelk.MissingArgumentError, "trajectory",
                       r"to_frame: trajectory is absent \(None\)"),
    "to_frame of a cam": (lambda: zelk.to_frame(C()), zelk.ArgumentTypeError, "trajectory",
                          "to_frame: trajectory is ZelkCamData, not a ZelkTrajectoryData"),
    "to_frame of a dict": (lambda: zelk.to_frame({}), zelk.ArgumentTypeError, "trajectory",
                           "to_frame: trajectory is dict, not a ZelkTrajectoryData"),
    "to_frame of points of 6 axes": (lambda: zelk.to_frame(T(traj_points=np.ones((2, 6)))), zelk.ShapeError,
                                     "trajectory",
                                     r"to_frame: trajectory.traj_points has shape \(2, 6\), not \(n, 7\)"),
    "to_frame without points": (lambda: zelk.to_frame(T(traj_points=None)), zelk.MissingArgumentError, "trajectory",
                                "to_frame: trajectory.traj_points is absent"),
    "to_frame of a text interval": (lambda: zelk.to_frame(T(time_interval_secs="1")), zelk.ArgumentTypeError,
                                    "trajectory", "to_frame: trajectory.time_interval_secs is str, not a number"),
    "to_frame of one flag": (lambda: zelk.to_frame(T(active_axis=[True])), zelk.OutOfRangeError, "trajectory",
                             "to_frame: trajectory.active_axis holds 1 flags, fewer than the 7"),
    # from_frame takes a DataFrame and the fields that its columns do not give.
    "from_frame(None)": (lambda: zelk.from_frame(None), zelk.MissingArgumentError, "frame",
                         "from_frame: frame is absent"),
    "from_frame of a Series": (lambda: zelk.from_frame(pd.Series([1.0], name="X")), zelk.ArgumentTypeError, "frame",
                               r"from_frame: frame is Series, not a DataFrame \(series.to_frame\(\) makes one\)"),
    "from_frame of an array": (lambda: zelk.from_frame(np.ones((2, 7))), zelk.ArgumentTypeError, "frame",
                               "from_frame: frame is ndarray, not a DataFrame"),
    "from_frame of an unknown field": (lambda: zelk.from_frame(frame, traj_idd=1), zelk.ArgumentTypeError, "traj_idd",
                                       "from_frame: ZelkTrajectoryData has no field traj_idd"),
    "from_frame given the points": (lambda: zelk.from_frame(frame, traj_points=[]), zelk.ArgumentTypeError,
                                    "traj_points", "from_frame: traj_points comes from the frame's columns"),
    "from_frame of a text time index": (
        lambda: zelk.from_frame(frame.set_axis(pd.Index(["a", "b"], name="time_s"))), zelk.ArgumentTypeError,
        "frame", "from_frame: the time_s index holds object values, not numbers"),
    # summary takes an Image or records, all trajectories or all cams.
    "summary of bytes": (lambda: zelk.summary(bytes(zelk.ZelkCamSize)), zelk.ArgumentTypeError, "source",
                         r"summary: source is bytes, not an Image or a sequence of records \(zelk.open\(buffer\)"),
    "summary(None)": (lambda: zelk.summary(None), zelk.MissingArgumentError, "source", "summary: source is absent"),
    "summary of a number": (lambda: zelk.summary(3), zelk.ArgumentTypeError, "source",
                            "summary: source is int, not an Image or a sequence of records"),
    "summary of texts": (lambda: zelk.summary(["t"]), zelk.ArgumentTypeError, "source",
                         "summary: source\\[0\\] is str, not a ZelkTrajectoryData or a ZelkCamData"),
    "summary of a cam among trajectories": (lambda: zelk.summary([T(), C()]), zelk.ArgumentTypeError, "source",
                                            r"summary: source\[1\] is ZelkCamData, not a ZelkTrajectoryData"),
    "summary of a cam without values": (lambda: zelk.summary([C(), C(cam_points=None)]), zelk.MissingArgumentError,
                                        "source", r"summary: source\[1\].cam_points is absent"),
    # find_field takes a kind and a name.
    "find_field(kind, None)": (lambda: zelk.find_field("user", None), zelk.MissingArgumentError, "name",
                               "find_field: name is absent"),
    "find_field(None, name)": (lambda: zelk.find_field(None, "glidon_count"), zelk.MissingArgumentError, "kind",
                               "find_field: kind is absent"),
    "find_field of a number as the name": (lambda: zelk.find_field("user", 3), zelk.ArgumentTypeError, "name",
                                           "find_field: name is int, not a str"),
    "find_field of no kind": (lambda: zelk.find_field("table", "traj_count"), zelk.OutOfRangeError, "kind",
                              "find_field: kind 'table' names no image; the kinds are user, factory, trajectory"),
    # Files and buffers.
    "open of a number": (lambda: zelk.open(3), zelk.ArgumentTypeError, "source",
                         r"open: source is int, not a buffer \(bytes, bytearray"),
    "open of a path with a NUL": (lambda: zelk.open("image\0.bin"), zelk.OutOfRangeError, "source",
                                  r"open: source 'image\\x00.bin' holds a NUL character"),
    "open of a bytes path-like": (lambda: zelk.open(BytesPath()), zelk.ArgumentTypeError, "source",
                                  "open: source is a BytesPath whose path is not a str"),
    "open writable='no'": (lambda: zelk.open(bytearray(zelk.ZelkCamSize), writable="no"), zelk.ArgumentTypeError,
                           "writable", "open: writable is str, not a bool"),
    "detect_kind of a number": (lambda: zelk.detect_kind(3), zelk.ArgumentTypeError, "buffer",
                                "detect_kind: buffer is int, not a buffer"),
    # An Image's own methods.
    "update_cams of a trajectory image": (lambda: trajectory_image().update_cams([]), zelk.ArgumentTypeError,
                                          "VornUserConfig", "update_cams: a trajectory image holds no cams"),
    "update_trajectories(None)": (lambda: trajectory_image().update_trajectories(None), zelk.MissingArgumentError,
                                  "records", "update_trajectories: records is absent"),
    "update_trajectories of a number": (lambda: trajectory_image().update_trajectories(2), zelk.ArgumentTypeError,
                                        "records", "update_trajectories: records is int, not a sequence of records"),
    "update_trajectories of bytes": (lambda: trajectory_image().update_trajectories(b"\0"), zelk.ArgumentTypeError,
                                     "records", "update_trajectories: records is bytes"),
    "check given its own kind": (lambda: trajectory_image().check(trajectory=bytearray(zelk.ZelkTrajSize)),
                                 zelk.ArgumentTypeError, "trajectory",
                                 "check: this image is the trajectory image; trajectory= gives another"),
    # Records and their comparison.
    "a record of an unknown field": (lambda: C(cam_idd=1), zelk.ArgumentTypeError, "cam_idd",
                                     "ZelkCamData has no field cam_idd"),
    "equal_as_stored of two numbers": (lambda: zelk.equal_as_stored(1, 2), zelk.ArgumentTypeError, "written",
                                       "differences_as_stored: int and int are not records of one class"),
    "equal_as_stored of a trajectory and a cam": (lambda: zelk.equal_as_stored(T(), C()), zelk.ArgumentTypeError,
                                                  "read", "differences_as_stored: ZelkTrajectoryData and "
                                                          "ZelkCamData are not records"),
    "equal_as_stored of a text interval": (lambda: zelk.equal_as_stored(C(pos_interval_m="x"), C()),
                                           zelk.ArgumentTypeError, "written",
                                           "differences_as_stored: written.pos_interval_m holds str"),
}


@pytest.mark.parametrize("call, error, parameter, message", HELPERS.values(), ids=HELPERS.keys())
def test_a_helper_refuses_a_wrong_argument_with_a_zelk_error_naming_it(call, error, parameter, message):
    with pytest.raises(error, match=f"^{message}") as raised:
        call()
    assert raised.value.parameter == parameter


# A released memoryview has no memory at all: every place that takes a buffer
# or a sequence says so, rather than calling it "not contiguous".
RELEASED = {
    "a Get's image": (lambda: zelk.get_cam_settings(released()), "GetCamSettings: VornUserConfig"),
    "an Update's image": (lambda: zelk.update_cam_settings(released(), 0, []), "UpdateCamSettings: VornUserConfig"),
    "the check's image": (lambda: zelk.check_configuration(cam=released()), "check_configuration: cam"),
    "a description": (lambda: zelk.update_cam_settings(bytearray(zelk.ZelkCamSize), 1, [C(description=released())]),
                      r"UpdateCamSettings: camData\[0\].description"),
    "cam values": (lambda: zelk.update_cam_settings(bytearray(zelk.ZelkCamSize), 1, [C(cam_points=released())]),
                   r"UpdateCamSettings: camData\[0\].cam_points"),
    "the feedback codes": (lambda: zelk.update_feedback_settings(bytearray(zelk.ZelkUCSize), released()),
                           "UpdateFeedbackSettings: feedbackAry"),
    "link words": (lambda: zelk.update_tavel_layout(bytearray(zelk.ZelkUCSize), zelk.ZelkTavelLayoutBase(tavel_count=1),
                                                    [zelk.ZelkTavelGridPosition()],
                                                    [zelk.ZelkTavelLinkParams(data=released())]),
                   r"UpdateTavelLayout: tavelLinkInfo\[0\].data"),
    "zelk.open's source": (lambda: zelk.open(released()), "open: source"),
    "detect_kind's buffer": (lambda: zelk.detect_kind(released()), "detect_kind: buffer"),
    "the buffer of a closed Image": (lambda: (lambda image: (image.close(), len(image.cams)))(
        zelk.open(bytearray(zelk.ZelkCamSize))), "GetCamSettings: VornUserConfig"),
}


@pytest.mark.parametrize("call, where", RELEASED.values(), ids=RELEASED.keys())
def test_a_released_memoryview_is_called_released(call, where):
    with pytest.raises(zelk.ArgumentTypeError, match=f"^{where} is a released memoryview$"):
        call()
