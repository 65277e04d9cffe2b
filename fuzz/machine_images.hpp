// A whole machine's images, valid ones made by the library (a finalized user
// image with its factory image, a trajectory, a cam and a v1.13 image), into
// which each input scatters a few words: counts, descriptor fields, pool
// values, settings and any byte. Nothing is skipped for its size: an image
// whose counts name millions of points is just what these targets look for,
// under the fuzzer's memory limit, since the check and the pictures must
// work in proportion to the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_input.hpp"
#include "support/promise.hpp"
#include "support/sample_images.hpp"

namespace zelk::fuzz {

class MachineScatter {
 public:
  // The images in the order of `kinds()`.
  static constexpr std::array<ImageKind, 5> kinds() {
    return {ImageKind::user, ImageKind::factory, ImageKind::trajectory, ImageKind::cam, ImageKind::v113};
  }

  MachineScatter()
      : images_{promise::GuardedImage(image_size(ImageKind::user)),
                promise::GuardedImage(image_size(ImageKind::factory)),
                promise::GuardedImage(image_size(ImageKind::trajectory)),
                promise::GuardedImage(image_size(ImageKind::cam)),
                promise::GuardedImage(image_size(ImageKind::v113))} {
    const Logic logic;
    sample::fill_factory(images_[1].bytes());
    sample::fill_user(logic, images_[0].bytes(), images_[1].view());
    collect_slots(field_catalogue(ImageKind::user), 0, user_fields_);
    collect_slots(field_catalogue(ImageKind::factory), 0, factory_fields_);
    const auto trajectories = sample::trajectories();
    const auto cams = sample::cams();
    for (const auto& [image, kind, holds_trajectories] :
         {std::tuple{2, ImageKind::trajectory, true}, std::tuple{3, ImageKind::cam, false},
          std::tuple{4, ImageKind::v113, true}, std::tuple{4, ImageKind::v113, false}}) {
      const TableScatter& s = tables_.emplace_back(promise::table_layout(kind, holds_trajectories));
      table_image_.push_back(static_cast<std::size_t>(image));
      std::span<std::uint8_t> bytes = images_[static_cast<std::size_t>(image)].bytes();
      if (holds_trajectories) {
        promise::update_table<ZelkTrajectoryData>(
            logic, s.table(), bytes, static_cast<std::int32_t>(trajectories.size()), trajectories);
      } else {
        promise::update_table<ZelkCamData>(logic, s.table(), bytes, static_cast<std::int32_t>(cams.size()),
                                           cams);
      }
    }
  }

  // Scatters the input; the patches are undone when `patches` goes.
  void scatter(Input& in, std::vector<std::unique_ptr<Patcher>>& patches) {
    patches.clear();
    for (promise::GuardedImage& image : images_) patches.push_back(std::make_unique<Patcher>(image.bytes()));
    for (std::size_t n = 0; n < 48 && !in.empty(); ++n) {
      const std::uint8_t kind = in.byte();
      switch (kind % 8) {
        case 0:
          scatter_into(in, *patches[0], user_fields_[in.below(user_fields_.size())]);
          break;
        case 1:
          scatter_into(in, *patches[1], factory_fields_[in.below(factory_fields_.size())]);
          break;
        case 2:
          patches[0]->u8(in.below(images_[0].size()), in.byte());
          break;
        default: {
          const std::size_t t = in.below(tables_.size());
          tables_[t].patch(in, *patches[table_image_[t]]);
          break;
        }
      }
    }
  }

  [[nodiscard]] std::span<const std::uint8_t> view(std::size_t image) const { return images_[image].view(); }

 private:
  std::array<promise::GuardedImage, 5> images_;
  std::vector<Slot> user_fields_;
  std::vector<Slot> factory_fields_;
  std::vector<TableScatter> tables_;
  std::vector<std::size_t> table_image_;
};

}  // namespace zelk::fuzz
