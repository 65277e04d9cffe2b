"""The configuration check through the module, on the machines of the C++
suite (tests/check/check_fixtures.hpp) built here through the module's own
Updates: the same rule ids, places and messages as the C++ operation gives,
the images untouched, read-only buffers read in place, and wrong lengths
refused naming the keyword."""

import dataclasses
import math
import re
import struct
from pathlib import Path

import numpy as np
import pytest

import zelk

SIZES = {"user": zelk.ZelkUCSize, "factory": zelk.ZelkFCSize, "trajectory": zelk.ZelkTrajSize,
         "cam": zelk.ZelkCamSize, "v113": zelk.V113_SIZE}


def put(image, kind, name, value):
    """A field that no Update writes, at the catalogue's offset, by its type."""
    field = zelk.find_field(kind, name)
    struct.pack_into({"int32": "<i", "float32": "<f", "float64": "<d"}[field.type], image, field.offset,
                     int(value) if field.type == "int32" else value)


def floor():
    """The samples' floor: 12 tiles on a 4 x 3 layout, tile i at grid
    (i % 4, i // 4) with Logic_ID and tvl_id i + 1, link record 2 the master node."""
    base = zelk.ZelkTavelLayoutBase(tavel_count=12, layout_x_size=4, layout_y_size=3, gap_x_position=0.5)
    tiles = [zelk.ZelkTavelGridPosition(tavel_x_grid_position=i % 4, tavel_y_grid_position=i // 4, logic_id=i + 1,
                                        zone_x_id=10 + i % 3) for i in range(12)]
    links = [zelk.ZelkTavelLinkParams(tvl_id=i + 1, cluster_id=1, node_id=0 if i == 2 else i + 1, step_num=i,
                                      data=np.arange(128, dtype=np.int32) * (i + 1)) for i in range(12)]
    return base, tiles, links


def slow_trajectory(traj_id):
    # Well inside the samples' limits (XY 2.5 m/s, Z 0.5 m/s, RZ 1.5 rad/s).
    p = np.arange(6.0)
    points = np.zeros((6, 7))
    points[:, 0], points[:, 1], points[:, 2], points[:, 5] = 0.25 + 0.01 * p, 0.5, 0.001 * p, 0.01 * p
    return zelk.ZelkTrajectoryData(traj_id=traj_id, time_interval_secs=0.01,
                                   active_axis=[True, True, True, False, False, True, False], traj_points=points)


def small_cam(cam_id):
    return zelk.ZelkCamData(cam_id=cam_id, pos_interval_m=0.001, vel_factor=1.0, accel_factor=0.5,
                            cam_points=[0.0, 0.1, 0.2, 0.4, 0.8])


class Machine:
    """The samples' machine: a finalized user image of 12 tiles and 8 movers,
    its factory image, and three slow trajectories and two cams stored in the
    current tables and in a v1.13 image alike; it breaks no rule. `given`
    chooses which images the check is given."""

    def __init__(self):
        self.images = {kind: bytearray(size) for kind, size in SIZES.items()}
        self.given = {"user", "factory", "trajectory", "cam"}
        factory = self.images["factory"]
        put(factory, "factory", "tavel_size", 0.24)
        put(factory, "factory", "max_xy_accel", 20.0)
        put(factory, "factory", "max_xy_speed", 2.5)
        for i in range(zelk.MAXMOVERSHAPE):
            put(factory, "factory", f"glidon_size_x[{i}]", 0.1 + 0.01 * i)
            put(factory, "factory", f"glidon_size_y[{i}]", 0.2 + 0.01 * i)
        user = self.images["user"]
        zelk.update_system_settings(user, zelk.ZelkSysConfig(
            operation_mode=1, control_mode=2, fieldbus_type=3, fb_device_name=4, eip_address=[192, 168, 1, 20],
            xid_mode=5, sys_unit_type=6, fb_interface_type=7, system_sync_mode=8))
        zelk.update_glidon_settings(user, zelk.ZelkGlidonConfig(
            glidon_type=1, glidon_count=8, cg_scaling_factor=3, default_z_mm=2.5, default_rx_mr=1.25, max_z_speed=0.5,
            max_rxy_speed=0.75, max_rz_speed=1.5, max_estop_accel=30.0))
        self.store_floor(*floor())
        zelk.update_feedback_settings(user, [11, -12, 13])
        self.finalize()
        self.trajectories = [slow_trajectory(i) for i in (1, 2, 3)]
        self.cams = [small_cam(i) for i in (1, 2)]
        self.store_tables()

    def store_floor(self, base, tiles, links):
        zelk.update_tavel_layout(self.images["user"], base, tiles, links)

    def finalize(self):
        ext = zelk.get_ext_vars(self.images["user"], self.images["factory"])
        zelk.finalize_user_settings(self.images["user"], ext.tavel_size)

    def store_tables(self):
        t, c, v113 = self.images["trajectory"], self.images["cam"], self.images["v113"]
        zelk.update_trajectory_settings(t, len(self.trajectories), self.trajectories)
        zelk.update_cam_settings(c, len(self.cams), self.cams)
        zelk.update_trajectory_settings_v113(v113, len(self.trajectories), self.trajectories)
        zelk.update_cam_settings_v113(v113, len(self.cams), self.cams)

    def check(self):
        return zelk.check_configuration(**{kind: self.images[kind] for kind in self.given})


