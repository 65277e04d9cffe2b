// Fuzz target: the Gets of a user image together with its factory image
// (GetSystemSettings, GetGlidonSettings, GetExtVars, GetTavelLayout,
// GetFeedbackSettings). The input is scattered into a finalized image made by
// the library: into its counts, settings, grid, tile link headers and zone
// ids, into any byte of either image, and into the factory image's fields.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.hpp"
#include "support/promise.hpp"
#include "support/sample_images.hpp"

namespace {

using namespace zelk;
using fuzz::Slot;

class UserGets {
 public:
  UserGets() : user_(image_size(ImageKind::user)), factory_(image_size(ImageKind::factory)) {
    sample::fill_factory(factory_.bytes());
    sample::fill_user(logic_, user_.bytes(), factory_.view());
    const promise::UserLayout& l = promise::user_layout();
    // The fields a Get reads, outside the link records: every interpreted slot.
    std::vector<Slot> all;
    fuzz::collect_slots(field_catalogue(ImageKind::user), 0, all);
    const std::size_t links_end = l.link(l.tile_slots);
    for (const Slot& s : all) {
      if (s.offset < l.tavel_link || s.offset >= links_end) fields_.push_back(s);
    }
    fuzz::collect_slots(field_catalogue(ImageKind::factory), 0, factory_fields_);
  }

  int run(const std::uint8_t* data, std::size_t size) {
    const promise::UserLayout& l = promise::user_layout();
    fuzz::Input in(data, size);
    fuzz::Patcher user(user_.bytes());
    fuzz::Patcher factory(factory_.bytes());
    for (std::size_t n = 0; n < 48 && !in.empty(); ++n) {
      const std::uint8_t kind = in.byte();
      switch (kind % 8) {
        case 0:  // the counts the Gets build sequences from
          user.i32(in.byte() % 2 == 0 ? l.tavel_count : l.feedback_count, in.word());
          break;
        case 1:
        case 2: {  // a tile link header or zone id of one of the first records
          const std::size_t record = l.link(in.byte() % 2 == 0 ? in.below(16) : in.below(l.tile_slots));
          const std::size_t member[] = {l.tvl_id, l.node_id, l.zone_id};
          user.i32(record + member[in.below(3)], in.word());
          break;
        }
        case 3:
        case 4:
          fuzz::scatter_into(in, user, fields_[in.below(fields_.size())]);
          break;
        case 5:
          fuzz::scatter_into(in, factory, factory_fields_[in.below(factory_fields_.size())]);
          break;
        case 6:
          user.u8(in.below(user_.size()), in.byte());
          break;
        default:
          factory.u8(in.below(factory_.size()), in.byte());
          break;
      }
    }
    promise::get_user_image(logic_, user_.view(), factory_.view());
    return 0;
  }

 private:
  Logic logic_;
  promise::GuardedImage user_;
  promise::GuardedImage factory_;
  std::vector<Slot> fields_;
  std::vector<Slot> factory_fields_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static UserGets target;
  return fuzz::checked([&] { return target.run(data, size); });
}
