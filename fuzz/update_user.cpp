// Fuzz target: the Updates of a user image and FinalizeUserSettings, in an
// order and with records that the input gives, on a pattern-filled image;
// each call is checked against the promise and read back through its Get.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records.hpp"
#include "support/promise.hpp"

namespace {

using namespace zelk;
using fuzz::Input;

ZelkSysConfig system_settings(Input& in) {
  ZelkSysConfig s;
  fuzz::fill_fields(in, s);
  return s;
}

ZelkGlidonConfig glidon_settings(Input& in) {
  ZelkGlidonConfig g;
  fuzz::fill_fields(in, g);
  // This must follow fill_fields, which would otherwise overwrite the count chosen around the 150
  // mover slots.
  g.GlidonCount = fuzz::count_near(in, Vorn_Constants::MAXMOVER);
  return g;
}

// Ids from a small range, so that grid positions and link records name each other.
std::int32_t id(Input& in) { return in.byte() % 4 == 0 ? in.word() : static_cast<std::int32_t>(in.below(8)); }

// Holds the three arguments of one layout update together; the lengths of tiles and links need not
// match base.tavelCount.
struct Floor {
  ZelkTavelLayoutBase base;
  std::vector<ZelkTavelGridPosition> tiles;
  std::vector<ZelkTavelLinkParams> links;
};

Floor floor(Input& in) {
  Floor f;
  fuzz::fill_fields(in, f.base);
  f.base.tavelCount = fuzz::count_near(in, Vorn_Constants::MAXTILE);
  // Two above the 200 tile slots, so 202 is the bound given for both sequences, which are drawn
  // independently of each other.
  constexpr std::size_t kMost = Vorn_Constants::MAXTILE + 2;
  f.tiles.resize(fuzz::length_for(in, f.base.tavelCount, kMost));
  f.links.resize(fuzz::length_for(in, f.base.tavelCount, kMost));
  for (ZelkTavelGridPosition& t : f.tiles) {
    fuzz::fill_fields(in, t);
    t.Logic_ID = id(in);
  }
  for (ZelkTavelLinkParams& l : f.links) {
    fuzz::fill_fields(in, l);
    l.tvlID = id(in);
    // The narrow range makes node id 0 and repeated ids common among the link records.
    l.nodeID = static_cast<std::int32_t>(in.below(3));
  }
  return f;
}

class UserUpdates {
 public:
  UserUpdates()
      : pattern_(image_size(ImageKind::user)),
        image_(pattern_.size()),
        factory_(image_size(ImageKind::factory)) {
    for (std::size_t b = 0; b < pattern_.size(); ++b) {
      // The modulo and the added 1 keep each byte in 1 to 255, so a byte cleared to zero always
      // differs from the pattern: bytes 0, 1 and 2 become 91, 222 and 98.
      pattern_[b] = static_cast<std::uint8_t>((b * 131U + 0x5AU) % 255U + 1U);
    }
    for (std::size_t b = 0; b < factory_.size(); ++b) factory_[b] = static_cast<std::uint8_t>(b * 7U + 3U);
  }

  int run(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    // Restoring the pattern makes a run independent of earlier inputs, since the object outlives
    // each call.
    std::copy(pattern_.begin(), pattern_.end(), image_.begin());
    // The image is not reset between steps, so a later call works on what earlier ones stored;
    // eight steps bound the run.
    for (std::size_t n = 0; n < 8 && !in.empty(); ++n) {
      switch (in.byte() % 5) {
        case 0:
          promise::update_system_settings(logic_, image_, system_settings(in));
          break;
        case 1:
          promise::update_glidon_settings(logic_, image_, factory_, glidon_settings(in));
          break;
        case 2: {
          const Floor f = floor(in);
          promise::update_tavel_layout(logic_, image_, f.base, f.tiles, f.links);
          break;
        }
        case 3: {
          // The limit is 7 codes, so lengths of 8 and 9 exercise the refusal.
          std::vector<std::int32_t> codes(in.below(10));
          for (std::int32_t& code : codes) code = in.word();
          promise::update_feedback_settings(logic_, image_, codes);
          break;
        }
        default:
          promise::finalize_user_settings(logic_, image_, in.real());
          break;
      }
    }
    return 0;
  }

 private:
  Logic logic_;
  // Must stay declared before image_, whose initializer takes its size.
  std::vector<std::uint8_t> pattern_;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> factory_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first call only, so the buffers are allocated and the patterns computed once.
  static UserUpdates target;
  return fuzz::checked([&] { return target.run(data, size); });
}
