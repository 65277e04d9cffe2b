// Fuzz target: the zelk tool's document reader. Any text gives images or a
// zelk::cli::Error, never another exception. Images it builds are whole,
// every Get reads them, and their dump builds the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/document.hpp"
#include "fuzz_input.hpp"
#include "support/promise.hpp"

namespace {

using namespace zelk;

void read_back(const cli::BuiltImage& built) {
  const Logic logic;
  const std::span<const std::uint8_t> image = built.bytes;
  const auto must_accept = [](promise::Outcome outcome, const char* what) {
    promise::require(outcome == promise::Outcome::accepted, "build_document",
                     std::string("its ") + what + " is refused by the Get");
  };
  switch (built.kind) {
    case ImageKind::user: {
      const std::vector<std::uint8_t> factory(image_size(ImageKind::factory));
      promise::get_user_image(logic, image, factory);
      must_accept(promise::get_tavel_layout(logic, image), "tile layout");
      must_accept(promise::get_feedback_settings(logic, image), "feedback list");
      break;
    }
    case ImageKind::trajectory:
    case ImageKind::cam:
      must_accept(promise::get_table(
                      logic, promise::table_layout(built.kind, built.kind == ImageKind::trajectory), image),
                  "table");
      break;
    case ImageKind::v113:
      must_accept(promise::get_table(logic, promise::table_layout(built.kind, true), image),
                  "trajectory block");
      must_accept(promise::get_table(logic, promise::table_layout(built.kind, false), image), "cam block");
      break;
    case ImageKind::factory:
      promise::broken("build_document built a factory image");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::checked([&] {
    if (size == 0) return 0;
    // The first byte chooses the options; the rest is the document.
    cli::BuildOptions options;
    options.finalize = (data[0] & 1U) != 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): libFuzzer's bytes as the text they are
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<cli::BuiltImage> built;
    try {
      built = cli::build_document("fuzz.json", text, options);
    } catch (const cli::Error&) {
      return 0;
    }
    for (const cli::BuiltImage& b : built) {
      promise::require(b.bytes.size() == image_size(b.kind), "build_document",
                       "an image of the wrong length");
      read_back(b);
      // The dump of an image builds, over that image, exactly its bytes.
      const cli::Image image{"built.bin", b.kind, b.bytes};
      const std::string dumped = cli::dump_text(image, nullptr);
      cli::BuildOptions again;
      again.bases.push_back(image);
      std::vector<cli::BuiltImage> rebuilt;
      try {
        rebuilt = cli::build_document("dumped.json", dumped, again);
      } catch (const cli::Error& e) {
        promise::broken(std::string("the dump of a built image does not build: ") + e.what());
      }
      promise::require(rebuilt.size() == 1 && rebuilt[0].bytes == b.bytes, "build_document",
                       "the dump of a built image builds other bytes");
    }
    return 0;
  });
}
