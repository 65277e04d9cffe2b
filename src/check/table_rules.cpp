// The configuration check of a motion table: a trajectory or cam table
// image, or one block of a v1.13 image.
//
// The raw counts are read through the field catalogue first; then the block
// runs; then the table's Get, whose records the rules look at. An image the
// Get refuses is one finding with the Get's message.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check/findings.hpp"
#include "check/rules.hpp"
#include "facade/operations.hpp"
#include "image/byte_io.hpp"
#include "motion_tables/table_runs.hpp"
#include "zelk/constants.hpp"
#include "zelk/errors.hpp"
#include "zelk/image_queries.hpp"

namespace zelk::detail::check {
namespace {

using C = Vorn_Constants;

constexpr std::size_t kAxes = C::MAXDOF;
static_assert(kAxisNames.size() == kAxes);
constexpr auto kBlockValues = static_cast<std::size_t>(C::MAXTRAJLEN);

// Names and texts of one kind of table.
struct TableNames {
  const char* count;        // "traj_count"
  const char* descriptors;  // "traj_desc"
  const char* id;           // "traj_id", the stored field of the entry's id
  const char* record_id;    // "trajID"
  const char* entry;        // "trajectory"
  const char* interval;     // "time_interval"
  const char* interval_unit;
  Rule duplicate;
};

constexpr TableNames kTrajectoryNames{
    "traj_count", "traj_desc",     "traj_id", "trajID",
    "trajectory", "time_interval", "s",       Rule::trajectory_id_duplicate};
constexpr TableNames kCamNames{"cam_count", "cam_desc",     "cam_id", "camID",
                               "cam",       "pos_interval", "m",      Rule::cam_id_duplicate};

// One entry of a table, by its descriptor.
struct Entry {
  const ImageFields& table;
  const TableNames& names;
  std::size_t index;
  std::int32_t id;

  [[nodiscard]] std::string descriptor() const { return indexed(names.descriptors, index); }
  // A member of the descriptor, named within the table as ImageFields reads it.
  [[nodiscard]] std::string field(std::string_view member) const {
    return descriptor() + "." + std::string(member);
  }
  // "trajectory 7 (traj_desc[0])", as the catalogue names its descriptor.
  [[nodiscard]] std::string text() const {
    return std::string(names.entry) + " " + std::to_string(id) + " (" + table.name(descriptor()) + ")";
  }
  // A place at a field named within the table.
  [[nodiscard]] CheckPlace place(const std::string& field_name) const {
    return at(table.kind, table.name(field_name), index, id);
  }
};

// The pool slot of value p of the run that starts at `start_block`, named within the table.
std::string pool_slot(std::int32_t start_block, std::size_t p) {
  const std::size_t block = static_cast<std::size_t>(start_block) + p / kBlockValues;
  return indexed(indexed("point_pool", block), p % kBlockValues);
}

// One stored entry as the rules see it: the fields its Get returns, and its
// values read where they lie in the pool, so that the check holds no more
// than the image does. A trajectory axis that is not stored is 0.0 at every
// point, as the Get gives it, and no rule reads it point by point.
struct StoredValues {
  std::span<const std::uint8_t> image;
  std::int32_t id = 0;
  double interval = 0.0;
  std::size_t points = 0;
  std::array<bool, kAxes> stored{};
  std::array<std::int32_t, kAxes> start{};  // the first block of each stored axis's run (a cam's at 0)
  std::array<std::size_t, kAxes> run{};     // the absolute offset of its first value

