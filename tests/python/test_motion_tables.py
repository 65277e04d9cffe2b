"""Trajectory and cam tables: bytes at the layouts' literal offsets, the arrays
handed in and out, the v1.13 blocks, and agreement with the numpy peer."""

import gc
import struct
import weakref

import numpy as np
import pytest

import numpy_peer
import zelk
from conftest import f32, f32s, i32, i32s

TRAJ_DESC, TRAJ_POOL = 8, 17928
CAM_DESC, CAM_POOL = 8, 14344
V113_TRAJ, V113_CAM = 120812, 7478768


def points(n, scale=1.0):
    return (np.arange(n * 7, dtype=np.float64).reshape(n, 7) + 0.1) * scale


def trajectory(n, axes, **fields):
    return zelk.ZelkTrajectoryData(active_axis=[a in axes for a in range(7)], traj_points=points(n), **fields)


def test_trajectory_update_writes_descriptors_and_runs_at_their_offsets(trajectory_image):
    trajectory_image[4:8] = b"\xaa\xbb\xcc\xdd"
    records = [trajectory(1025, {1}, traj_id=7, time_interval_secs=0.001, motion_axis_mode=-3,
                          description=b"first"),
               trajectory(3, {0, 4, 6}, traj_id=8, description=b"x" * 250)]
    zelk.update_trajectory_settings(trajectory_image, 2, records)

    assert i32(trajectory_image, 0) == 2 and trajectory_image[4:8] == b"\xaa\xbb\xcc\xdd"
    d0, d1 = TRAJ_DESC, TRAJ_DESC + 280
    assert i32s(trajectory_image, d0, 3) == [1, -3, 0]  # axis_count, motion_axis_mode, desc_reserved
    assert i32s(trajectory_image, d0 + 12, 7) == [1, 0, 0, 0, 0, 0, 0]
    assert i32s(trajectory_image, d0 + 40, 7) == [0] * 7
    assert f32(trajectory_image, d0 + 68) == np.float32(0.001)
    assert i32s(trajectory_image, d0 + 72, 2) == [1025, 7]
    assert trajectory_image[d0 + 80:d0 + 280] == b"first" + bytes(195)
    # Point p of axis 1 at block p div 1024, slot p mod 1024; the run takes two blocks.
    pool = np.frombuffer(trajectory_image, dtype="<f4", offset=TRAJ_POOL)
    assert f32(trajectory_image, TRAJ_POOL + 4 * 5) == np.float32(points(1025)[5, 1])
    assert f32(trajectory_image, TRAJ_POOL + 4096 + 0) == np.float32(points(1025)[1024, 1])
    assert not pool[1025:2048].any()

    assert i32s(trajectory_image, d1 + 12, 3) == [0, 4, 6]
    assert i32s(trajectory_image, d1 + 40, 3) == [2, 3, 4]
    assert trajectory_image[d1 + 80:d1 + 280] == b"x" * 200
    assert f32s(trajectory_image, TRAJ_POOL + 4096 * 3, 3) == list(points(3)[:, 4].astype(np.float32))

    back = zelk.get_trajectory_settings(trajectory_image)
    assert [t.traj_id for t in back] == [7, 8]
    assert back[0].active_axis == [False, True, False, False, False, False, False]
    assert back[0].time_interval_secs == float(np.float32(0.001))
    assert back[1].description == b"x" * 200
    expected = np.zeros((3, 7))
    expected[:, [0, 4, 6]] = points(3)[:, [0, 4, 6]].astype(np.float32)
    assert np.array_equal(back[1].traj_points, expected)


