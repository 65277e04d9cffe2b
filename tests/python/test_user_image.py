"""The user configuration image operations: bytes at the layout's literal
offsets, what comes back, and what stays untouched."""

import struct

import numpy as np
import pytest

import zelk
from conftest import f32, f64, i32, i32s, patterned


def test_system_settings_land_at_their_offsets_and_round_trip():
    image = patterned(zelk.ZelkUCSize)
    before = bytes(image)
    settings = zelk.ZelkSysConfig(operation_mode=1, control_mode=-2, fieldbus_type=3, fb_device_name=4,
                                  eip_address=[192, 168, 1, 20], xid_mode=5, x_scan_mode=9, sys_unit_type=6,
                                  fb_interface_type=7, system_sync_mode=8, sys_update_period=11, n_cycles=12)
    zelk.update_system_settings(image, settings)

    assert [i32(image, o) for o in (0, 4, 16, 24, 56, 60, 72, 76)] == [1, -2, 5, 6, 3, 8, 7, 4]
    assert i32s(image, 80, 4) == [192, 168, 1, 20]
    written = set(range(0, 8)) | set(range(16, 20)) | set(range(24, 28)) | set(range(56, 64)) | set(range(72, 96))
    assert all(image[i] == before[i] for i in range(200) if i not in written)
    assert image[96:] == before[96:]

    kept = zelk.ZelkSysConfig(sys_update_period=11, n_cycles=12)
    read = zelk.get_system_settings(image, kept)
    assert read is kept
    assert read == zelk.ZelkSysConfig(operation_mode=1, control_mode=-2, fieldbus_type=3, fb_device_name=4,
                                      eip_address=[192, 168, 1, 20], xid_mode=5, x_scan_mode=3, sys_unit_type=6,
                                      fb_interface_type=7, system_sync_mode=8, sys_update_period=11, n_cycles=12)


@pytest.mark.parametrize("address, stored", [
    ([1, 2, 3], [0, 0, 0, 0]),
    ([], [0, 0, 0, 0]),
    ((1, 2, 3, 4, 5, 6), [1, 2, 3, 4]),
    (np.array([9, 8, 7, 6], dtype=np.int64), [9, 8, 7, 6]),
])
def test_an_address_of_fewer_than_four_entries_is_stored_as_zeros(user_image, address, stored):
    user_image[80:96] = b"\xff" * 16
    zelk.update_system_settings(user_image, zelk.ZelkSysConfig(eip_address=address))
    assert i32s(user_image, 80, 4) == stored
    assert zelk.get_system_settings(user_image).eip_address == stored


def test_glidon_settings_convert_units_and_fill_the_read_only_fields(user_image, factory_image):
    struct.pack_into("<dd", user_image, 22232, 4.5, 5.5)  # default_xy_accel, default_xy_speed
    struct.pack_into("<dd", factory_image, 3632, 6.5, 7.5)  # max_xy_accel, max_xy_speed
    settings = zelk.ZelkGlidonConfig(glidon_type=3, glidon_count=8, cg_scaling_factor=2, default_z_mm=5.0,
                                     default_rx_mr=1.5, default_ry_mr=-2.5, default_rz_mr=250.0, max_z_speed=0.25,
                                     max_rxy_speed=2.0, max_rz_speed=3.0, max_estop_accel=40.0,
                                     max_xy_speed_ro=99.0, default_xy_accel_ro=99.0)
    zelk.update_glidon_settings(user_image, settings)

    assert i32(user_image, 12) == 8
    assert i32s(user_image, 19192, 150) == [3] * 150
    assert [f64(user_image, o) for o in (22192, 22200, 22208, 22216)] == [0.005, 0.0015, -0.0025, 0.25]
    assert [f64(user_image, o) for o in (22328, 22336, 22344, 22352)] == [0.25, 2.0, 2.0, 3.0]
    assert i32(user_image, 22368) == 2 and f64(user_image, 22376) == 40.0
    assert (f64(user_image, 22232), f64(user_image, 22240)) == (4.5, 5.5)  # never written

    read = zelk.get_glidon_settings(user_image, factory_image)
    assert (read.max_xy_accel_ro, read.max_xy_speed_ro) == (6.5, 7.5)
    assert (read.default_xy_accel_ro, read.default_xy_speed_ro) == (4.5, 5.5)
    assert read.default_z_mm == 5.0 and read.max_rxy_speed == 2.0 and read.glidon_count == 8


