"""What the caller owns is read once, checked and used from there: Python
code that a conversion runs (an __index__, a __float__, a property, a lying
__len__) may resize, reshape or empty what the call was given, and the call
then neither reads nor writes freed memory, nor stores half of what it was
given. numpy's resize(refcheck=False) frees an array's memory in place even
while a view of it is held, so it stands here for the worst such code. Each
script runs in a child interpreter (see run_child) and prints what it saw."""

import sys

import pytest

from test_hostile_input import run_child

# An image array, resized by a hook that runs while the other arguments are
# converted: the call sees the array as it is when the library starts.
IMAGE_RESIZED = {
    "an Update's image, by a record's __float__": ("""
        image = np.zeros(zelk.ZelkCamSize, dtype=np.uint8)
        class Shrinks:
            def __float__(self):
                image.resize(10, refcheck=False)
                return 0.5
        zelk.update_cam_settings(image, 1, [zelk.ZelkCamData(pos_interval_m=Shrinks(), cam_points=[1.0])])
    """, "OutOfRangeError: UpdateCamSettings: VornUserConfig holds 10 bytes, fewer than the 1062920"),
    "the image of FinalizeUserSettings, by the tile size's __float__": ("""
        image = np.zeros(zelk.ZelkUCSize, dtype=np.uint8)
        class Shrinks:
            def __float__(self):
                image.resize(10, refcheck=False)
                return 0.5
        zelk.finalize_user_settings(image, Shrinks())
    """, "OutOfRangeError: FinalizeUserSettings: VornUserConfig holds 10 bytes"),
    "the image of UpdateFeedbackSettings, by a code's __index__": ("""
        image = np.zeros(zelk.ZelkUCSize, dtype=np.uint8)
        class Shrinks:
            def __index__(self):
                image.resize(10, refcheck=False)
                return 1
        zelk.update_feedback_settings(image, [Shrinks()])
    """, "OutOfRangeError: UpdateFeedbackSettings: VornUserConfig holds 10 bytes"),
    "a Get's image, by the __class__ of the record to fill": ("""
        image = np.zeros(zelk.ZelkUCSize, dtype=np.uint8)
        class Shrinks:
            @property
            def __class__(self):
                image.resize(10, refcheck=False)
                return zelk.ZelkSysConfig
        zelk.get_system_settings(image, Shrinks())
    """, "OutOfRangeError: GetSystemSettings: VornUserConfig holds 10 bytes"),
}


@pytest.mark.parametrize("script, expected", IMAGE_RESIZED.values(), ids=IMAGE_RESIZED.keys())
def test_an_image_resized_by_a_hook_is_taken_as_it_then_is(script, expected):
    wrapped = "try:\n" + "\n".join("    " + line for line in script.strip("\n").splitlines()) + \
              "\nexcept zelk.Error as error:\n    print(f'{type(error).__name__}: {error}')\n"
    assert run_child(wrapped).startswith(expected)


# Points, values and descriptions that a later record's hook changes in place.
RECORDS_CHANGED = {
    "points resized by a later record's __float__": ("""
        points = np.ones((1000, 7))
        class Resizes:
            def __float__(self):
                points.resize((3, 7), refcheck=False)
                points[:] = 2.0
                return 0.5
        image = bytearray(zelk.ZelkTrajSize)
        zelk.update_trajectory_settings(image, 2, [
            zelk.ZelkTrajectoryData(active_axis=[True] * 7, traj_points=points),
            zelk.ZelkTrajectoryData(time_interval_secs=Resizes())])
        back = zelk.get_trajectory_settings(image)[0].traj_points
        print(back.shape, set(back.ravel().tolist()))
    """, "(3, 7) {2.0}"),
    "points reshaped by a later record's __float__": ("""
        points = np.ones((1000, 7))
        class Reshapes:
            def __float__(self):
                points.shape = (7000,)
                return 0.5
        image = bytearray(zelk.ZelkTrajSize)
        try:
            zelk.update_trajectory_settings(image, 2, [zelk.ZelkTrajectoryData(traj_points=points),
                                                       zelk.ZelkTrajectoryData(time_interval_secs=Reshapes())])
        except zelk.ShapeError as error:
            print(error, image == bytearray(zelk.ZelkTrajSize))
    """, "UpdateTrajectorySettings: trajectoryData[0].traj_points has shape (7000,), not (n, 7) True"),
    "cam values cast to int64 in place by a later record's __float__": ("""
        values = np.ones(100)
        class Casts:
            def __float__(self):
                values.dtype = np.int64
                return 0.5
        image = bytearray(zelk.ZelkCamSize)
        try:
            zelk.update_cam_settings(image, 2, [zelk.ZelkCamData(cam_points=values),
                                                zelk.ZelkCamData(pos_interval_m=Casts())])
        except zelk.ArgumentTypeError as error:
            print(error, image == bytearray(zelk.ZelkCamSize))
    """, "UpdateCamSettings: camData[0].cam_points was changed while the records were converted: it is no longer a "
         "float64 C-contiguous array True"),
    "a description array resized by a later record's __float__": ("""
        description = np.frombuffer(b"first cam", dtype=np.uint8).copy()
        class Resizes:
            def __float__(self):
                description.resize(10**6, refcheck=False)
                description[:] = ord("x")
                return 0.5
        image = bytearray(zelk.ZelkCamSize)
        zelk.update_cam_settings(image, 2, [zelk.ZelkCamData(description=description),
                                            zelk.ZelkCamData(pos_interval_m=Resizes())])
        print(zelk.get_cam_settings(image)[0].description.rstrip(b"\\0"))
    """, "b'first cam'"),
}


