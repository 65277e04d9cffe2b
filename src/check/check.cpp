// The configuration check: its rules, the images' lengths, and the order in
// which the parts run and their findings are given.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "check/findings.hpp"
#include "check/rules.hpp"
#include "image/number_text.hpp"
#include "zelk/check.hpp"
#include "zelk/errors.hpp"

namespace zelk {
namespace detail::check {
namespace {

// rule_of indexes this table by the value of a Rule enumerator, so its entries must stand in the
// enumerators' order. The same position ranks the rules when Findings::take sorts.
constexpr std::array kRules{
#define ZELK_CHECK_RULE(name, id, severity, summary) CheckRule{id, CheckSeverity::severity, summary},
#include "check/rules.def"
};

const CheckRule& rule_of(Rule rule) { return kRules[static_cast<std::size_t>(rule)]; }

// Searches by id because a finding keeps its rule's id and not the enumerator. An unknown id gets
// kRules.size(), which sorts it after each known rule.
std::size_t rule_index(std::string_view id) {
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    if (kRules[i].id == id) return i;
  }
  return kRules.size();
}

// Findings follow the images in the order MachineImages lists them.
constexpr std::size_t image_order(ImageKind kind) { return static_cast<std::size_t>(kind); }
// image_order is the bare enumerator value, so reordering ImageKind would silently reorder the
// findings; this stops the build instead.
static_assert(image_order(ImageKind::user) < image_order(ImageKind::factory) &&
              image_order(ImageKind::factory) < image_order(ImageKind::trajectory) &&
              image_order(ImageKind::trajectory) < image_order(ImageKind::cam) &&
              image_order(ImageKind::cam) < image_order(ImageKind::v113));

// Looks the field up by name on each call. Asking for another type than the field holds does not
// throw: it yields Value{}, which is zero for the numeric types used here.
template <class Value>
Value read_as(const ImageFields& image, std::string_view field) {
  const FieldValue value = read_field(image.bytes, find_field(image.kind, image.name(field)));
  const Value* typed = std::get_if<Value>(&value);
  return typed != nullptr ? *typed : Value{};  // the catalogue gives each name one type
}

// Non-finite values are spelled out here, so that shortest_text gets finite ones only.
template <class Value>
std::string shortest(Value value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return detail::shortest_text(value);
}

// An image given must be the whole image and no more: the check reads its
// fields by their places in that one layout.
void require_length(const char* parameter, const std::optional<Bytes>& image, ImageKind kind,
                    const char* what) {
  // An image that is absent passes; one that is present but empty does not, as its size of 0
  // differs from the layout's.
  if (!image || image->size() == zelk::image_size(kind)) return;
  throw out_of_range(std::string("check_configuration: ") + parameter + " holds " +
                         std::to_string(image->size()) + " bytes, not the " +
                         std::to_string(zelk::image_size(kind)) + " of " + what,
                     parameter);
}

}  // namespace

void Findings::add(Rule rule, CheckPlace place, std::string message) {
  const CheckRule& r = rule_of(rule);
  result_.findings.push_back({r.id, r.severity, std::move(place), std::move(message)});
}

// Skipped rules stay in the order of these calls; take sorts the findings alone.
void Findings::skip(Rule rule, ImageKind image, std::string reason) {
  result_.skipped.push_back({rule_of(rule).id, image, std::move(reason)});
}

// Orders by image, then by rule. The sort is stable, so findings of one rule in one image keep the
// order in which they were added. Call it last and once, since it moves the result out.
CheckResult Findings::take() {
  std::stable_sort(result_.findings.begin(), result_.findings.end(),
                   [](const CheckFinding& a, const CheckFinding& b) {
                     const std::size_t ia = image_order(a.place.image);
                     const std::size_t ib = image_order(b.place.image);
                     if (ia != ib) return ia < ib;
                     return rule_index(a.rule) < rule_index(b.rule);
                   });
  return std::move(result_);
}

// For example, "speed" and 3 give "speed[3]".
std::string indexed(std::string_view name, std::size_t i) {
  std::string text(name);
  text.push_back('[');
  text.append(std::to_string(i)).push_back(']');
  return text;
}

std::int32_t ImageFields::i32(std::string_view field) const { return read_as<std::int32_t>(*this, field); }
float ImageFields::f32(std::string_view field) const { return read_as<float>(*this, field); }
double ImageFields::f64(std::string_view field) const { return read_as<double>(*this, field); }

std::string number(double value) { return shortest(value); }

std::string rounded(double value) {
  if (!std::isfinite(value)) return shortest(value);
  return detail::general_text(value, 4);
}
// Kept apart from the double overload so that a float is not widened first: 0.1f as a double would
// read 0.10000000149011612.
std::string number(float value) { return shortest(value); }

// Returns true only for a count from 0 up to and including the limit, and adds one finding
// otherwise. Without a limit, only the sign is tested. With a limit of 8, a count of 8 passes and
// 9 is reported.
bool check_count(Findings& findings, const CheckPlace& place, std::int32_t count,
                 std::optional<std::int32_t> limit, std::string_view slots) {
  if (count < 0) {
    findings.add(Rule::count_negative, place, place.field + " " + std::to_string(count) + " is negative");
    return false;
  }
  if (limit && count > *limit) {
    findings.add(Rule::count_over_limit, place,
                 place.field + " " + std::to_string(count) + " exceeds the " + std::to_string(*limit) + " " +
                     std::string(slots));
    return false;
  }
  return true;
}

// The entry of -1 marks a place that is no single table entry.
CheckPlace whole(ImageKind image, std::string field) {
  return {image, std::move(field), -1, std::nullopt, {}};
}

CheckPlace at(ImageKind image, std::string field, std::size_t entry, std::optional<std::int32_t> id) {
  return {image, std::move(field), static_cast<std::int32_t>(entry), id, {}};
}

// Works on its own copy of the place, and appends to whatever related entries that copy already
// has.
CheckPlace with_related(CheckPlace place, const std::vector<std::size_t>& related) {
  for (const std::size_t r : related) place.related.push_back(static_cast<std::int32_t>(r));
  return place;
}

}  // namespace detail::check