def test_max_rxy_speed_is_read_from_the_y_field(user_image, factory_image):
    struct.pack_into("<dd", user_image, 22336, 1.0, 2.0)
    assert zelk.get_glidon_settings(user_image, factory_image).max_rxy_speed == 2.0


def test_ext_vars_lay_the_built_in_shapes_over_the_factory_sizes(user_image, factory_image):
    struct.pack_into("<d", factory_image, 32, 0.24)
    struct.pack_into("<26d", factory_image, 112, *[1.0 + i for i in range(26)])
    struct.pack_into("<26d", factory_image, 320, *[100.0 + i for i in range(26)])
    given = zelk.ZelkExtVars(glidon_size_x_m=np.ones(10))
    ext = zelk.get_ext_vars(user_image, factory_image, given)
    assert ext is given and ext.tavel_size == 0.24
    assert ext.glidon_size_x_m.shape == (26,) and ext.glidon_size_x_m.dtype == np.float64
    assert list(ext.glidon_size_x_m[[0, 2, 8, 15]]) == [0.12, 0.18, 0.21, 0.24]
    assert list(ext.glidon_size_y_m[[3, 9]]) == [0.18, 0.21]
    assert list(ext.glidon_size_x_m[16:]) == [17.0 + i for i in range(10)]
    assert list(ext.glidon_size_y_m[16:]) == [116.0 + i for i in range(10)]


def link(tvl_id, node_id, zone_word=0, cluster_id=1, step_num=0):
    data = np.arange(128, dtype=np.int32) + 1000 * tvl_id
    data[127] = zone_word
    return zelk.ZelkTavelLinkParams(tvl_id=tvl_id, cluster_id=cluster_id, node_id=node_id, step_num=step_num,
                                    data=data)


def test_tavel_layout_writes_grid_links_and_zone_ids_and_derives_the_master(user_image):
    image = patterned(zelk.ZelkUCSize)
    before = bytes(image)
    tiles = [zelk.ZelkTavelGridPosition(tavel_x_grid_position=x, tavel_y_grid_position=y, logic_id=i + 1,
                                        zone_x_id=10 + i, is_master_node=True)
             for i, (x, y) in enumerate([(2, 3), (5, 0), (1, 4)])]
    links = [link(1, 2, cluster_id=7, step_num=8), link(2, 0), link(3, 0)]
    base = zelk.ZelkTavelLayoutBase(tavel_count=3, layout_x_size=6, layout_y_size=5, gap_x_position=0.1)
    zelk.update_tavel_layout(image, base, tiles, links)

    assert [i32(image, 8), i32(image, 22384), i32(image, 22388)] == [3, 6, 5]
    assert image[129632:129640] == b"\xcd\xcc\xcc\x3d" * 2  # float32 0.1 twice in gap_pair
    assert image[129608:129612] == before[129608:129612]  # gap_position is never written
    assert i32s(image, 22392, 4) == [2, 5, 1, 0] and i32s(image, 23192, 4) == [3, 0, 4, 0]
    assert image[22392 + 12:23192] == bytes(800 - 12)
    first = 24000
    assert i32s(image, first, 4) == [1, 7, 2, 8]
    assert i32s(image, first + 16, 3) == [1000, 1001, 1002]
    assert [i32(image, 24524 + 528 * i) for i in range(3)] == [10, 11, 12]  # zone ids by logic_id
    assert image[24000 + 3 * 528:129600] == bytes(197 * 528)

    base_read, layout = zelk.get_tavel_layout(image)
    assert (base_read.tavel_count, base_read.layout_x_size) == (3, 6)
    assert base_read.gap_x_position == f32(before, 129608) or np.isnan(base_read.gap_x_position)
    assert [(t.tavel_x_grid_position, t.tavel_y_grid_position) for t in layout] == [(2, 3), (5, 0), (1, 4)]
    assert [t.is_master_node for t in layout] == [False, True, False]
    assert [(t.logic_id, t.cluster_id, t.zone_x_id) for t in layout] == [(1, 1, 10), (2, 1, 11), (3, 1, 12)]


