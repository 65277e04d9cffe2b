// The byte layouts of every image the library reads or writes, declared once.
//
// Field names are those of the controller's layout tables. Each layout lists
// its declarations once more by name, as its field catalogue (the public
// zelk/fields.hpp); the catalogue is proved at compile time to tile its image
// exactly, with every field aligned, and its size is checked against the
// published Vorn_Constants.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "image/layout.hpp"
#include "zelk/constants.hpp"
#include "zelk/fields.hpp"

namespace zelk::detail {

using layout::Array;
using layout::Bytes;
using layout::Records;
using layout::Scalar;
using Catalogue = std::span<const FieldEntry>;
using i16 = std::int16_t;
using i32 = std::int32_t;
using f32 = float;
using f64 = double;

inline constexpr std::size_t kMoverSlots = Vorn_Constants::MAXMOVER;
inline constexpr std::size_t kTileSlots = Vorn_Constants::MAXTILE;
inline constexpr std::size_t kConfigWords = Vorn_Constants::MAXTVLCONFIGSTEPS;
inline constexpr std::size_t kFeedbackSlots = 7;
inline constexpr std::size_t kMoverShapes = Vorn_Constants::MAXMOVERSHAPE;

// ---------------------------------------------------------------------------
// Tile link record, 528 bytes; offsets from the start of the record.
namespace tile_link {
inline constexpr Scalar<i32> tvl_id{0};
inline constexpr Scalar<i32> cluster_id{4};
inline constexpr Scalar<i32> node_id{8};
inline constexpr Scalar<i32> step_num{12};
inline constexpr Array<i32, kConfigWords> config_words{16};
inline constexpr std::size_t kZoneWord = kConfigWords - 1;  // the config word that holds the zone id
inline constexpr Scalar<i32> zone_id = config_words[kZoneWord];
inline constexpr std::size_t size = 528;

inline constexpr std::array catalogue{ZELK_LAYOUT_FIELD(tvl_id), ZELK_LAYOUT_FIELD(cluster_id),
                                      ZELK_LAYOUT_FIELD(node_id), ZELK_LAYOUT_FIELD(step_num),
                                      ZELK_LAYOUT_FIELD(config_words)};
static_assert(layout::tiles(catalogue, size));
}  // namespace tile_link

// ---------------------------------------------------------------------------
// User configuration image, Vorn_system_configuration_struct.
namespace user_config {
inline constexpr Scalar<i32> operation_mode{0};
inline constexpr Scalar<i32> control_mode{4};
inline constexpr Scalar<i32> tavel_count{8};
inline constexpr Scalar<i32> glidon_count{12};
inline constexpr Scalar<i32> xid_mode{16};
inline constexpr Bytes unused_20{20, 4};
inline constexpr Scalar<i32> sys_unit_type{24};
inline constexpr Bytes unused_28{28, 28};
inline constexpr Scalar<i32> fieldbus_type{56};
inline constexpr Scalar<i32> system_sync_mode{60};
inline constexpr Bytes unused_64{64, 8};
inline constexpr Scalar<i32> fb_interface_type{72};
inline constexpr Scalar<i32> fb_device_name{76};
inline constexpr Array<i32, 4> eip_address{80};
inline constexpr Bytes unused_96{96, 7212};
inline constexpr Scalar<i32> finalize_word{7308};
inline constexpr Bytes unused_7312{7312, 11880};
inline constexpr Array<i32, kMoverSlots> glidon_type{19192};
inline constexpr Array<f64, kMoverSlots> glidon_init_x{19792};
inline constexpr Array<f64, kMoverSlots> glidon_init_y{20992};
inline constexpr Scalar<f64> default_z{22192};
inline constexpr Scalar<f64> default_rx{22200};
inline constexpr Scalar<f64> default_ry{22208};
inline constexpr Scalar<f64> default_rz{22216};
inline constexpr Bytes unused_22224{22224, 8};
inline constexpr Scalar<f64> default_xy_accel{22232};
inline constexpr Scalar<f64> default_xy_speed{22240};
inline constexpr Bytes unused_22248{22248, 40};
inline constexpr Scalar<f64> finalize_scalar{22288};
inline constexpr Bytes unused_22296{22296, 32};
inline constexpr Scalar<f64> max_z_speed{22328};
inline constexpr Scalar<f64> max_rx_speed{22336};
inline constexpr Scalar<f64> max_ry_speed{22344};
inline constexpr Scalar<f64> max_rz_speed{22352};
inline constexpr Bytes unused_22360{22360, 8};
inline constexpr Scalar<i32> cg_scaling_factor{22368};
inline constexpr Bytes unused_22372{22372, 4};
inline constexpr Scalar<f64> max_estop_accel{22376};
inline constexpr Scalar<i32> layout_x_size{22384};
inline constexpr Scalar<i32> layout_y_size{22388};
inline constexpr Array<i32, kTileSlots> tavel_grid_x{22392};
inline constexpr Array<i32, kTileSlots> tavel_grid_y{23192};
inline constexpr Bytes unused_23992{23992, 8};
inline constexpr Records<tile_link::size, kTileSlots> tavel_link{24000};
inline constexpr Bytes unused_129600{129600, 8};
inline constexpr Scalar<f32> gap_position{129608};
inline constexpr Bytes unused_129612{129612, 20};
inline constexpr Array<f32, 2> gap_pair{129632};
inline constexpr Bytes unused_129640{129640, 114088};
inline constexpr Scalar<i32> feedback_count{243728};
inline constexpr Array<i32, kFeedbackSlots> feedback_codes{243732};
inline constexpr Bytes unused_243760{243760, 256};
inline constexpr std::size_t size = 244016;

// Blocks that an operation rewrites as a whole.
inline constexpr Bytes tavel_grid_block = layout::span_of(tavel_grid_x, tavel_grid_y);
inline constexpr Bytes tavel_link_block = tavel_link.bytes();
inline constexpr Bytes glidon_init_block = layout::span_of(glidon_init_x, glidon_init_y);
inline constexpr Bytes feedback_block{feedback_codes.offset, feedback_codes.size};

inline constexpr std::array catalogue{
    ZELK_LAYOUT_FIELD(operation_mode),   ZELK_LAYOUT_FIELD(control_mode),
    ZELK_LAYOUT_FIELD(tavel_count),      ZELK_LAYOUT_FIELD(glidon_count),
    ZELK_LAYOUT_FIELD(xid_mode),         ZELK_LAYOUT_STRETCH(unused_20),
    ZELK_LAYOUT_FIELD(sys_unit_type),    ZELK_LAYOUT_STRETCH(unused_28),
    ZELK_LAYOUT_FIELD(fieldbus_type),    ZELK_LAYOUT_FIELD(system_sync_mode),
    ZELK_LAYOUT_STRETCH(unused_64),      ZELK_LAYOUT_FIELD(fb_interface_type),
    ZELK_LAYOUT_FIELD(fb_device_name),   ZELK_LAYOUT_FIELD(eip_address),
    ZELK_LAYOUT_STRETCH(unused_96),      ZELK_LAYOUT_FIELD(finalize_word),
    ZELK_LAYOUT_STRETCH(unused_7312),    ZELK_LAYOUT_FIELD(glidon_type),
    ZELK_LAYOUT_FIELD(glidon_init_x),    ZELK_LAYOUT_FIELD(glidon_init_y),
    ZELK_LAYOUT_FIELD(default_z),        ZELK_LAYOUT_FIELD(default_rx),
    ZELK_LAYOUT_FIELD(default_ry),       ZELK_LAYOUT_FIELD(default_rz),
    ZELK_LAYOUT_STRETCH(unused_22224),   ZELK_LAYOUT_FIELD(default_xy_accel),
    ZELK_LAYOUT_FIELD(default_xy_speed), ZELK_LAYOUT_STRETCH(unused_22248),
    ZELK_LAYOUT_FIELD(finalize_scalar),  ZELK_LAYOUT_STRETCH(unused_22296),
    ZELK_LAYOUT_FIELD(max_z_speed),      ZELK_LAYOUT_FIELD(max_rx_speed),
    ZELK_LAYOUT_FIELD(max_ry_speed),     ZELK_LAYOUT_FIELD(max_rz_speed),
    ZELK_LAYOUT_STRETCH(unused_22360),   ZELK_LAYOUT_FIELD(cg_scaling_factor),
    ZELK_LAYOUT_STRETCH(unused_22372),   ZELK_LAYOUT_FIELD(max_estop_accel),
    ZELK_LAYOUT_FIELD(layout_x_size),    ZELK_LAYOUT_FIELD(layout_y_size),
    ZELK_LAYOUT_FIELD(tavel_grid_x),     ZELK_LAYOUT_FIELD(tavel_grid_y),
    ZELK_LAYOUT_STRETCH(unused_23992),   ZELK_LAYOUT_RECORDS(tavel_link, tile_link::catalogue),
    ZELK_LAYOUT_STRETCH(unused_129600),  ZELK_LAYOUT_FIELD(gap_position),
    ZELK_LAYOUT_STRETCH(unused_129612),  ZELK_LAYOUT_FIELD(gap_pair),
    ZELK_LAYOUT_STRETCH(unused_129640),  ZELK_LAYOUT_FIELD(feedback_count),
    ZELK_LAYOUT_FIELD(feedback_codes),   ZELK_LAYOUT_STRETCH(unused_243760)};
static_assert(layout::tiles(catalogue, size));
static_assert(size == Vorn_Constants::ZelkUCSize);
static_assert(tavel_grid_block.size == 1600 && tavel_link_block.size == 105600 &&
              glidon_init_block.size == 2400 && feedback_block.size == 28);
}  // namespace user_config

// ---------------------------------------------------------------------------
// Factory configuration image, Vorn_fc_machine_constant_struct (only read).
namespace factory_config {
inline constexpr Bytes opaque_0{0, 32};
inline constexpr Scalar<f64> tavel_size{32};
inline constexpr Bytes opaque_40{40, 72};
inline constexpr Array<f64, kMoverShapes> glidon_size_x{112};
inline constexpr Array<f64, kMoverShapes> glidon_size_y{320};
inline constexpr Bytes opaque_528{528, 3104};
inline constexpr Scalar<f64> max_xy_accel{3632};
inline constexpr Scalar<f64> max_xy_speed{3640};
inline constexpr Bytes opaque_3648{3648, 466056};
inline constexpr std::size_t size = 469704;

inline constexpr std::array catalogue{
    ZELK_LAYOUT_STRETCH(opaque_0),    ZELK_LAYOUT_FIELD(tavel_size),    ZELK_LAYOUT_STRETCH(opaque_40),
    ZELK_LAYOUT_FIELD(glidon_size_x), ZELK_LAYOUT_FIELD(glidon_size_y), ZELK_LAYOUT_STRETCH(opaque_528),
    ZELK_LAYOUT_FIELD(max_xy_accel),  ZELK_LAYOUT_FIELD(max_xy_speed),  ZELK_LAYOUT_STRETCH(opaque_3648)};
static_assert(layout::tiles(catalogue, size));
static_assert(size == Vorn_Constants::ZelkFCSize);
}  // namespace factory_config

// ---------------------------------------------------------------------------
// Motion tables: fixed descriptors followed by a pool of 1024-value blocks.

inline constexpr std::size_t kMaxTables = Vorn_Constants::MAXTRAJNUM;  // descriptors per table
inline constexpr std::size_t kBlockValues = Vorn_Constants::MAXTRAJLEN;
inline constexpr std::size_t kBlockBytes = kBlockValues * sizeof(f32);
inline constexpr std::size_t kDescriptionBytes = Vorn_Constants::MAXTRJLABELSIZE;
inline constexpr std::size_t kAxes = Vorn_Constants::MAXDOF;

// Trajectory descriptor, 280 bytes; offsets from the start of the descriptor.
namespace traj_desc {
inline constexpr Scalar<i32> axis_count{0};
inline constexpr Scalar<i32> motion_axis_mode{4};
inline constexpr Scalar<i32> desc_reserved{8};
inline constexpr Array<i32, kAxes> axis_id{12};
inline constexpr Array<i32, kAxes> axis_start_block{40};
inline constexpr Scalar<f32> time_interval{68};
inline constexpr Scalar<i32> point_count{72};
inline constexpr Scalar<i32> traj_id{76};
inline constexpr Bytes description{80, kDescriptionBytes};
inline constexpr std::size_t size = 280;

inline constexpr std::array catalogue{
    ZELK_LAYOUT_FIELD(axis_count),  ZELK_LAYOUT_FIELD(motion_axis_mode), ZELK_LAYOUT_FIELD(desc_reserved),
    ZELK_LAYOUT_FIELD(axis_id),     ZELK_LAYOUT_FIELD(axis_start_block), ZELK_LAYOUT_FIELD(time_interval),
    ZELK_LAYOUT_FIELD(point_count), ZELK_LAYOUT_FIELD(traj_id),          ZELK_LAYOUT_FIELD(description)};
static_assert(layout::tiles(catalogue, size));
}  // namespace traj_desc

// Cam descriptor, 224 bytes. The velocity factor precedes the acceleration
// factor here, the reverse of the record's order.
namespace cam_desc {
inline constexpr Scalar<i32> start_block{0};
inline constexpr Scalar<f32> pos_interval{4};
inline constexpr Scalar<i32> point_count{8};
inline constexpr Scalar<i32> cam_id{12};
inline constexpr Scalar<f32> vel_factor{16};
inline constexpr Scalar<f32> accel_factor{20};
inline constexpr Bytes description{24, kDescriptionBytes};
inline constexpr std::size_t size = 224;

inline constexpr std::array catalogue{ZELK_LAYOUT_FIELD(start_block), ZELK_LAYOUT_FIELD(pos_interval),
                                      ZELK_LAYOUT_FIELD(point_count), ZELK_LAYOUT_FIELD(cam_id),
                                      ZELK_LAYOUT_FIELD(vel_factor),  ZELK_LAYOUT_FIELD(accel_factor),
                                      ZELK_LAYOUT_FIELD(description)};
static_assert(layout::tiles(catalogue, size));
}  // namespace cam_desc

// Where one motion table lies. The current images and the blocks of the v1.13
// combined image hold the same content and differ only in these numbers: the
// current images keep a reserved word after the count, the v1.13 blocks do not.
struct MotionTableLayout {
  std::size_t start;            // first byte of the table in the caller's buffer
  std::size_t buffer_size;      // bytes the caller's buffer must hold
  Scalar<i32> count;            // traj_count / cam_count, table-relative
  std::size_t descriptors;      // table byte of descriptor 0
  std::size_t descriptor_size;  // bytes per descriptor
  std::size_t pool;             // table byte of block 0 of point_pool
  std::size_t pool_blocks;
  std::size_t size;  // bytes of the table

