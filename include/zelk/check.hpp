/// @file
/// Checking a configuration: the images a machine has, looked at together
/// before they go to a controller, for what the Updates accept silently but
/// the machine cannot use (movers that overlap or stand off the floor, tiles
/// outside the layout, duplicate ids, counts over their limits, positions left
/// stale after a layout edit, trajectories faster than the movers may go).
///
/// The check is pure: it reads the images through the library's own Gets,
/// FinalizeUserSettings on a private copy and the field catalogue, writes no
/// byte of them and keeps nothing. Its results are plain data, so that every
/// binding hands them on as they are:
///
/// @code
///   zelk::MachineImages images;
///   images.user = user;          // any of the five, each optional
///   images.factory = factory;
///   images.trajectory = table;
///   for (const zelk::CheckFinding& f : zelk::check_configuration(images).findings)
///     std::printf("%s: %s: %s\n", f.rule.data(), f.place.field.c_str(), f.message.c_str());
/// @endcode
///
/// Every rule, with an image that breaks it, is listed in docs/check-rules.md.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zelk/export.h"
#include "zelk/fields.hpp"

namespace zelk {

/// How much a finding matters.
enum class CheckSeverity {
  error,    ///< the controller would get a configuration that contradicts itself or breaks a limit
  warning,  ///< the library's reading rules give the image a meaning, though probably not the intended one
};

/// One rule of the check. `id` is stable: tools, scripts and tests match on it.
struct CheckRule {
  std::string_view id;       ///< "mover-overlap"; a literal, zero-terminated
  CheckSeverity severity;    ///< the severity of every finding of the rule
  std::string_view summary;  ///< what breaking it means, in one sentence
};

/// Where a finding lies.
struct CheckPlace {
  ImageKind image;  ///< which of the images given
  /// The field as the field catalogue names it ("tavel_link[3].tvl_id",
  /// "traj_block.point_pool[12][7]"), so that a tool can show or set it;
  /// "" when no one field is at fault: a table its Get refuses, a layout
  /// without a master node, a tile that no link record names.
  std::string field;
  /// The entry the finding is about, counted from 0 as the catalogue counts
  /// slots: a mover slot, a tile slot, a link record, an address entry, a
  /// trajectory or a cam; -1 for none.
  std::int32_t entry = -1;
  /// The entry's id where it has one: a tile's Logic_ID (its slot + 1), a
  /// link record's tvl_id, a trajectory's trajID, a cam's camID.
  std::optional<std::int32_t> id;
  /// The other entries that share the finding's cause, counted as `entry` is,
  /// in order: the earlier movers a mover overlaps, the tile on whose cell a
  /// tile lies, the earlier link record, trajectory or cam that carries the
  /// same id or node_id 0, the entries whose runs share blocks with this one
  /// (itself included when two of its own axes do). A picture marks them with
  /// the entry; empty for the other rules.
  std::vector<std::int32_t> related;
};

/// One thing the check found: which rule, how bad, where, and why.
struct CheckFinding {
  std::string_view rule;   ///< the id of one of check_rules()
  CheckSeverity severity;  ///< the rule's severity
  CheckPlace place;        ///< the image, field and entry at fault
  std::string message;     ///< names the values and the limits
};

/// A rule that could not run for want of an input: no factory image for the
/// tile and mover sizes, no user image for the mover limits, a limit of 0
/// (not set). Rules skipped because a field they need has a finding of its
/// own are not listed: that finding says why.
struct SkippedCheck {
  std::string_view rule;  ///< the id of one of check_rules()
  ImageKind image;        ///< the image the rule would have looked at
  std::string reason;     ///< the input it lacked
};

/// What check_configuration() found and what it could not check.
struct CheckResult {
  std::vector<CheckFinding> findings;  ///< in the order of the images, then of the rules
  std::vector<SkippedCheck> skipped;   ///< the rules that could not run, in the order of the rules
};

/// The images a machine has. Each is optional; each given must be exactly its
/// image's length (user 244016, factory 469704, trajectory 7357960, cam
/// 1062920, v113 8541684 bytes). The factory image lends the user image its
/// tile and mover sizes and MaxXYSpeedRO; the user image lends the motion
/// tables its mover limits.
struct MachineImages {
  std::optional<std::span<const std::uint8_t>> user;        ///< user configuration image
  std::optional<std::span<const std::uint8_t>> factory;     ///< factory configuration image
  std::optional<std::span<const std::uint8_t>> trajectory;  ///< trajectory table image
  std::optional<std::span<const std::uint8_t>> cam;         ///< cam table image
  std::optional<std::span<const std::uint8_t>> v113;        ///< v1.13 combined image
};

/// Checks the images given against every rule. An image whose content the
/// Gets refuse is a finding, never an exception; an image of the wrong length
/// raises zelk::out_of_range before anything is read, with parameter() naming
/// the member ("user", "factory", "trajectory", "cam", "v113"): it is not that
/// image at all, so no rule could place a finding in it. Out of memory while
/// a table is read raises std::bad_alloc, as the table's Get does.
/// @param images the images to check; none given gives an empty result
/// @return the findings and the checks skipped
/// @throws zelk::out_of_range for an image of the wrong length
/// @throws std::bad_alloc when a table's records cannot be allocated
ZELK_API CheckResult check_configuration(const MachineImages& images);

/// Every rule, in the order in which findings are given.
/// @return the rules, in static storage
ZELK_API std::span<const CheckRule> check_rules() noexcept;

}  // namespace zelk