  // Value p of axis `axis`, widened as the Get widens it.
  [[nodiscard]] double value(std::size_t axis, std::size_t p) const {
    if (!stored[axis]) return 0.0;
    return static_cast<double>(load<float>(image, run[axis] + sizeof(float) * p));
  }
};

// The entries of a table, read and checked as its Get reads and checks them
// (a refusal raises the Get's own failure) but without building its records.
std::vector<StoredValues> stored_values(const ImageFields& table, bool trajectories) {
  namespace facade = detail::facade;
  const bool v113 = table.kind == ImageKind::v113;
  const facade::TableOperations& ops = trajectories
                                           ? (v113 ? facade::kTrajectoriesV113 : facade::kTrajectories)
                                           : (v113 ? facade::kCamsV113 : facade::kCams);
  const std::vector<TableEntry> entries =
      trajectories ? motion_tables::trajectory_runs(ops.get, ops.table, table.bytes)
                   : motion_tables::cam_runs(ops.get, ops.table, table.bytes);
  std::vector<StoredValues> out;
  out.reserve(entries.size());
  for (const TableEntry& e : entries) {
    StoredValues& v = out.emplace_back();
    v.image = table.bytes;
    v.id = e.id;
    v.interval = static_cast<double>(e.interval);
    v.points = static_cast<std::size_t>(e.point_count);
    // A later slot that repeats an axis holds the values that the Get returns for it.
    for (const PoolRun& r : e.runs) {
      const std::size_t axis = trajectories ? static_cast<std::size_t>(r.axis) : 0;
      v.stored[axis] = true;
      v.start[axis] = r.start_block;
      v.run[axis] = motion_tables::value_offset(ops.table, r.start_block, 0);
    }
  }
  return out;
}

// The raw counts that the Get would refuse; true when it may be asked.
bool check_counts(const ImageFields& table, bool trajectories, const TableNames& names, Findings& findings) {
  const std::int32_t count = table.i32(names.count);
  const std::string slots = std::string(names.entry) + " descriptors (MAXTRAJNUM)";
  if (!check_count(findings, whole(table.kind, table.name(names.count)), count, C::MAXTRAJNUM, slots)) {
    return false;
  }
  bool sound = true;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    const Entry e{table, names, i, table.i32(indexed(names.descriptors, i) + "." + names.id)};
    if (trajectories) {
      const std::string axes = e.field("axis_count");
      sound = check_count(findings, e.place(axes), table.i32(axes), C::MAXDOF, "axes (MAXDOF)") && sound;
    }
    const std::string points = e.field("point_count");
    sound = check_count(findings, e.place(points), table.i32(points), std::nullopt, "") && sound;
  }
  return sound;
}

template <class Record, class IdOf>
void check_ids(const ImageFields& table, const TableNames& names, const std::vector<Record>& records,
               IdOf id_of, Findings& findings) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Entry e{table, names, i, id_of(records[i])};
    const std::size_t earlier = first_before(i, [&](std::size_t j) { return id_of(records[j]) == e.id; });
    if (earlier == i) continue;
    findings.add(names.duplicate, with_related(e.place(e.field(names.id)), {earlier}),
                 e.text() + " carries " + names.record_id + " " + std::to_string(e.id) + ", as " +
                     table.name(indexed(names.descriptors, earlier)) + " does");
  }
}

// An interval must be a positive finite number; true when it is.
bool check_interval(const Entry& e, double interval, Findings& findings) {
  const std::string field = e.field(e.names.interval);
  const std::string value = number(static_cast<float>(interval)) + " " + e.names.interval_unit;
  if (!std::isfinite(interval)) {
    findings.add(Rule::non_finite, e.place(field), e.text() + ": " + e.names.interval + " is " + value);
    return false;
  }
  if (interval <= 0.0) {
    findings.add(Rule::interval_not_positive, e.place(field),
                 e.text() + ": " + e.names.interval + " is " + value +
                     "; consecutive points lie a positive interval apart");
    return false;
  }
  return true;
}

void check_factor(const Entry& e, const char* field, const char* record_field, double value,
                  Findings& findings) {
  if (std::isfinite(value)) return;
  findings.add(Rule::non_finite, e.place(e.field(field)),
               e.text() + ": " + record_field + " is " + number(static_cast<float>(value)));
}

// One finding per run of values that holds any that are not finite.
template <class ValueAt>
void check_values(const Entry& e, std::size_t count, ValueAt value_at, std::int32_t start_block,
                  const char* axis, Findings& findings) {
  std::size_t bad = 0;
  std::size_t first = 0;
  for (std::size_t p = 0; p < count; ++p) {
    if (std::isfinite(value_at(p))) continue;
    if (bad++ == 0) first = p;
  }
  if (bad == 0) return;
  const std::string on = axis != nullptr ? std::string(" on axis ") + axis : std::string();
  findings.add(Rule::non_finite, e.place(pool_slot(start_block, first)),
               e.text() + ": " + std::to_string(bad) + (bad == 1 ? " value" : " values") + on +
                   " not finite, the first " + number(value_at(first)) + " at point " +
                   std::to_string(first));
}

// One motion of the movers that a speed limit bounds: along one axis, or in
// the X-Y plane (the length of the step in X and Y together).
struct Motion {
  const SpeedLimit MoverLimits::*limit;
  std::array<std::size_t, 2> axes;
  std::size_t axis_count;
  const char* text;  // "in X-Y", "along Z"
};

constexpr std::array<Motion, 5> kMotions{{
    {&MoverLimits::xy, {0, 1}, 2, "in X-Y"},
    {&MoverLimits::z, {2, 0}, 1, "along Z"},
    {&MoverLimits::rxy, {3, 0}, 1, "about X"},
    {&MoverLimits::rxy, {4, 0}, 1, "about Y"},
    {&MoverLimits::rz, {5, 0}, 1, "about Z"},
}};

// The first of the motion's axes that the trajectory stores, or kAxes.
std::size_t stored_axis(const StoredValues& t, const Motion& m) {
  for (std::size_t k = 0; k < m.axis_count; ++k) {
    if (t.stored[m.axes[k]]) return m.axes[k];
  }
  return kAxes;
}

