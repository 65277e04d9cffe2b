// Valid images made by the library, changed one byte at a time to each of a
// few values, and read by every Get of the image: each outcome must keep the
// promise (support/promise.hpp). Every byte of the counts, of the descriptors
// that the tables use and of the tile link headers is changed, and bytes at a
// stride through the rest.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/promise.hpp"
#include "support/sample_images.hpp"

namespace {

using zelk::image_size;
using zelk::ImageKind;
using zelk::Logic;
using zelk::promise::GuardedImage;
using zelk::promise::Outcome;
using zelk::promise::table_layout;
using zelk::promise::TableLayout;

// Bytes that a fuzz of the stored values would reach first: zero, all ones,
// the sign boundary on both sides, and the byte one up.
std::array<std::uint8_t, 5> values_for(std::uint8_t original) {
  return {0x00, 0xFF, 0x7F, 0x80, static_cast<std::uint8_t>(original + 1)};
}

class Sweep {
 public:
  // Changes each byte of `offsets` in `image` to each value, runs `gets` on
  // the read-only view, and puts the byte back.
  void run(GuardedImage& image, const std::vector<std::size_t>& offsets, const std::function<void()>& gets) {
    const std::span<std::uint8_t> bytes = image.bytes();
    for (const std::size_t offset : offsets) {
      const std::uint8_t original = bytes[offset];
      for (const std::uint8_t value : values_for(original)) {
        if (value == original) continue;
        bytes[offset] = value;
        try {
          gets();
        } catch (const zelk::promise::Broken& e) {
          ADD_FAILURE() << "byte " << offset << " = " << int{value} << ": " << e.what();
          if (++broken_ > 10) FAIL() << "more than 10 broken promises";
        }
        ++tried_;
      }
      bytes[offset] = original;
    }
  }

  void report(const char* images) const {
    ::testing::Test::RecordProperty("corruptions", std::to_string(tried_));
    std::printf("corruption sweep of %s: %zu corruptions tried\n", images, tried_);
  }

 private:
  std::size_t tried_ = 0;
  std::size_t broken_ = 0;
};

void add_range(std::vector<std::size_t>& offsets, std::size_t first, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) offsets.push_back(first + i);
}

void add_stride(std::vector<std::size_t>& offsets, std::size_t first, std::size_t end, std::size_t stride) {
  for (std::size_t i = first; i < end; i += stride) offsets.push_back(i);
}

// The bytes of a table that decide what a Get does: its count and every byte
// of the descriptors up to one past those stored, then a stride through the
// other descriptors and the pool.
std::vector<std::size_t> table_offsets(const TableLayout& t, std::size_t used, std::size_t stride) {
  std::vector<std::size_t> offsets;
  add_range(offsets, t.count, 4);
  add_range(offsets, t.descriptor(0), t.descriptor_size * (used + 1));
  add_stride(offsets, t.descriptor(used + 1), t.end, stride);
  return offsets;
}

TEST(CorruptionSweep, UserAndFactoryImages) {
  const Logic logic;
  GuardedImage user(image_size(ImageKind::user));
  GuardedImage factory(image_size(ImageKind::factory));
  zelk::sample::fill_factory(factory.bytes());
  zelk::sample::fill_user(logic, user.bytes(), factory.view());
  ASSERT_EQ(zelk::promise::get_tavel_layout(logic, user.view()), Outcome::accepted);
  const auto gets = [&] { zelk::promise::get_user_image(logic, user.view(), factory.view()); };

  const zelk::promise::UserLayout& l = zelk::promise::user_layout();
  std::vector<std::size_t> offsets;
  add_range(offsets, 0, 96);  // the system settings and the counts
  for (const std::size_t field : {l.glidon_type, l.default_z, l.default_rx, l.max_ry_speed,
                                  l.cg_scaling_factor, l.layout_x_size, l.gap_position, l.feedback_count}) {
    add_range(offsets, field, 8);
  }
  add_range(offsets, l.feedback_codes, 4 * l.feedback_slots);
  constexpr std::size_t kHeader = 16;  // tvl_id, cluster_id, node_id, step_num
  for (std::size_t r = 0; r < l.tile_slots; ++r) {
    add_range(offsets, l.link(r), kHeader);
    add_range(offsets, l.link(r) + l.zone_id, 4);
  }
  add_stride(offsets, 96, user.size(), 61);

  Sweep sweep;
  sweep.run(user, offsets, gets);
  std::vector<std::size_t> factory_offsets;
  for (const std::size_t field : {l.tavel_size, l.max_xy_accel, l.max_xy_speed})
    add_range(factory_offsets, field, 8);
  add_range(factory_offsets, l.glidon_size_x, 16 * l.mover_shapes);
  add_stride(factory_offsets, 0, factory.size(), 509);
  sweep.run(factory, factory_offsets, gets);
  sweep.report("a user image and its factory image");
}

