// `zelk fields` of a whole point pool: every value a row, streamed out as the
// rows are made rather than held, as text and as JSON.

#include <gtest/gtest.h>

#include <string>

#include "cli/cli_fixture.hpp"
#include "support/address_cap.hpp"

namespace {

using zelk::test::Outcome;

class ZelkFields : public zelk::test::Cli {};

// 1835008 values, some 80 MB as text and 220 MB as JSON, under a cap of
// 120 MB of address space.
TEST_F(ZelkFields, AWholePoolStreamsOutInBoundedMemory) {
  const std::string cap = zelk::test::address_cap("120000");
  const Outcome run = bash("head -c 7357960 /dev/zero > t.bin; " + cap +
                           "$ZELK fields t.bin 'point_pool*' | wc -l; "
                           "$ZELK fields --json t.bin 'point_pool*' | grep -c '\"type\": \"float32\"'");
  EXPECT_EQ(run.err, "");
  // The header and one row a value; then one JSON object a value.
  EXPECT_EQ(run.out, "1835009\n1835008\n");
}

}  // namespace