def test_a_get_hands_out_c_contiguous_float64_arrays_that_outlive_everything():
    image = bytearray(zelk.ZelkTrajSize)
    zelk.update_trajectory_settings(image, 2, [trajectory(5, {0, 1}), trajectory(0, {2})])
    first, second = zelk.get_trajectory_settings(image)
    pts = first.traj_points
    assert pts.shape == (5, 7) and pts.dtype == np.float64 and pts.flags.c_contiguous and pts.flags.writeable
    assert second.traj_points.shape == (0, 7) and second.active_axis[2]
    expected = pts.copy()
    owner = weakref.ref(first)
    del first, second, image
    gc.collect()
    assert owner() is None
    np.zeros(zelk.ZelkTrajSize, dtype=np.uint8)  # reuse what the image held
    assert np.array_equal(pts, expected)
    pts[0, 0] = 42.0  # the caller's to change


def test_a_get_fills_the_array_without_a_second_copy(trajectory_image):
    zelk.update_trajectory_settings(trajectory_image, 1, [trajectory(2000, set(range(7)))])
    got = zelk.get_trajectory_settings(trajectory_image)[0].traj_points
    # The array wraps the library's points; no numpy array owns a copy of them.
    assert not got.flags.owndata and not isinstance(got.base, np.ndarray)


@pytest.mark.parametrize("make", [
    pytest.param(lambda p: p.astype(np.float32), id="float32"),
    pytest.param(lambda p: np.asfortranarray(p), id="fortran-order"),
    pytest.param(lambda p: np.repeat(p, 2, axis=0)[::2], id="strided-view"),
    pytest.param(lambda p: p.astype(">f8"), id="big-endian"),
    pytest.param(lambda p: p.round().astype(np.int64), id="int64"),
    pytest.param(lambda p: p.tolist(), id="nested-list"),
])
def test_points_of_any_number_dtype_and_layout_are_accepted(trajectory_image, make):
    given = points(1500, 0.01)
    reference = bytearray(zelk.ZelkTrajSize)
    zelk.update_trajectory_settings(
        reference, 1, [zelk.ZelkTrajectoryData(active_axis=[True] * 7,
                                               traj_points=np.asarray(make(given), dtype=np.float64))])
    zelk.update_trajectory_settings(
        trajectory_image, 1, [zelk.ZelkTrajectoryData(active_axis=[True] * 7, traj_points=make(given))])
    assert trajectory_image == reference


def test_a_full_pool_cuts_the_count_to_the_trajectories_that_fit(trajectory_image):
    big = zelk.ZelkTrajectoryData(active_axis=[True] + [False] * 6, traj_points=np.zeros((1790 * 1024, 7)))
    small = trajectory(10, {0, 1, 2}, traj_id=9)
    records = [big, small, trajectory(1, {0})]
    with pytest.warns(zelk.PoolFullWarning, match="UpdateTrajectorySettings: the point pool holds 1 of the 3 "
                                                  "trajectories; the stored count is cut to 1"):
        assert zelk.update_trajectory_settings(trajectory_image, 3, records) == 1
    assert i32(trajectory_image, 0) == 1
    d1 = TRAJ_DESC + 280
    assert i32(trajectory_image, d1) == 0 and i32s(trajectory_image, d1 + 12, 3) == [0, 1, 0]
    assert i32s(trajectory_image, d1 + 40, 3) == [1790, 1791, 0] and i32(trajectory_image, d1 + 76) == 9
    assert len(zelk.get_trajectory_settings(trajectory_image)) == 1
    peer = bytearray(zelk.ZelkTrajSize)
    numpy_peer.update_trajectories(peer, 3, records)
    assert peer == trajectory_image