template <class Record>
void fill_table(const Logic& logic, const TableLayout& t, GuardedImage& image,
                const std::vector<Record>& records) {
  ASSERT_EQ(zelk::promise::update_table<Record>(logic, t, image.bytes(),
                                                static_cast<std::int32_t>(records.size()), records),
            Outcome::accepted);
  ASSERT_EQ(zelk::promise::get_table(logic, t, image.view()), Outcome::accepted);
}

TEST(CorruptionSweep, TrajectoryTables) {
  const Logic logic;
  const TableLayout t = table_layout(ImageKind::trajectory, true);
  Sweep sweep;
  const auto gets = [&](const GuardedImage& image) {
    return [&logic, &t, view = image.view()] { zelk::promise::get_table(logic, t, view); };
  };
  {
    GuardedImage image(image_size(ImageKind::trajectory));
    const auto records = zelk::sample::trajectories();
    fill_table(logic, t, image, records);
    sweep.run(image, table_offsets(t, records.size(), 16411), gets(image));
  }
  {
    // Full to the pool's last block, with a last trajectory that the
    // pool-full stop kept out. Its Get creates a quarter of a million points,
    // so only the words that place the runs at the boundary are changed: the
    // count and the runs of the last trajectory stored, then, with the count
    // raised to show it, the axis and point counts of the one left out.
    GuardedImage image(image_size(ImageKind::trajectory));
    const auto records = zelk::sample::boundary_trajectories();
    ASSERT_EQ(zelk::promise::update_table<zelk::ZelkTrajectoryData>(
                  logic, t, image.bytes(), static_cast<std::int32_t>(records.size()), records),
              Outcome::accepted);
    const std::size_t stored = records.size() - 1;
    ASSERT_EQ(zelk::promise::i32_at(image.view(), t.count), static_cast<std::int32_t>(stored));
    std::vector<std::size_t> offsets;
    add_range(offsets, t.count, 4);
    const std::size_t last = t.descriptor(stored - 1);
    add_range(offsets, last + t.axis_count, 4);
    add_range(offsets, last + t.axis_start_block, 16);
    add_range(offsets, last + t.point_count, 4);
    sweep.run(image, offsets, gets(image));

    const std::size_t left_out = t.descriptor(stored);
    image.bytes()[t.count] = static_cast<std::uint8_t>(stored + 1);
    ASSERT_EQ(zelk::promise::get_table(logic, t, image.view()), Outcome::accepted);
    offsets.clear();
    add_range(offsets, left_out + t.axis_count, 4);
    add_range(offsets, left_out + t.point_count, 4);
    sweep.run(image, offsets, gets(image));
  }
  sweep.report("trajectory tables");
}

TEST(CorruptionSweep, CamTables) {
  const Logic logic;
  const TableLayout t = table_layout(ImageKind::cam, false);
  Sweep sweep;
  {
    GuardedImage image(image_size(ImageKind::cam));
    const auto records = zelk::sample::cams();
    fill_table(logic, t, image, records);
    sweep.run(image, table_offsets(t, records.size(), 1031),
              [&] { zelk::promise::get_table(logic, t, image.view()); });
  }
  {
    // Full to the pool's last block, then a cam the pool-full stop kept out:
    // the words that place the last run stored and the one left out.
    GuardedImage image(image_size(ImageKind::cam));
    const auto records = zelk::sample::boundary_cams();
    ASSERT_EQ(zelk::promise::update_table<zelk::ZelkCamData>(
                  logic, t, image.bytes(), static_cast<std::int32_t>(records.size()), records),
              Outcome::accepted);
    const std::size_t stored = records.size() - 1;
    ASSERT_EQ(zelk::promise::i32_at(image.view(), t.count), static_cast<std::int32_t>(stored));
    std::vector<std::size_t> offsets;
    add_range(offsets, t.count, 4);
    for (const std::size_t i : {stored - 1, stored}) {
      add_range(offsets, t.descriptor(i) + t.start_block, 4);
      add_range(offsets, t.descriptor(i) + t.point_count, 4);
    }
    sweep.run(image, offsets, [&] { zelk::promise::get_table(logic, t, image.view()); });
  }
  sweep.report("cam tables");
}

TEST(CorruptionSweep, V113Image) {
  const Logic logic;
  const TableLayout traj = table_layout(ImageKind::v113, true);
  const TableLayout cam = table_layout(ImageKind::v113, false);
  GuardedImage image(image_size(ImageKind::v113));
  const auto trajectories = zelk::sample::trajectories();
  const auto cams = zelk::sample::cams();
  fill_table(logic, traj, image, trajectories);
  fill_table(logic, cam, image, cams);
  // Each table's bytes are read by both Gets: a change to one block must not
  // reach the other's result.
  const auto gets = [&] {
    zelk::promise::get_table(logic, traj, image.view());
    zelk::promise::get_table(logic, cam, image.view());
  };
  Sweep sweep;
  sweep.run(image, table_offsets(traj, trajectories.size(), 16411), gets);
  sweep.run(image, table_offsets(cam, cams.size(), 4111), gets);
  std::vector<std::size_t> leading;
  add_stride(leading, 0, traj.begin, 4093);
  sweep.run(image, leading, gets);
  sweep.report("a v1.13 combined image");
}

}  // namespace
