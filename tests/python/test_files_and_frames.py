"""Images as files (zelk.open, entries, save), DataFrames of the tables, and
the memory that a Get's arrays keep alive."""

import mmap
import os

import numpy as np
import pandas as pd
import pytest

import zelk
from conftest import i32, patterned


def trajectory(traj_id, n, axes=(0, 1), interval=0.01):
    points = np.arange(n * 7, dtype=np.float64).reshape(n, 7) * 0.5
    return zelk.ZelkTrajectoryData(traj_id=traj_id, time_interval_secs=interval, description=b"t%d" % traj_id,
                                   active_axis=[a in axes for a in range(7)], traj_points=points)


@pytest.fixture
def table_file(tmp_path):
    image = bytearray(zelk.ZelkTrajSize)
    zelk.update_trajectory_settings(image, 2, [trajectory(1, 10), trajectory(2, 2000, (0, 3, 4, 6))])
    path = tmp_path / "traj.bin"
    path.write_bytes(image)
    return path


@pytest.mark.parametrize("kind", list(zelk.ImageKind))
def test_open_tells_the_kind_by_the_length_and_reads_the_file(tmp_path, kind):
    size = {"user": zelk.ZelkUCSize, "factory": zelk.ZelkFCSize, "trajectory": zelk.ZelkTrajSize,
            "cam": zelk.ZelkCamSize, "v113": zelk.V113_SIZE}[kind.value]
    path = tmp_path / "image.bin"
    path.write_bytes(patterned(size))
    with zelk.open(path) as image:
        assert image.kind is kind and len(image) == size and image.buffer.readonly
        assert not isinstance(image.buffer.obj, mmap.mmap) and image.buffer == patterned(size)
    assert zelk.open(bytes(size)).kind is kind


def test_open_refuses_a_length_that_is_no_images(tmp_path):
    path = tmp_path / "short.bin"
    path.write_bytes(bytes(1000))
    with pytest.raises(zelk.OutOfRangeError, match=r"short\.bin holds 1000 bytes, the length of no image \(244016 "
                                                   r"user, .*8541684 v113\)"):
        zelk.open(path)
    with pytest.raises(zelk.MissingArgumentError):
        zelk.open(None)


def test_entries_are_a_sequence_of_the_tables_records(table_file):
    image = zelk.open(table_file)
    entries = image.entries
    assert len(entries) == 2 and [t.traj_id for t in entries] == [1, 2]
    assert entries[-1].traj_id == 2 and [t.traj_id for t in entries[:1]] == [1]
    assert entries[1].traj_points.shape == (2000, 7)
    assert image.trajectories[0] == entries[0]
    with pytest.raises(AttributeError, match="a trajectory image holds no cams"):
        image.cams
    with pytest.raises(zelk.ArgumentTypeError, match="read-only"):
        image.update_trajectories([trajectory(3, 1)])


def test_a_writable_image_changes_in_memory_and_its_file_only_when_saved(table_file, tmp_path):
    before = table_file.read_bytes()
    image = zelk.open(table_file, writable=True)
    entries = image.entries
    assert image.update_trajectories([trajectory(9, 5)]) == 1
    assert [t.traj_id for t in entries] == [9]  # read again after the change
    assert table_file.read_bytes() == before  # the image is a copy in memory: the file is untouched
    copy = image.save(tmp_path / "copy.bin")
    assert [t.traj_id for t in zelk.open(copy).entries] == [9]
    image.save()
    image.close()
    assert i32(table_file.read_bytes(), 0) == 1 and sorted(os.listdir(tmp_path)) == ["copy.bin", "traj.bin"]


def test_open_of_a_buffer_uses_it_in_place():
    buffer = bytearray(zelk.V113_SIZE)
    image = zelk.open(buffer, writable=True)
    assert image.kind is zelk.ImageKind.V113
    with pytest.raises(AttributeError, match="holds trajectories and cams; name one"):
        image.entries
    image.update_cams([zelk.ZelkCamData(cam_id=4, cam_points=[1.0])])
    assert [c.cam_id for c in zelk.get_cam_settings_v113(buffer)] == [4]
    assert [c.cam_id for c in image.cams] == [4] and len(image.trajectories) == 0
    with pytest.raises(zelk.ArgumentTypeError, match="read-only"):
        zelk.open(bytes(zelk.ZelkCamSize), writable=True)


def test_a_trajectory_as_a_dataframe_and_back():
    t = trajectory(5, 4, axes=(0, 3, 6), interval=0.25)
    frame = t.to_frame()
    assert list(frame.columns) == ["X", "RX", "7th"]
    assert frame.index.name == "time_s" and list(frame.index) == [0.0, 0.25, 0.5, 0.75]
    assert np.array_equal(frame["RX"].to_numpy(), t.traj_points[:, 3])
    back = zelk.from_frame(frame)
    expected = t.traj_points.copy()
    expected[:, [1, 2, 4, 5]] = 0.0
    assert back == zelk.ZelkTrajectoryData(traj_id=5, time_interval_secs=0.25, description=b"t5",
                                           active_axis=t.active_axis, traj_points=expected)
    # Without attrs, the interval comes from the index; fields given win.
    bare = pd.DataFrame({"Y": [1.0, 2.0, 3.0]}, index=pd.Index([0.0, 0.5, 1.0], name="time_s"))
    made = zelk.ZelkTrajectoryData.from_frame(bare, traj_id=8)
    assert (made.traj_id, made.time_interval_secs, made.active_axis[:2]) == (8, 0.5, [False, True])
    assert zelk.to_frame(zelk.ZelkTrajectoryData(active_axis=[True] + [False] * 6,
                                                 traj_points=np.ones((2, 7)))).index.name == "point"
    with pytest.raises(zelk.OutOfRangeError, match="column 'Q' names no axis"):
        zelk.from_frame(pd.DataFrame({"Q": [1.0]}))
    with pytest.raises(zelk.OutOfRangeError, match="names an axis twice"):
        zelk.from_frame(pd.DataFrame([[1.0, 2.0]], columns=["X", "X"]))
    with pytest.raises(zelk.ArgumentTypeError, match="column 'Y' holds object values"):
        zelk.from_frame(pd.DataFrame({"Y": ["a"]}))


def test_a_summary_of_a_table(table_file):
    frame = zelk.open(table_file).summary()
    assert list(frame.columns) == ["table", "id", "description", "points", "interval", "duration", "axes",
                                   "blocks"]
    assert frame["id"].tolist() == [1, 2] and frame["description"].tolist() == ["t1", "t2"]
    assert frame["points"].tolist() == [10, 2000] and frame["axes"].tolist() == ["X Y", "X RX RY 7th"]
    assert frame["blocks"].tolist() == [2, 8]
    assert frame["duration"].tolist() == pytest.approx([9 * 0.01, 1999 * 0.01], rel=1e-6)
    cams = zelk.summary([zelk.ZelkCamData(cam_id=3, pos_interval_m=0.5, cam_points=np.ones(1025))])
    assert cams.loc[0, ["table", "id", "points", "duration", "blocks"]].tolist() == ["cams", 3, 1025, 512.0, 2]


def test_each_record_of_a_get_owns_its_arrays(table_file):
    first, second = zelk.get_trajectory_settings(table_file.read_bytes())
    kept = second.traj_points[:5, 0]
    assert kept.base is second.traj_points and second.traj_points.base is not first.traj_points.base
    assert not np.shares_memory(first.traj_points, second.traj_points)
    expected = second.traj_points[:5, 0].copy()
    del first, second
    assert np.array_equal(kept, expected)
