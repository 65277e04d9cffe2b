// The Get targets of the motion tables: a valid table made by the library,
// with the input scattered into its count, descriptors and pool, read by
// every Get of the image and checked against the promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.hpp"
#include "support/promise.hpp"
#include "support/sample_images.hpp"

namespace zelk::fuzz {

// At most this many patches per input; more add little and slow every run.
inline constexpr std::size_t kMaxPatches = 48;

class TableGets {
 public:
  explicit TableGets(ImageKind kind) : image_(image_size(kind)) {
    const Logic logic;
    const auto trajectories = sample::trajectories();
    const auto cams = sample::cams();
    if (kind == ImageKind::v113 || kind == ImageKind::trajectory) {
      scatters_.emplace_back(promise::table_layout(kind, true));
    }
    if (kind == ImageKind::v113 || kind == ImageKind::cam) {
      scatters_.emplace_back(promise::table_layout(kind, false));
    }
    for (const TableScatter& s : scatters_) {
      const promise::TableLayout& t = s.table();
      if (t.trajectories) {
        promise::update_table<ZelkTrajectoryData>(
            logic, t, image_.bytes(), static_cast<std::int32_t>(trajectories.size()), trajectories);
      } else {
        promise::update_table<ZelkCamData>(logic, t, image_.bytes(), static_cast<std::int32_t>(cams.size()),
                                           cams);
      }
    }
  }

  int run(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    Patcher patch(image_.bytes());
    for (std::size_t n = 0; n < kMaxPatches && !in.empty(); ++n) {
      const TableScatter& s = scatters_.size() == 1 ? scatters_[0] : scatters_[in.byte() % scatters_.size()];
      s.patch(in, patch);
    }
    for (const TableScatter& s : scatters_) {
      if (promise::claimed_points(s.table(), image_.view()) > kMaxResultPoints) return -1;
    }
    for (const TableScatter& s : scatters_) promise::get_table(logic_, s.table(), image_.view());
    return 0;
  }

 private:
  Logic logic_;
  promise::GuardedImage image_;
  std::vector<TableScatter> scatters_;
};

inline int table_gets(ImageKind kind, const std::uint8_t* data, std::size_t size) {
  static TableGets target(kind);
  return checked([&] { return target.run(data, size); });
}

}  // namespace zelk::fuzz
