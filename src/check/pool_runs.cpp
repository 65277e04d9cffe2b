// The block runs of a motion table's point pool: runs that reach outside the
// pool (run-outside-pool) and runs that share a block (run-overlap), judged
// on the runs as the descriptors store them, so that each fault is named
// where it lies rather than as the Get's refusal of the whole table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/findings.hpp"
#include "check/rules.hpp"
#include "motion_tables/block_run.hpp"
#include "zelk/image_queries.hpp"

namespace zelk::detail::check {
namespace {

// One run, with what names it.
struct Run {
  std::size_t entry;  // the descriptor
  std::int32_t id;
  std::size_t slot;  // a trajectory's axis slot; 0 for a cam
  PoolRun run;
  bool in_pool;
};

std::int64_t last_block(const PoolRun& r) { return std::int64_t{r.start_block} + r.blocks - 1; }

std::string blocks_text(const PoolRun& r) {
  return "blocks " + std::to_string(r.start_block) + " to " + std::to_string(last_block(r));
}

}  // namespace

bool check_pool_runs(const ImageFields& table, bool trajectories, Findings& findings) {
  const std::vector<TableRuns> tables = read_stored_runs(table.kind, table.bytes);
  const TableRuns& stored = trajectories ? tables.front() : tables.back();
  const auto pool_blocks = static_cast<std::int64_t>(stored.pool_blocks);
  const char* descriptors = trajectories ? "traj_desc" : "cam_desc";

  std::vector<Run> runs;
  for (std::size_t i = 0; i < stored.entries.size(); ++i) {
    const TableEntry& e = stored.entries[i];
    for (std::size_t j = 0; j < e.runs.size(); ++j) {
      const PoolRun& r = e.runs[j];
      runs.push_back({i, e.id, j, r, motion_tables::run_in_pool(r.start_block, r.blocks, pool_blocks)});
    }
  }
  // "trajectory 3 (traj_desc[2]) axis RZ", the axis as stored when it names none.
  const auto name = [&](const Run& r) {
    std::string text = std::string(trajectories ? "trajectory " : "cam ") + std::to_string(r.id) + " (" +
                       table.name(indexed(descriptors, r.entry)) + ")";
    if (!trajectories) return text;
    const bool known = r.run.axis >= 0 && static_cast<std::size_t>(r.run.axis) < kAxisNames.size();
    return text + " axis " +
           (known ? kAxisNames[static_cast<std::size_t>(r.run.axis)]
                  : "with axis_id " + std::to_string(r.run.axis));
  };
  // The descriptor field that holds the run's first block.
  const auto place = [&](const Run& r) {
    const std::string field = trajectories ? indexed("axis_start_block", r.slot) : std::string("start_block");
    return at(table.kind, table.name(indexed(descriptors, r.entry) + "." + field), r.entry, r.id);
  };

  bool sound = true;
  for (const Run& r : runs) {
    if (r.in_pool) continue;
    sound = false;
    findings.add(Rule::run_outside_pool, place(r),
                 name(r) + ": its run of " + std::to_string(stored.entries[r.entry].point_count) +
                     " points, " + blocks_text(r.run) + ", reaches outside blocks 0 to " +
                     std::to_string(pool_blocks - 1) + " of point_pool");
  }
  // A run outside the pool has its finding; the runs inside it are compared.
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Run& r = runs[k];
    if (!r.in_pool) continue;
    std::vector<std::size_t> shared;
    for (std::size_t m = 0; m < k; ++m) {
      const Run& o = runs[m];
      if (o.in_pool &&
          motion_tables::runs_share_block(o.run.start_block, o.run.blocks, r.run.start_block, r.run.blocks)) {
        shared.push_back(m);
      }
    }
    if (shared.empty()) continue;
    sound = false;
    std::string others = shared.size() == 1 ? "the run of " : "the runs of ";
    for (std::size_t n = 0; n < shared.size() && n < kListed; ++n) {
      const Run& o = runs[shared[n]];
      others += (n == 0 ? "" : ", ") + name(o) + " (" + blocks_text(o.run) + ")";
    }
    if (shared.size() > kListed) others += " and " + std::to_string(shared.size() - kListed) + " more";
    std::vector<std::size_t> entries;
    for (const std::size_t m : shared) {
      if (entries.empty() || entries.back() != runs[m].entry) entries.push_back(runs[m].entry);
    }
    findings.add(Rule::run_overlap, with_related(place(r), entries),
                 name(r) + ": its run, " + blocks_text(r.run) + ", shares blocks with " + others);
  }
  return sound;
}

}  // namespace zelk::detail::check
