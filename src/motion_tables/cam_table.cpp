// Cam tables: up to 64 cams, each held as one block run of the shared point pool.

#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "image/byte_io.hpp"
#include "image/checks.hpp"
#include "image/plain_fields.hpp"
#include "motion_tables/block_run.hpp"
#include "motion_tables/motion_tables.hpp"
#include "motion_tables/record_access.hpp"
#include "motion_tables/table_common.hpp"

namespace zelk::detail::motion_tables {
namespace {

using layout::in;
using layout::put;

}  // namespace

template <class Record>
void update_cams(const char* op, const MotionTableLayout& table, std::span<std::uint8_t> image,
                 std::int32_t count, std::span<const Record> records) {
  // Everything refused is refused before the table is cleared. A cam too long
  // for the rest of the pool is the pool-full stop below, not an error; one
  // whose length point_count cannot even hold could not be stored at all.
  const std::size_t n = records_to_store(op, "camCount", count, "camData", records.size(), kCamDescriptors);
  for (std::size_t i = 0; i < n; ++i) {
    require_sequences(op, "camData", i, records[i]);
    require_length_at_most(op, "camData", i, "camPoints", cam_points_of(records[i]).size(),
                           std::numeric_limits<std::int32_t>::max(), "values that point_count can hold");
    plain_fields::require_storable<ZelkCamData>({op, "camData", i}, fields_of(records[i]));
  }

  layout::clear(image, descriptor_area(table));
  put(image, table.count_field(), count);
  BlockCounter blocks(table);
  std::int64_t filled = 0;  // blocks before this one hold what this Update stored

  for (std::size_t i = 0; i < n; ++i) {
    const auto& record = fields_of(records[i]);
    const std::size_t descriptor = table.descriptor(i);
    const std::span<const double> values = cam_points_of(records[i]);
    const auto point_count = static_cast<std::int32_t>(values.size());
    plain_fields::store<ZelkCamData>({op, "camData", i}, image, descriptor, record);
    put(image, in(descriptor, cam_desc::point_count), point_count);
    store_description(image, in(descriptor, cam_desc::description), description_of(records[i]));

    const std::optional<std::int32_t> start = blocks.take(blocks_for(point_count));
    if (!start) {
      // Pool full: the table keeps the cams before this one. This descriptor
      // keeps what is written so far, its start_block still 0.
      put(image, table.count_field(), static_cast<std::int32_t>(i));
      break;
    }
    put(image, in(descriptor, cam_desc::start_block), *start);
    store_f32_run(image, value_offset(table, *start, 0), values.size(),
                  [values](std::size_t p) { return values[p]; });
    layout::clear(image, run_tail(table, *start, values.size()));
    filled = blocks.next();
  }
  layout::clear(image, blocks_after(table, filled));
}

void get_cams(const char* op, const MotionTableLayout& table, std::span<const std::uint8_t> image,
              std::vector<ZelkCamData>& records) {
  const StoredCams stored(op, table, image);
  std::vector<ZelkCamData> result(stored.entries().size());
  for (std::size_t i = 0; i < result.size(); ++i) {
    ZelkCamData& record = result[i];
    const StoredCam& cam = stored.entries()[i];
    const std::size_t descriptor = table.descriptor(i);
    plain_fields::load<ZelkCamData>(image, {}, descriptor, record);
    record.camPoints =
        load_f32_run(image, value_offset(table, cam.start, 0), static_cast<std::size_t>(cam.point_count));
  }
  // The descriptions after all the values: the values' arrays then lie one
  // after another in the heap, with no small block between them, which
  // measured faster for 64 short cams.
  for (std::size_t i = 0; i < result.size(); ++i)
    result[i].description = load_description(image, in(table.descriptor(i), cam_desc::description));
  records = std::move(result);
}

template void update_cams(const char*, const MotionTableLayout&, std::span<std::uint8_t>, std::int32_t,
                          std::span<const ZelkCamData>);
template void update_cams(const char*, const MotionTableLayout&, std::span<std::uint8_t>, std::int32_t,
                          std::span<const CamParts>);

}  // namespace zelk::detail::motion_tables
