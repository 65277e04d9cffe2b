// The block runs of a motion table's point pool: runs that share a block
// (run-overlap) and runs that reach outside the pool (run-outside-pool).
//
// TO BE FILLED IN: this waits for the library's read-only query of a
// table's runs, which gives each entry's runs as the table stores them,
// without the Get's refusal. Until then no run is judged here, and a table
// whose runs break the pool reaches its Get, which refuses it: the check
// reports that as one table-unreadable finding with the Get's message.
//
// When it is filled in: add one finding per run that leaves the pool (its
// first block and length against the pool's blocks) and one per pair of
// runs that share a block (naming both entries, their axes and blocks), each
// placed at the descriptor field that holds the run's first block, and
// return false when any was added so that the Get is not asked. The tests
// that show it are disabled in tests/check/check_tables_test.cpp.

#include "check/rules.hpp"

namespace zelk::detail::check {

bool check_pool_runs(const ImageFields& /*table*/, bool /*trajectories*/, Findings& /*findings*/) {
  return true;
}

}  // namespace zelk::detail::check
