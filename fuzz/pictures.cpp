// Fuzz target: the pictures (`zelk report` and `zelk plot`: the floor map, the
// plots of a table's entries, the pool bar) of a whole machine's images,
// valid ones with the input scattered into them (machine_images.hpp), run
// under the fuzzer's memory limit: the pictures must be drawn in proportion
// to the images, whatever their counts name or their coordinates reach.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine_images.hpp"
#include "report_page.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelk;
  static fuzz::MachineScatter machine;
  return fuzz::checked([&] {
    fuzz::Input in(data, size);
    // The first byte chooses the picture and the entry plotted.
    const std::uint8_t choice = in.byte();
    std::vector<std::unique_ptr<fuzz::Patcher>> patches;
    machine.scatter(in, patches);
    const auto image = [&](std::size_t i) {
      const std::span<const std::uint8_t> bytes = machine.view(i);
      return cli::PageImage{"image.bin", fuzz::MachineScatter::kinds()[i], bytes};
    };
    const std::optional<cli::PageImage> factory = image(1);
    try {
      if ((choice & 1U) != 0) {
        // One image's page: its kind by the next bits, checked with the user image.
        const std::size_t i = std::array<std::size_t, 4>{0, 2, 3, 4}[(choice >> 1) % 4];
        std::vector<cli::PageImage> images{image(i)};
        if (i != 0) images.push_back(image(0));
        (void)cli::report_page(images, factory);
      } else {
        const std::size_t i = std::array<std::size_t, 5>{0, 2, 3, 4, 4}[(choice >> 1) % 5];
        const char* table = (choice >> 1) % 5 == 4 ? "cam" : "";
        (void)cli::plot_picture(image(i), i == 0 ? std::nullopt : std::optional<long long>(choice >> 4),
                                table, factory);
      }
    } catch (const cli::PictureError& e) {
      // An entry the table does not hold is refused; running out of memory,
      // which the tool reports as an error too, is a fault.
      const std::string message = e.what();
      if (message.find("bad_alloc") != std::string::npos ||
          message.find("length_error") != std::string::npos) {
        promise::broken("a picture ran out of memory: " + message);
      }
    }
    return 0;
  });
}