@pytest.mark.parametrize("script, expected", RECORDS_CHANGED.values(), ids=RECORDS_CHANGED.keys())
def test_points_and_descriptions_changed_by_a_hook_are_read_once(script, expected):
    assert run_child(script) == expected


# The module's Python helpers take what they are given once, too.
HELPERS = {
    "to_frame of rows emptied by __float__": ("""
        rows = []
        class Empties:
            def __float__(self):
                rows.clear()
                return 1.0
        rows += [[Empties()] + [2.0] * 6, [3.0] * 7]
        frame = zelk.to_frame(zelk.ZelkTrajectoryData(active_axis=[True] * 7, traj_points=rows))
        print(frame.to_numpy()[:, :2].tolist())
    """, "[[1.0, 2.0], [3.0, 3.0]]"),
    "summary of records emptied by a property": ("""
        cams = []
        class Emptying(zelk.ZelkCamData):
            __slots__ = ()
            @property
            def cam_id(self):
                cams.clear()
                return 7
            @cam_id.setter
            def cam_id(self, value):
                pass
        cams += [Emptying(cam_points=np.ones(3)), zelk.ZelkCamData(cam_id=8)]
        print(zelk.summary(cams)["id"].tolist())
    """, "[7, 8]"),
    "Image.update_cams of a sequence whose __len__ lies": ("""
        class Lies:
            def __len__(self):
                return 10**12
            def __iter__(self):
                return iter([zelk.ZelkCamData(cam_id=1), zelk.ZelkCamData(cam_id=2)])
        image = zelk.open(bytearray(zelk.ZelkCamSize), writable=True)
        print(image.update_cams(Lies()), [c.cam_id for c in image.cams])
    """, "2 [1, 2]"),
    "Image.update_cams of an endless iterator": ("""
        import itertools
        image = zelk.open(bytearray(zelk.ZelkCamSize), writable=True)
        try:
            image.update_cams(itertools.repeat(zelk.ZelkCamData(cam_id=1)))
        except zelk.OutOfRangeError as error:
            print(error)
    """, "UpdateCamSettings: camCount 65 exceeds the 64 cam descriptors"),
    "Image.update_cams whose second record empties the list, then fails": ("""
        cams = []
        class Fails(zelk.ZelkCamData):
            __slots__ = ()
            @property
            def vel_factor(self):
                cams.clear()
                raise RuntimeError("gone")
            @vel_factor.setter
            def vel_factor(self, value):
                pass
        image = zelk.open(bytearray(zelk.ZelkCamSize), writable=True)
        image.update_cams([zelk.ZelkCamData(cam_id=5, cam_points=[1.0])])
        before = bytes(image.buffer)
        cams += [zelk.ZelkCamData(cam_id=6), Fails()]
        try:
            image.update_cams(cams)
        except RuntimeError:
            print(bytes(image.buffer) == before, [c.cam_id for c in image.cams])
    """, "True [5]"),
}


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="caps the address space through /proc and RLIMIT_AS")
@pytest.mark.parametrize("script, expected", HELPERS.values(), ids=HELPERS.keys())
def test_the_helpers_read_what_they_are_given_once(script, expected):
    assert run_child(script, memory_headroom=256 * 2**20) == expected
