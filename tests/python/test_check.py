"""The configuration check through the module, on the machines of the C++
suite (tests/check/check_fixtures.hpp) built here through the module's own
Updates: the findings, skipped checks and refusals that the C++ operation
gives on the same images (zelk_check_reference prints those), the images
untouched, read-only buffers read in place, and wrong lengths refused naming
the keyword."""

import dataclasses
import math
import os
import struct
import subprocess
from pathlib import Path

import numpy as np
import pytest

import zelk

SIZES = {"user": zelk.ZelkUCSize, "factory": zelk.ZelkFCSize, "trajectory": zelk.ZelkTrajSize,
         "cam": zelk.ZelkCamSize, "v113": zelk.V113_SIZE}


def reference_program():
    """zelk_check_reference of the build whose module is tested: named by
    ZELK_CHECK_REFERENCE, or beside the module (build/<preset>/python/zelk)
    among the build's test programs."""
    named = os.environ.get("ZELK_CHECK_REFERENCE")
    path = Path(named) if named else Path(zelk.__file__).resolve().parents[2] / "tests" / "zelk_check_reference"
    if not path.is_file():
        pytest.fail(f"no {path}: build the tests' zelk_check_reference, or name it in ZELK_CHECK_REFERENCE")
    return path


def escaped(text):
    """A part of a line as zelk_check_reference writes it."""
    out = []
    for c in text:
        if c == "\\":
            out.append("\\\\")
        elif c in "\t\n\r":
            out.append({"\t": "\\t", "\n": "\\n", "\r": "\\r"}[c])
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append(f"\\x{ord(c):02x}")
        else:
            out.append(c)
    return "".join(out)


def reference(tmp_path, *arguments, **images):
    """What the C++ operation gives: the lines of zelk_check_reference on
    `images` (kind to bytes) written to files; its message when it refuses."""
    for kind, image in images.items():
        path = tmp_path / f"{kind}.img"
        path.write_bytes(bytes(image))
        arguments += (f"{kind}={path}",)
    done = subprocess.run([reference_program(), *arguments], capture_output=True, timeout=120)
    if done.returncode != 0:
        prefix = b"zelk_check_reference: "
        assert done.returncode == 2 and done.stderr.startswith(prefix), done.stderr
        return done.stderr[len(prefix):].decode().rstrip("\n")
    text = done.stdout.decode()
    return text.split("\n")[:-1] if text else []


def as_reference_lines(result):
    """The binding's result in the lines of zelk_check_reference."""
    def joined(*parts):
        return "\t".join(escaped(str(p)) for p in parts)
    return ([joined("finding", f.rule, f.severity.value, f.image.value, f.field, "" if f.entry is None else f.entry,
                    "" if f.id is None else f.id, " ".join(map(str, f.related)), f.message) for f in result.findings]
            + [joined("skipped", s.rule, s.image.value, s.reason) for s in result.skipped])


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

    def expect_the_cpp_result(self, tmp_path):
        """The binding's findings and skipped checks on the images given are the C++ operation's."""
        result = self.check()
        assert as_reference_lines(result) == reference(tmp_path, **{kind: self.images[kind] for kind in self.given})
        return result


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


# The C++ suite's cases (check_user_image_test.cpp, check_tables_test.cpp),
# each with the rules of the findings it gives; the findings themselves are
# compared whole with the C++ operation's.
CASES = [
    (address_octets, ["address-octet", "address-octet"]),
    (two_tiles_on_one_cell, ["tile-cell-taken", "mover-overlap"]),
    (two_master_nodes, ["master-node-duplicate"]),
    (layout_edited_after_finalizing, ["positions-stale", "positions-stale"]),
    (duplicate_trajectory_id, ["trajectory-id-duplicate"]),
    (step_too_fast_in_x, ["step-too-fast"]),
    (axis_id_outside_the_axes, ["table-unreadable"]),
    (runs_that_share_a_block_or_leave_the_pool, ["run-overlap", "run-outside-pool"]),
    (v113_cam_value_nan, ["non-finite"]),
]


@pytest.mark.parametrize("break_it, rules", CASES, ids=[case.__name__ for case, _ in CASES])
def test_gives_the_findings_of_the_cpp_operation(break_it, rules, tmp_path):
    m = Machine()
    break_it(m)
    result = m.expect_the_cpp_result(tmp_path)
    assert [f.rule for f in result.findings] == rules
    assert result.skipped == ()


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


def test_a_never_finalized_image_and_the_checks_that_need_a_factory_image(tmp_path):
    # The C test's images: a user image and a cam table of zeros.
    images = {"user": bytearray(zelk.ZelkUCSize), "cam": bytearray(zelk.ZelkCamSize)}
    result = zelk.check_configuration(**images)
    assert as_reference_lines(result) == reference(tmp_path, **images)
    assert [(f.rule, f.image, f.field, f.entry, f.id) for f in result.findings] == [
        ("not-finalized", zelk.ImageKind.USER, "finalize_scalar", None, None)]
    assert [(s.rule, s.image) for s in result.skipped] == [
        (rule, zelk.ImageKind.USER) for rule in ("positions-stale", "mover-off-floor", "mover-overlap")]


def test_without_a_user_image_the_speeds_are_skipped(tmp_path):
    m = Machine()
    m.given = {"factory", "trajectory", "cam"}
    step_too_fast_in_x(m)
    result = m.expect_the_cpp_result(tmp_path)
    assert result.findings == ()
    assert [(s.rule, s.image) for s in result.skipped] == [("step-too-fast", zelk.ImageKind.TRAJECTORY)] * 3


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
def test_an_image_of_another_length_is_refused_naming_its_keyword(keyword, tmp_path):
    # The other images, all of the right length, show that the refusal names
    # the one at fault; an empty buffer is given, not absent. The C++
    # operation, given the one image, refuses it with the same message.
    images = {kind: bytes(size) for kind, size in SIZES.items()}
    for wrong in (0, SIZES[keyword] - 1, SIZES[keyword] + 1):
        with pytest.raises(zelk.OutOfRangeError) as refused:
            zelk.check_configuration(**{**images, keyword: bytes(wrong)})
        assert refused.value.parameter == keyword
        assert str(refused.value).startswith(reference(tmp_path, **{keyword: bytes(wrong)}))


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


def test_the_rules_are_the_librarys_in_its_order(tmp_path):
    rules = zelk.check_rules()
    assert ["\t".join(escaped(p) for p in ("rule", r.id, r.severity.value, r.summary)) for r in rules] == \
        reference(tmp_path, "rules")
    assert all(isinstance(r.severity, zelk.CheckSeverity) for r in rules)