def test_cam_update_writes_descriptors_and_runs_at_their_offsets(cam_image):
    cam_image[4:8] = b"\x01\x02\x03\x04"
    cams = [zelk.ZelkCamData(cam_id=1, pos_interval_m=0.1, vel_factor=2.0, accel_factor=3.0,
                             description=b"abcde", cam_points=np.arange(1024) + 0.5),
            zelk.ZelkCamData(cam_id=2, cam_points=np.arange(1025, dtype=np.float32)),
            zelk.ZelkCamData(cam_id=3)]
    zelk.update_cam_settings(cam_image, 3, cams)
    assert i32(cam_image, 0) == 3 and cam_image[4:8] == b"\x01\x02\x03\x04"
    d = [CAM_DESC + 224 * i for i in range(3)]
    assert [i32(cam_image, x) for x in d] == [0, 1, 3]  # start_block
    assert f32(cam_image, d[0] + 4) == np.float32(0.1)
    assert i32s(cam_image, d[0] + 8, 2) == [1024, 1]
    assert (f32(cam_image, d[0] + 16), f32(cam_image, d[0] + 20)) == (2.0, 3.0)  # velocity first
    assert cam_image[d[0] + 24:d[0] + 224] == b"abcde" + bytes(195)
    assert f32(cam_image, CAM_POOL + 4 * 1023) == 1023.5
    assert f32(cam_image, CAM_POOL + 4096 * 2) == 1024.0  # second cam's value 1024: block 2, slot 0

    back = zelk.get_cam_settings(cam_image)
    assert (back[0].vel_factor, back[0].accel_factor) == (2.0, 3.0)
    assert back[0].pos_interval_m == float(np.float32(0.1))
    assert back[0].description == b"abcde" + bytes(195)
    assert np.array_equal(back[1].cam_points, np.arange(1025.0)) and back[1].cam_points.dtype == np.float64
    assert back[2].cam_points.shape == (0,)


def test_a_full_cam_pool_keeps_the_descriptor_of_the_cam_that_did_not_fit(cam_image):
    cams = [zelk.ZelkCamData(cam_points=np.ones(262144)), zelk.ZelkCamData(cam_id=5, description=b"late"),
            zelk.ZelkCamData(cam_id=6)]
    with pytest.warns(zelk.PoolFullWarning, match="holds 1 of the 3 cams") as caught:
        assert zelk.update_cam_settings(cam_image, 3, cams) == 1
    assert caught[0].filename == __file__  # the caller's line, not the package's
    assert i32(cam_image, 0) == 1
    d1 = CAM_DESC + 224
    assert i32s(cam_image, d1, 1) == [0] and i32(cam_image, d1 + 12) == 5
    assert cam_image[d1 + 24:d1 + 28] == b"late"
    assert cam_image[d1 + 224:CAM_POOL] == bytes(CAM_POOL - d1 - 224)  # the cams after it are not written
    peer = bytearray(zelk.ZelkCamSize)
    numpy_peer.update_cams(peer, 3, cams)
    assert peer == cam_image


def test_an_update_returns_the_count_it_stored_and_warns_only_when_it_cut(cam_image):
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert zelk.update_cam_settings(cam_image, 2, [zelk.ZelkCamData(), zelk.ZelkCamData()]) == 2
        assert zelk.update_cam_settings(cam_image, -3, None) == -3  # stored as given, no record read
        assert zelk.update_cam_settings(cam_image, 0, []) == 0
    # Warnings made errors: the Update has happened, and the warning is raised.
    with warnings.catch_warnings():
        warnings.simplefilter("error", zelk.PoolFullWarning)
        with pytest.raises(zelk.PoolFullWarning):
            zelk.update_cam_settings(cam_image, 2, [zelk.ZelkCamData(cam_points=np.ones(262144)),
                                                    zelk.ZelkCamData()])
    assert i32(cam_image, 0) == 1


