// Fuzz target: check_configuration on a whole machine's images, valid ones
// with the input scattered into them (machine_images.hpp), run under the
// fuzzer's memory limit: the check must work in proportion to the images,
// whatever their counts name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "machine_images.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelk;
  static fuzz::MachineScatter machine;
  return fuzz::checked([&] {
    fuzz::Input in(data, size);
    // The first byte chooses which images are given.
    const std::uint8_t given = in.byte();
    std::vector<std::unique_ptr<fuzz::Patcher>> patches;
    machine.scatter(in, patches);
    MachineImages images;
    std::array<std::optional<std::span<const std::uint8_t>>*, 5> slots{
        &images.user, &images.factory, &images.trajectory, &images.cam, &images.v113};
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if ((given & (1U << i)) != 0 || given == 0) *slots[i] = machine.view(i);
    }
    const CheckResult result = check_configuration(images);
    for (const CheckFinding& f : result.findings) {
      promise::require(!f.message.empty() && !f.rule.empty(), "check_configuration",
                       "a finding without its rule or message");
    }
    return 0;
  });
}
