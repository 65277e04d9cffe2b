// The Update targets of the motion tables: records from the input, stored on
// a pattern-filled image (the current table or the v1.13 block, as the first
// byte says), checked against the promise and read back through the Get.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records.hpp"
#include "support/promise.hpp"

namespace zelk::fuzz {

class TableUpdates {
 public:
  TableUpdates(ImageKind current, bool trajectories)
      : tables_{promise::table_layout(current, trajectories),
                promise::table_layout(ImageKind::v113, trajectories)},
        trajectories_(trajectories) {
    for (std::size_t i = 0; i < 2; ++i) {
      pattern_[i].resize(image_size(tables_[i].kind));
      for (std::size_t b = 0; b < pattern_[i].size(); ++b) {
        pattern_[i][b] = static_cast<std::uint8_t>((b * 131U + 0x5AU) % 255U + 1U);
      }
      image_[i].resize(pattern_[i].size());  // exactly as long, so a write past it shows
    }
  }

  int run(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::size_t which = in.byte() % 2;
    const promise::TableLayout& t = tables_[which];
    std::vector<std::uint8_t>& image = image_[which];
    std::copy(pattern_[which].begin(), pattern_[which].end(), image.begin());
    const std::int32_t count = count_near(in, static_cast<std::int32_t>(t.slots));
    const std::size_t n = length_for(in, count, t.slots + 2);
    if (trajectories_) {
      const std::vector<ZelkTrajectoryData> records = trajectory_records(in, n);
      promise::update_table<ZelkTrajectoryData>(logic_, t, image, count, records);
    } else {
      const std::vector<ZelkCamData> records = cam_records(in, n);
      promise::update_table<ZelkCamData>(logic_, t, image, count, records);
    }
    return 0;
  }

 private:
  Logic logic_;
  std::array<promise::TableLayout, 2> tables_;
  std::array<std::vector<std::uint8_t>, 2> pattern_;
  std::array<std::vector<std::uint8_t>, 2> image_;
  bool trajectories_;
};

}  // namespace zelk::fuzz