def line(f):
    """A finding in one line: "rule severity image field #entry id N: message",
    without the parts a finding does not have."""
    text = f"{f.rule} {f.severity.value} {f.image.value}"
    text += f" {f.field}" if f.field else ""
    text += f" #{f.entry}" if f.entry is not None else ""
    text += f" id {f.id}" if f.id is not None else ""
    return f"{text}: {f.message}"


def lines(result):
    return [line(f) for f in result.findings]


def skipped(result):
    return [f"{s.rule} {s.image.value}: {s.reason}" for s in result.skipped]


def address_octets(m):
    settings = zelk.get_system_settings(m.images["user"])
    settings.eip_address = [192, 300, 1, -1]
    zelk.update_system_settings(m.images["user"], settings)


def two_tiles_on_one_cell(m):
    base, tiles, links = floor()
    tiles[4].tavel_y_grid_position = 0
    m.store_floor(base, tiles, links)
    m.finalize()


def two_master_nodes(m):
    base, tiles, links = floor()
    links[7].node_id = 0
    m.store_floor(base, tiles, links)
    m.finalize()


def layout_edited_after_finalizing(m):
    base, tiles, links = floor()
    tiles[0].tavel_x_grid_position, tiles[1].tavel_x_grid_position = 1, 0
    m.store_floor(base, tiles, links)


def duplicate_trajectory_id(m):
    m.trajectories[2].traj_id = 1
    m.store_tables()


def step_too_fast_in_x(m):
    m.trajectories[0].traj_points[4, 0] += 0.03
    m.store_tables()


def axis_id_outside_the_axes(m):
    put(m.images["trajectory"], "trajectory", "traj_desc[0].axis_id[1]", 9)


def runs_that_share_a_block_or_leave_the_pool(m):
    put(m.images["trajectory"], "trajectory", "traj_desc[1].axis_start_block[0]", 0)
    put(m.images["cam"], "cam", "cam_desc[1].start_block", 256)


def v113_cam_value_nan(m):
    m.given = {"user", "factory", "v113"}
    m.cams[0].cam_points[4] = math.nan
    m.store_tables()