def test_tavel_layout_of_no_tiles_needs_no_sequences_and_clears_both_blocks(user_image):
    user_image[22392:129600] = b"\xff" * (129600 - 22392)
    zelk.update_tavel_layout(user_image, zelk.ZelkTavelLayoutBase(tavel_count=-1), None, None)
    assert i32(user_image, 8) == -1
    assert user_image[22392:23992] == bytes(1600) and user_image[24000:129600] == bytes(105600)
    with pytest.raises(zelk.NegativeLengthError, match="tavel_count -1"):
        zelk.get_tavel_layout(user_image)


def test_link_data_beyond_128_words_is_ignored(user_image):
    words = np.arange(130, dtype=np.uint16)
    zelk.update_tavel_layout(user_image, zelk.ZelkTavelLayoutBase(tavel_count=1), [zelk.ZelkTavelGridPosition()],
                             [zelk.ZelkTavelLinkParams(tvl_id=5, data=words)])
    assert i32s(user_image, 24016, 128) == list(range(128))
    assert i32(user_image, 24528) == 0


@pytest.mark.parametrize("operation_mode, glidon_type, positions", [
    (1, 1, [(2.5, 3.5), (5.5, 0.5), (0.0, 0.0)]),  # one per tile, bounded by the tile count
    (0, 1, [(2.25, 3.25), (2.75, 3.75), (2.75, 3.25)]),  # four per tile
    (1, 0, [(2.25, 3.25), (2.75, 3.75), (2.75, 3.25)]),
])
def test_finalize_places_the_movers_on_the_tile_grid(user_image, operation_mode, glidon_type, positions):
    struct.pack_into("<d", user_image, 22288, 3.0)
    struct.pack_into("<i", user_image, 7308, 77)
    zelk.update_system_settings(user_image, zelk.ZelkSysConfig(operation_mode=operation_mode))
    zelk.update_glidon_settings(user_image, zelk.ZelkGlidonConfig(glidon_type=glidon_type, glidon_count=3))
    zelk.update_tavel_layout(user_image, zelk.ZelkTavelLayoutBase(tavel_count=2),
                             [zelk.ZelkTavelGridPosition(tavel_x_grid_position=2, tavel_y_grid_position=3),
                              zelk.ZelkTavelGridPosition(tavel_x_grid_position=5, tavel_y_grid_position=0)],
                             [link(1, 0), link(2, 1)])
    struct.pack_into("<d", user_image, 19792 + 8 * 3, 9.0)  # an earlier, larger mover count
    zelk.finalize_user_settings(user_image, 1.0)
    assert [(f64(user_image, 19792 + 8 * i), f64(user_image, 20992 + 8 * i)) for i in range(3)] == positions
    assert f64(user_image, 19792 + 8 * 3) == 0.0
    assert f64(user_image, 22288) == 10.0 and i32(user_image, 7308) == 0


def test_feedback_list_round_trips_and_clears_the_unused_slots(user_image):
    user_image[243728:243760] = b"\xff" * 32
    zelk.update_feedback_settings(user_image, [-1, 2, 2147483647])
    assert i32(user_image, 243728) == 3
    assert i32s(user_image, 243732, 7) == [-1, 2, 2147483647, 0, 0, 0, 0]
    assert zelk.get_feedback_settings(user_image) == [-1, 2, 2147483647]
    zelk.update_feedback_settings(user_image, np.array([], dtype=np.int32))
    assert zelk.get_feedback_settings(user_image) == []


def test_feedback_codes_that_view_the_image_are_stored_as_given(user_image):
    # A numpy view of the image's own codes: the block is cleared before it is
    # written, so the codes must have been read first.
    zelk.update_feedback_settings(user_image, [11, 22, 33, 44])
    codes = np.frombuffer(user_image, dtype="<i4", count=3, offset=243736)
    zelk.update_feedback_settings(user_image, codes)
    assert i32(user_image, 243728) == 3
    assert i32s(user_image, 243732, 7) == [22, 33, 44, 0, 0, 0, 0]


def test_a_zero_user_image_reads_back_as_zeros(user_image, factory_image):
    assert zelk.get_system_settings(user_image) == zelk.ZelkSysConfig(x_scan_mode=3)
    assert zelk.get_glidon_settings(user_image, factory_image) == zelk.ZelkGlidonConfig()
    assert zelk.get_tavel_layout(user_image) == (zelk.ZelkTavelLayoutBase(), [])
    assert zelk.get_feedback_settings(user_image) == []