// All lengths are tested before any part runs, so a wrong length throws and no partial result is
// returned.
CheckResult check_configuration(const MachineImages& images) {
  using namespace detail::check;
  require_length("user", images.user, ImageKind::user, "a user configuration image");
  require_length("factory", images.factory, ImageKind::factory, "a factory configuration image");
  require_length("trajectory", images.trajectory, ImageKind::trajectory, "a trajectory table image");
  require_length("cam", images.cam, ImageKind::cam, "a cam table image");
  require_length("v113", images.v113, ImageKind::v113, "a v1.13 combined image");

  Findings findings;
  // The factory image goes first because the user check takes the sizes it yields. Its findings
  // still come after the user image's, as take sorts them.
  std::optional<ZelkExtVars> sizes;
  if (images.factory) sizes = check_factory_image(*images.factory, findings);
  // Stays empty without a user image, and the motion tables are then checked with no mover limits
  // given.
  std::optional<MoverLimits> limits;
  if (images.user) {
    limits = check_user_image(*images.user, images.factory, sizes ? &*sizes : nullptr, findings);
  }
  if (images.trajectory) {
    check_motion_table({ImageKind::trajectory, *images.trajectory, ""}, true, limits, findings);
  }
  if (images.cam) check_motion_table({ImageKind::cam, *images.cam, ""}, false, limits, findings);
  // This one image holds both tables, so it is checked twice, with the prefix selecting the block
  // whose fields are read.
  if (images.v113) {
    check_motion_table({ImageKind::v113, *images.v113, "traj_block."}, true, limits, findings);
    check_motion_table({ImageKind::v113, *images.v113, "cam_block."}, false, limits, findings);
  }
  return findings.take();
}

std::span<const CheckRule> check_rules() noexcept { return detail::check::kRules; }

}  // namespace zelk