# The C++ suite's cases (check_user_image_test.cpp, check_tables_test.cpp)
# with the whole of each message that the C++ operation gives.
CASES = [
    (address_octets, [
        "address-octet error user eip_address[1] #1: EIPAddress entry 1 is 300, outside the octet's 0 to 255",
        "address-octet error user eip_address[3] #3: EIPAddress entry 3 is -1, outside the octet's 0 to 255",
    ]),
    (two_tiles_on_one_cell, [
        "tile-cell-taken error user tavel_grid_x[4] #4 id 5: tile 5 at grid (0, 0) lies on the cell of tile 1",
        "mover-overlap error user glidon_init_x[4] #4: mover 5 at (0.12, 0.12) m overlaps mover 1 at "
        "(0.12, 0.12) m; movers of shape 1 are 0.12 x 0.12 m",
    ]),
    (two_master_nodes, [
        "master-node-duplicate warning user tavel_link[7].node_id #7 id 8: tavel_link[7] also has node_id 0; "
        "only the first, tavel_link[2], names the master node",
    ]),
    (layout_edited_after_finalizing, [
        "positions-stale error user glidon_init_x[0] #0: mover 1 stands at (0.12, 0.12) m; "
        "FinalizeUserSettings computes (0.36, 0.12) m for the current layout and tile size 0.24 m",
        "positions-stale error user glidon_init_x[1] #1: mover 2 stands at (0.36, 0.12) m; "
        "FinalizeUserSettings computes (0.12, 0.12) m for the current layout and tile size 0.24 m",
    ]),
    (duplicate_trajectory_id, [
        "trajectory-id-duplicate error trajectory traj_desc[2].traj_id #2 id 1: trajectory 1 (traj_desc[2]) "
        "carries trajID 1, as traj_desc[0] does",
    ]),
    (step_too_fast_in_x, [
        "step-too-fast error trajectory point_pool[0][4] #0 id 1: trajectory 1 (traj_desc[0]): 1 step moves "
        "in X-Y faster than MaxXYSpeedRO 2.5 m/s; the fastest, from point 3 to 4, at 4 m/s",
    ]),
    (axis_id_outside_the_axes, [
        "table-unreadable error trajectory: GetTrajectorySettings: stored axis_id 9 lies outside 0 to 6",
    ]),
    (runs_that_share_a_block_or_leave_the_pool, [
        "run-overlap error trajectory traj_desc[1].axis_start_block[0] #1 id 2: trajectory 2 (traj_desc[1]) axis X: "
        "its run, blocks 0 to 0, shares blocks with the run of trajectory 1 (traj_desc[0]) axis X (blocks 0 to 0)",
        "run-outside-pool error cam cam_desc[1].start_block #1 id 2: cam 2 (cam_desc[1]): its run of 5 points, "
        "blocks 256 to 256, reaches outside blocks 0 to 255 of point_pool",
    ]),
    (v113_cam_value_nan, [
        "non-finite error v113 cam_block.point_pool[0][4] #0 id 1: cam 1 (cam_block.cam_desc[0]): 1 value "
        "not finite, the first NaN at point 4",
    ]),
]


@pytest.mark.parametrize("break_it, expected", CASES, ids=[case.__name__ for case, _ in CASES])
def test_gives_the_findings_of_the_cpp_operation(break_it, expected):
    m = Machine()
    break_it(m)
    result = m.check()
    assert lines(result) == expected
    assert skipped(result) == []


def test_a_finding_names_the_entries_that_share_its_cause():
    m = Machine()
    two_tiles_on_one_cell(m)
    assert [(f.rule, f.entry, f.related) for f in m.check().findings] == [
        ("tile-cell-taken", 4, (0,)), ("mover-overlap", 4, (0,))]
    address_octets(m)
    assert m.check().findings[0].related == ()


def test_the_samples_machine_breaks_no_rule_and_a_finding_is_a_frozen_record():
    m = Machine()
    m.given = set(SIZES)
    result = m.check()
    assert (result.findings, result.skipped) == ((), ())

    address_octets(m)
    finding = m.check().findings[0]
    assert (finding.rule, finding.severity, finding.image, finding.field, finding.entry, finding.id) == (
        "address-octet", zelk.CheckSeverity.ERROR, zelk.ImageKind.USER, "eip_address[1]", 1, None)
    assert finding.severity == "error" and finding.image == "user"
    with pytest.raises(dataclasses.FrozenInstanceError):
        finding.rule = "other"  # type: ignore[misc]
    assert isinstance(m.check().findings, tuple)


def test_a_never_finalized_image_and_the_checks_that_need_a_factory_image():
    # The C test's images: a user image and a cam table of zeros.
    result = zelk.check_configuration(user=bytearray(zelk.ZelkUCSize), cam=bytearray(zelk.ZelkCamSize))
    assert result.findings == (zelk.CheckFinding(
        "not-finalized", zelk.CheckSeverity.ERROR, zelk.ImageKind.USER, "finalize_scalar", None, None,
        "finalize_scalar is 0 and finalize_word 0, where FinalizeUserSettings stores 10 and 0: "
        "the image was never finalized"),)
    assert skipped(result) == [
        "positions-stale user: no factory image gives the tile size and the mover sizes",
        "mover-off-floor user: no factory image gives the tile size and the mover sizes",
        "mover-overlap user: no factory image gives the tile size and the mover sizes",
    ]


