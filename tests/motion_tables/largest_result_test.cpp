// The largest result an accepted trajectory image can ask for: 64
// trajectories with no stored axis take no block yet may each claim the
// pool's 1835008 points, about 6.6 GB of records from a 7 MB image. Where
// memory runs out first, the Get raises std::bad_alloc and leaves the
// caller's sequence as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "motion_tables/motion_fixtures.hpp"
#include "support/address_cap.hpp"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#endif

namespace zelk::test {
namespace {

#if defined(__linux__) && !defined(ZELK_TEST_UNDER_ASAN)

// The process's address space now, from /proc.
std::uint64_t address_space_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

constexpr int kBadAllocAndUnchanged = 0;
constexpr int kOtherOutcome = 1;
constexpr int kLimitNotEnforced = 2;  // some emulators do not pass RLIMIT_AS on

int get_with_limited_memory(const Image& image) {
  const std::uint64_t limit = address_space_bytes() + (std::uint64_t{256} << 20);
  const rlimit lowered{limit, limit};
  if (limit == (std::uint64_t{256} << 20) || setrlimit(RLIMIT_AS, &lowered) != 0) return kLimitNotEnforced;
  if (void* probe = std::malloc(std::size_t{512} << 20); probe != nullptr) {
    std::free(probe);
    return kLimitNotEnforced;
  }
  std::vector<ZelkTrajectoryData> read(1);
  read[0].trajID = 42;
  try {
    kTrajCurrent.run_get(image, read);
  } catch (const std::bad_alloc&) {
    return read.size() == 1 && read[0].trajID == 42 ? kBadAllocAndUnchanged : kOtherOutcome;
  } catch (...) {
  }
  return kOtherOutcome;
}

TEST(LargestTrajectoryResult, AxislessTrajectoriesMayClaimThePoolEachAndRunOutOfMemoryCleanly) {
  Image image(kTrajImageSize, 0);
  write_i32(image, kTrajCurrent.count, 64);
  for (std::size_t i = 0; i < 64; ++i) write_i32(image, kTrajCurrent.desc(i) + traj::point_count, 1835008);

  // Accepted: each trajectory's count is within the pool's values, none
  // takes a block. The limit is lowered in a child, which reports by its exit code.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) _exit(get_with_limited_memory(image));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kLimitNotEnforced) GTEST_SKIP() << "RLIMIT_AS is not enforced here";
  EXPECT_EQ(WEXITSTATUS(status), kBadAllocAndUnchanged);
}

#endif

}  // namespace
}  // namespace zelk::test