def test_v113_operations_keep_to_their_blocks():
    image = bytearray(b"\x5a" * zelk.V113_SIZE)
    assert zelk.update_trajectory_settings_v113(image, 1, [trajectory(4, {3}, traj_id=11)]) == 1
    assert zelk.update_cam_settings_v113(image, 1, [zelk.ZelkCamData(cam_id=12, cam_points=[1.5, 2.5])]) == 1
    assert image[:V113_TRAJ] == b"\x5a" * V113_TRAJ
    assert i32(image, V113_TRAJ) == 1
    assert i32(image, V113_TRAJ + 4 + 12) == 3 and i32(image, V113_TRAJ + 4 + 76) == 11
    assert f32(image, V113_TRAJ + 17924 + 4) == np.float32(points(4)[1, 3])
    assert i32(image, V113_CAM) == 1 and i32(image, V113_CAM + 4 + 12) == 12
    assert f32s(image, V113_CAM + 14340, 2) == [1.5, 2.5]
    assert [t.traj_id for t in zelk.get_trajectory_settings_v113(bytes(image))] == [11]
    assert list(zelk.get_cam_settings_v113(image)[0].cam_points) == [1.5, 2.5]
    # The trajectory operations need the combined image only through their block.
    zelk.get_trajectory_settings_v113(memoryview(image)[:zelk.V113_TRAJ_SIZE])


def random_trajectories(rng, count):
    records = []
    for i in range(count):
        n = int(rng.integers(0, 3000))
        records.append(zelk.ZelkTrajectoryData(
            traj_id=int(rng.integers(-2**31, 2**31)), time_interval_secs=float(rng.random()),
            motion_axis_mode=int(rng.integers(0, 9)), active_axis=list(rng.random(7) < 0.5),
            description=rng.bytes(int(rng.integers(0, 260))), traj_points=rng.normal(size=(n, 7)) * 1e3))
    return records


def random_cams(rng, count):
    return [zelk.ZelkCamData(cam_id=int(rng.integers(-2**31, 2**31)), pos_interval_m=float(rng.random()),
                             accel_factor=float(rng.normal()), vel_factor=float(rng.normal()),
                             description=rng.bytes(int(rng.integers(0, 260))),
                             cam_points=rng.normal(size=int(rng.integers(0, 9000))))
            for _ in range(count)]


@pytest.mark.parametrize("seed", [1, 2, 3])
@pytest.mark.parametrize("v113", [False, True])
def test_module_and_numpy_peer_agree_on_bytes_and_records(seed, v113):
    rng = np.random.default_rng(seed)
    trajectories, cams = random_trajectories(rng, 40), random_cams(rng, 40)
    update_traj = zelk.update_trajectory_settings_v113 if v113 else zelk.update_trajectory_settings
    get_traj = zelk.get_trajectory_settings_v113 if v113 else zelk.get_trajectory_settings
    update_cam = zelk.update_cam_settings_v113 if v113 else zelk.update_cam_settings
    get_cam = zelk.get_cam_settings_v113 if v113 else zelk.get_cam_settings
    size_traj = zelk.V113_SIZE if v113 else zelk.ZelkTrajSize
    size_cam = zelk.V113_SIZE if v113 else zelk.ZelkCamSize

    ours, theirs = bytearray(size_traj), bytearray(size_traj)
    update_traj(ours, len(trajectories), trajectories)
    numpy_peer.update_trajectories(theirs, len(trajectories), trajectories, v113)
    assert ours == theirs
    assert get_traj(ours) == numpy_peer.get_trajectories(ours, v113)

    ours, theirs = bytearray(size_cam), bytearray(size_cam)
    update_cam(ours, len(cams), cams)
    numpy_peer.update_cams(theirs, len(cams), cams, v113)
    assert ours == theirs
    assert get_cam(ours) == numpy_peer.get_cams(ours, v113)


def test_module_and_peer_agree_where_the_pool_fills():
    big = zelk.ZelkTrajectoryData(active_axis=[True] * 3 + [False] * 4, traj_points=np.ones((597 * 1024, 7)))
    records = [big, trajectory(2000, {0, 1, 2, 3}, traj_id=4)]
    ours, theirs = bytearray(zelk.ZelkTrajSize), bytearray(zelk.ZelkTrajSize)
    with pytest.warns(zelk.PoolFullWarning):
        zelk.update_trajectory_settings(ours, 2, records)
    numpy_peer.update_trajectories(theirs, 2, records)
    assert i32(ours, 0) == 1 and ours == theirs
