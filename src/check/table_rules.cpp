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
#include <string>
#include <vector>

#include "check/findings.hpp"
#include "check/rules.hpp"
#include "zelk/constants.hpp"
#include "zelk/errors.hpp"
#include "zelk/facade/logic.hpp"
#include "zelk/motion_tables/records.hpp"
#include "zelk/shown_text.hpp"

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

// The first block of each stored axis's run, by axis.
std::array<std::int32_t, kAxes> axis_starts(const Entry& e) {
  std::array<std::int32_t, kAxes> starts{};
  const std::int32_t stored = e.table.i32(e.field("axis_count"));
  for (std::size_t j = 0; j < static_cast<std::size_t>(stored); ++j) {
    const std::int32_t axis = e.table.i32(e.field(indexed("axis_id", j)));
    starts[static_cast<std::size_t>(axis)] = e.table.i32(e.field(indexed("axis_start_block", j)));
  }
  return starts;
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
               e.text() + ": " + counted(bad, "value", "values") + on + " not finite, the first " +
                   number(value_at(first)) + " at point " + std::to_string(first));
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
std::size_t stored_axis(const ZelkTrajectoryData& t, const Motion& m) {
  for (std::size_t k = 0; k < m.axis_count; ++k) {
    if (t.activeAxis[m.axes[k]]) return m.axes[k];
  }
  return kAxes;
}

void check_speed(const Entry& e, const ZelkTrajectoryData& t, const Motion& m, double limit,
                 const std::array<std::int32_t, kAxes>& starts, const char* unit, const char* limit_name,
                 Findings& findings) {
  const double dt = t.timeIntervalSecs;
  std::size_t over = 0;
  std::size_t fastest = 0;
  double top = 0.0;
  for (std::size_t p = 1; p < t.trajPoints.size(); ++p) {
    double squares = 0.0;
    for (std::size_t k = 0; k < m.axis_count; ++k) {
      const double d = t.trajPoints[p].posData[m.axes[k]] - t.trajPoints[p - 1].posData[m.axes[k]];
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
  findings.add(Rule::step_too_fast, e.place(pool_slot(starts[axis], fastest)),
               e.text() + ": " + counted(over, "step moves", "steps move") + " " + m.text + " faster than " +
                   limit_name + " " + number(limit) + " " + unit + "; the fastest, from point " +
                   std::to_string(fastest - 1) + " to " + std::to_string(fastest) + ", at " + rounded(top) +
                   " " + unit);
}

void check_trajectories(const ImageFields& table, const std::vector<ZelkTrajectoryData>& trajectories,
                        const std::optional<MoverLimits>& limits, Findings& findings) {
  check_ids(
      table, kTrajectoryNames, trajectories, [](const ZelkTrajectoryData& t) { return t.trajID; }, findings);
  // A limit that cannot be checked is named once per table, where a trajectory moves that way.
  std::array<bool, kMotions.size()> named{};
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const ZelkTrajectoryData& t = trajectories[i];
    const Entry e{table, kTrajectoryNames, i, t.trajID};
    const bool timed = check_interval(e, t.timeIntervalSecs, findings);
    const std::array<std::int32_t, kAxes> starts = axis_starts(e);
    for (std::size_t a = 0; a < kAxes; ++a) {
      if (!t.activeAxis[a]) continue;
      check_values(
          e, t.trajPoints.size(), [&t, a](std::size_t p) { return t.trajPoints[p].posData[a]; }, starts[a],
          kAxisNames[a], findings);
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
      if (timed) check_speed(e, t, m, *limit->value, starts, limit->unit, limit->name, findings);
    }
  }
}

void check_cams(const ImageFields& table, const std::vector<ZelkCamData>& cams, Findings& findings) {
  check_ids(
      table, kCamNames, cams, [](const ZelkCamData& c) { return c.camID; }, findings);
  for (std::size_t i = 0; i < cams.size(); ++i) {
    const ZelkCamData& c = cams[i];
    const Entry e{table, kCamNames, i, c.camID};
    check_interval(e, c.posIntervalm, findings);
    check_factor(e, "vel_factor", "velFactor", c.velFactor, findings);
    check_factor(e, "accel_factor", "accelFactor", c.accelFactor, findings);
    check_values(
        e, c.camPoints.size(), [&c](std::size_t p) { return c.camPoints[p]; },
        table.i32(e.field("start_block")), nullptr, findings);
  }
}

// The table as its Get reads it, or the Get's refusal as a finding.
template <class Record, class Get>
std::optional<std::vector<Record>> read_table(const ImageFields& table, Get get, Findings& findings) {
  std::vector<Record> records;
  std::string refusal;
  try {
    get(records);
    return records;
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
  const Logic logic;
  const bool v113 = table.kind == ImageKind::v113;
  if (trajectories) {
    const auto records = read_table<ZelkTrajectoryData>(
        table,
        [&](std::vector<ZelkTrajectoryData>& out) {
          v113 ? logic.GetTrajectorySettingsV113(table.bytes, out)
               : logic.GetTrajectorySettings(table.bytes, out);
        },
        findings);
    if (records) check_trajectories(table, *records, limits, findings);
  } else {
    const auto records = read_table<ZelkCamData>(
        table,
        [&](std::vector<ZelkCamData>& out) {
          v113 ? logic.GetCamSettingsV113(table.bytes, out) : logic.GetCamSettings(table.bytes, out);
        },
        findings);
    if (records) check_cams(table, *records, findings);
  }
}

}  // namespace zelk::detail::check