def test_without_a_user_image_the_speeds_are_skipped():
    m = Machine()
    m.given = {"factory", "trajectory", "cam"}
    step_too_fast_in_x(m)
    result = m.check()
    assert lines(result) == []
    assert skipped(result) == [
        "step-too-fast trajectory: no user image gives the mover limits: steps in X-Y are not checked",
        "step-too-fast trajectory: no user image gives the mover limits: steps along Z are not checked",
        "step-too-fast trajectory: no user image gives the mover limits: steps about Z are not checked",
    ]


def test_no_image_no_finding_and_no_image_written():
    assert zelk.check_configuration() == zelk.CheckResult((), ())
    # A finding in every image, so that every part of the check reads.
    m = Machine()
    m.given = set(SIZES)
    m.trajectories[2].traj_id = 1
    m.cams[1].cam_points[0] = math.nan
    m.store_tables()
    put(m.images["user"], "user", "glidon_init_x[0]", 1.0)
    put(m.images["factory"], "factory", "max_xy_speed", -1.0)
    before = {kind: bytes(image) for kind, image in m.images.items()}
    result = m.check()
    assert len(result.findings) == 7, "\n".join(lines(result))
    assert {kind: bytes(image) for kind, image in m.images.items()} == before
    assert m.check() == result


def test_read_only_buffers_are_read_in_place():
    m = Machine()
    address_octets(m)
    expected = lines(m.check())
    user = m.images["user"]
    frozen = np.frombuffer(bytes(user), dtype=np.uint8)
    assert not frozen.flags.writeable
    for read_only in (bytes(user), memoryview(user).toreadonly(), frozen):
        assert lines(zelk.check_configuration(user=read_only, factory=bytes(m.images["factory"]))) == expected
    # Any C-contiguous buffer of the image's bytes, whatever its item type.
    assert lines(zelk.check_configuration(user=np.frombuffer(user, dtype=np.int32),
                                          factory=m.images["factory"])) == expected


@pytest.mark.parametrize("keyword", list(SIZES))
def test_an_image_of_another_length_is_refused_naming_its_keyword(keyword):
    # The other images, all of the right length, show that the refusal names
    # the one at fault; an empty buffer is given, not absent.
    what = {"user": "a user configuration image", "factory": "a factory configuration image",
            "trajectory": "a trajectory table image", "cam": "a cam table image", "v113": "a v1.13 combined image"}
    images = {kind: bytes(size) for kind, size in SIZES.items()}
    for wrong in (0, SIZES[keyword] - 1, SIZES[keyword] + 1):
        with pytest.raises(zelk.OutOfRangeError) as refused:
            zelk.check_configuration(**{**images, keyword: bytes(wrong)})
        assert refused.value.parameter == keyword
        assert str(refused.value).startswith(
            f"check_configuration: {keyword} holds {wrong} bytes, not the {SIZES[keyword]} of {what[keyword]}")


@pytest.mark.parametrize("value, complaint", [
    ("user", "is str, not a buffer"),
    (12, "is int, not a buffer"),
    (np.zeros((2, zelk.ZelkUCSize), dtype=np.uint8)[:, 0], "not contiguous"),
])
def test_what_is_not_an_image_buffer_is_refused_before_anything_is_checked(value, complaint):
    with pytest.raises(zelk.ArgumentTypeError, match=complaint) as refused:
        zelk.check_configuration(bytes(zelk.ZelkUCSize), cam=value)
    assert refused.value.parameter == "cam"


def test_an_opened_image_checks_itself_with_the_other_images_of_its_machine(tmp_path):
    m = Machine()
    step_too_fast_in_x(m)
    path = tmp_path / "table.img"
    path.write_bytes(m.images["trajectory"])
    with zelk.open(path) as table, zelk.open(bytes(m.images["user"])) as user:
        assert [f.rule for f in table.check(user=user, factory=m.images["factory"]).findings] == ["step-too-fast"]
        assert len(table.check().skipped) == 3
        with pytest.raises(TypeError, match="this image is the trajectory image"):
            table.check(trajectory=m.images["trajectory"])


def test_the_rules_are_the_librarys_in_its_order():
    rules = zelk.check_rules()
    text = (Path(__file__).resolve().parents[2] / "src" / "check" / "rules.def").read_text()
    declared = re.findall(r'^ZELK_CHECK_RULE\(\w+, "([\w-]+)", (\w+), "(.*)"\)$', text, re.M)
    assert [(r.id, r.severity.value, r.summary) for r in rules] == declared
    assert all(isinstance(r.severity, zelk.CheckSeverity) for r in rules)