// Only for a motion along a stored axis, so that the points walked lie in a run.
void check_speed(const Entry& e, const StoredValues& t, const Motion& m, double limit, const char* unit,
                 const char* limit_name, Findings& findings) {
  const double dt = t.interval;
  std::size_t over = 0;
  std::size_t fastest = 0;
  double top = 0.0;
  for (std::size_t p = 1; p < t.points; ++p) {
    double squares = 0.0;
    for (std::size_t k = 0; k < m.axis_count; ++k) {
      const double d = t.value(m.axes[k], p) - t.value(m.axes[k], p - 1);
      squares += d * d;
    }
    if (!std::isfinite(squares)) continue;         // a value that is not finite has a finding of its own
    const double speed = std::sqrt(squares) / dt;  // correctly rounded everywhere, unlike hypot
    if (!(speed > limit)) continue;
    if (over++ == 0 || speed > top) {
      top = speed;
      fastest = p;
    }
  }
  if (over == 0) return;
  const std::size_t axis = stored_axis(t, m);
  findings.add(Rule::step_too_fast, e.place(pool_slot(t.start[axis], fastest)),
               e.text() + ": " + std::to_string(over) + (over == 1 ? " step moves " : " steps move ") +
                   m.text + " faster than " + limit_name + " " + number(limit) + " " + unit +
                   "; the fastest, from point " + std::to_string(fastest - 1) + " to " +
                   std::to_string(fastest) + ", at " + rounded(top) + " " + unit);
}

void check_trajectories(const ImageFields& table, const std::vector<StoredValues>& trajectories,
                        const std::optional<MoverLimits>& limits, Findings& findings) {
  check_ids(
      table, kTrajectoryNames, trajectories, [](const StoredValues& t) { return t.id; }, findings);
  // A limit that cannot be checked is named once per table, where a trajectory moves that way.
  std::array<bool, kMotions.size()> named{};
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const StoredValues& t = trajectories[i];
    const Entry e{table, kTrajectoryNames, i, t.id};
    const bool timed = check_interval(e, t.interval, findings);
    for (std::size_t a = 0; a < kAxes; ++a) {
      if (!t.stored[a]) continue;
      check_values(
          e, t.points, [&t, a](std::size_t p) { return t.value(a, p); }, t.start[a], kAxisNames[a], findings);
    }
    for (std::size_t k = 0; k < kMotions.size(); ++k) {
      const Motion& m = kMotions[k];
      if (stored_axis(t, m) == kAxes) continue;
      const SpeedLimit* limit = limits ? &((*limits).*m.limit) : nullptr;
      if (limit == nullptr || !limit->value) {
        const bool say_why = !named[k] && (limit == nullptr || !limit->unset.empty());
        if (say_why) {
          named[k] = true;
          const std::string why = limit == nullptr ? "no user image gives the mover limits" : limit->unset;
          findings.skip(Rule::step_too_fast, table.kind, why + ": steps " + m.text + " are not checked");
        }
        continue;
      }
      if (timed) check_speed(e, t, m, *limit->value, limit->unit, limit->name, findings);
    }
  }
}

void check_cams(const ImageFields& table, const std::vector<StoredValues>& cams, Findings& findings) {
  check_ids(
      table, kCamNames, cams, [](const StoredValues& c) { return c.id; }, findings);
  for (std::size_t i = 0; i < cams.size(); ++i) {
    const StoredValues& c = cams[i];
    const Entry e{table, kCamNames, i, c.id};
    check_interval(e, c.interval, findings);
    check_factor(e, "vel_factor", "velFactor", static_cast<double>(table.f32(e.field("vel_factor"))),
                 findings);
    check_factor(e, "accel_factor", "accelFactor", static_cast<double>(table.f32(e.field("accel_factor"))),
                 findings);
    check_values(
        e, c.points, [&c](std::size_t p) { return c.value(0, p); }, c.start[0], nullptr, findings);
  }
}

// The table's entries as its Get reads them, or the Get's refusal as a finding.
std::optional<std::vector<StoredValues>> read_table(const ImageFields& table, bool trajectories,
                                                    Findings& findings) {
  std::string refusal;
  try {
    return stored_values(table, trajectories);
  } catch (const zelk::out_of_range& e) {
    refusal = e.what();
  } catch (const zelk::negative_length& e) {
    refusal = e.what();
  }
  std::string block = table.prefix;
  if (!block.empty()) block.pop_back();  // "traj_block." names the block "traj_block"
  findings.add(Rule::table_unreadable, whole(table.kind, block), refusal);
  return std::nullopt;
}

}  // namespace

void check_motion_table(const ImageFields& table, bool trajectories, const std::optional<MoverLimits>& limits,
                        Findings& findings) {
  const TableNames& names = trajectories ? kTrajectoryNames : kCamNames;
  if (!check_counts(table, trajectories, names, findings)) return;
  if (!check_pool_runs(table, trajectories, findings)) return;
  const std::optional<std::vector<StoredValues>> entries = read_table(table, trajectories, findings);
  if (!entries) return;
  if (trajectories) {
    check_trajectories(table, *entries, limits, findings);
  } else {
    check_cams(table, *entries, findings);
  }
}

}  // namespace zelk::detail::check