  // Absolute byte of descriptor i, and of the first value of block b.
  [[nodiscard]] constexpr std::size_t descriptor(std::size_t i) const {
    return start + descriptors + descriptor_size * i;
  }
  [[nodiscard]] constexpr std::size_t block(std::size_t b) const { return start + pool + kBlockBytes * b; }
  [[nodiscard]] constexpr Scalar<i32> count_field() const { return layout::in(start, count); }
  // An Update clears every descriptor and the whole pool: the table after its header.
  [[nodiscard]] constexpr Bytes cleared() const { return {start + descriptors, size - descriptors}; }
};

[[nodiscard]] constexpr MotionTableLayout motion_table(std::size_t start, std::size_t header,
                                                       std::size_t descriptor_size, std::size_t pool_blocks) {
  const std::size_t pool = header + kMaxTables * descriptor_size;
  const std::size_t size = pool + pool_blocks * kBlockBytes;
  return {start, start + size, Scalar<i32>{0}, header, descriptor_size, pool, pool_blocks, size};
}

// Header of a current table: the count, then a reserved word no operation touches.
inline constexpr std::size_t kCurrentHeader = 8;
// Header of a v1.13 block: the count alone.
inline constexpr std::size_t kV113Header = 4;
inline constexpr std::size_t kV113LeadingBlock = 120812;
inline constexpr std::size_t kTrajPoolBlocks = Vorn_Constants::MAXTRAJBUF;
inline constexpr std::size_t kCamPoolBlocks = Vorn_Constants::MAXCAMTRAJBUF;

// Vorn_traj_config_params_struct and Vorn_cam_config_params_struct.
inline constexpr MotionTableLayout traj_table =
    motion_table(0, kCurrentHeader, traj_desc::size, kTrajPoolBlocks);
inline constexpr MotionTableLayout cam_table =
    motion_table(0, kCurrentHeader, cam_desc::size, kCamPoolBlocks);
inline constexpr Bytes reserved{4, 4};  // of both current tables

// The v1.13 combined image: a leading block no motion operation touches, then
// Vorn_traj_config_params_struct_v113, then Vorn_cam_config_params_struct_v113.
inline constexpr MotionTableLayout traj_table_v113 =
    motion_table(kV113LeadingBlock, kV113Header, traj_desc::size, kTrajPoolBlocks);
inline constexpr MotionTableLayout cam_table_v113 =
    motion_table(traj_table_v113.start + traj_table_v113.size, kV113Header, cam_desc::size, kCamPoolBlocks);
inline constexpr std::size_t v113_image_size = cam_table_v113.start + cam_table_v113.size;

static_assert(traj_table.size == 7357960 && traj_table.size == Vorn_Constants::ZelkTrajSize);
static_assert(cam_table.size == 1062920 && cam_table.size == Vorn_Constants::ZelkCamSize);
static_assert(traj_table.pool == 17928 && cam_table.pool == 14344);
static_assert(traj_table_v113.size == 7357956 && cam_table_v113.size == 1062916);
static_assert(traj_table_v113.pool == 17924 && cam_table_v113.pool == 14340);
static_assert(cam_table_v113.start == 7478768 && traj_table_v113.buffer_size == 7478768);
static_assert(v113_image_size == 120812 + 7357956 + 1062916 && v113_image_size == 8541684);
static_assert(cam_table_v113.buffer_size == v113_image_size);
static_assert(traj_table.cleared().size == 7357952 && traj_table_v113.cleared().size == 7357952);
static_assert(cam_table.cleared().size == 1062912 && cam_table_v113.cleared().size == 1062912);
static_assert(reserved.offset == traj_table.count.offset + traj_table.count.size &&
              reserved.offset + reserved.size == traj_table.descriptors);
static_assert(traj_table.descriptor(0) % 4 == 0 && traj_table_v113.descriptor(0) % 4 == 0 &&
              cam_table_v113.descriptor(0) % 4 == 0 && traj_desc::size % 4 == 0 && cam_desc::size % 4 == 0);

// ---------------------------------------------------------------------------
// Catalogues of the motion tables, from the same MotionTableLayout numbers
// that the operations use. A pool block is 1024 unnamed float32 slots, so a
// pool value is named point_pool[block][slot].
inline constexpr std::array pool_block_catalogue{
    FieldEntry{"", 0, FieldType::float32, kBlockValues, sizeof(f32), {}, true}};

// A current table: the count, the reserved word, the descriptors, the pool.
[[nodiscard]] constexpr std::array<FieldEntry, 4> current_table_catalogue(const MotionTableLayout& table,
                                                                          std::string_view count,
                                                                          std::string_view descriptors,
                                                                          Catalogue descriptor) {
  return {layout::entry(count, table.count), layout::stretch("reserved", reserved),
          layout::records(descriptors, table.descriptors, kMaxTables, table.descriptor_size, descriptor),
          layout::records("point_pool", table.pool, table.pool_blocks, kBlockBytes, pool_block_catalogue)};
}

// A v1.13 block: the same without the reserved word.
[[nodiscard]] constexpr std::array<FieldEntry, 3> v113_table_catalogue(const MotionTableLayout& table,
                                                                       std::string_view count,
                                                                       std::string_view descriptors,
                                                                       Catalogue descriptor) {
  return {layout::entry(count, table.count),
          layout::records(descriptors, table.descriptors, kMaxTables, table.descriptor_size, descriptor),
          layout::records("point_pool", table.pool, table.pool_blocks, kBlockBytes, pool_block_catalogue)};
}

inline constexpr std::array traj_table_catalogue =
    current_table_catalogue(traj_table, "traj_count", "traj_desc", traj_desc::catalogue);
inline constexpr std::array cam_table_catalogue =
    current_table_catalogue(cam_table, "cam_count", "cam_desc", cam_desc::catalogue);
inline constexpr std::array traj_block_catalogue =
    v113_table_catalogue(traj_table_v113, "traj_count", "traj_desc", traj_desc::catalogue);
inline constexpr std::array cam_block_catalogue =
    v113_table_catalogue(cam_table_v113, "cam_count", "cam_desc", cam_desc::catalogue);

// The v1.13 combined image: the leading block, which no operation touches,
// then the two table blocks.
inline constexpr std::array v113_catalogue{
    layout::stretch("leading_block", Bytes{0, kV113LeadingBlock}),
    layout::records("traj_block", traj_table_v113.start, 1, traj_table_v113.size, traj_block_catalogue),
    layout::records("cam_block", cam_table_v113.start, 1, cam_table_v113.size, cam_block_catalogue)};

static_assert(layout::tiles(traj_table_catalogue, traj_table.size));
static_assert(layout::tiles(cam_table_catalogue, cam_table.size));
static_assert(layout::tiles(v113_catalogue, v113_image_size));

}  // namespace zelk::detail
