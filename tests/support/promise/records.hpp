// Records compared as the checks compare them, and outputs no Get would produce.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <zelk/record_fields.hpp>
#include <zelk/zelk.hpp>

#include "support/promise/bytes.hpp"

namespace zelk::promise {

// ---------------------------------------------------------------------------
// Records compared field by field, reals bit for bit.

inline bool same_reals(std::span<const double> a, std::span<const double> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double x, double y) { return same(x, y); });
}

inline bool same(const Zelk7DofData& a, const Zelk7DofData& b) { return same_reals(a.posData, b.posData); }

// A member: reals bit for bit, everything else as it compares.
template <class T>
bool same_member(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, double>) {
    return same(a, b);
  } else if constexpr (std::is_same_v<T, std::vector<double>>) {
    return same_reals(a, b);
  } else if constexpr (std::is_same_v<T, std::vector<Zelk7DofData>>) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Zelk7DofData& p, const Zelk7DofData& q) { return same(p, q); });
  } else {
    return a == b;
  }
}

// Any declared record, member by member as the declaration lists them: a new
// field is compared without a line here.
template <class Record>
requires requires { record_traits<Record>::info; }
bool same(const Record& a, const Record& b) {
  bool equal = true;
  const auto& members = record_traits<Record>::members();
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    ((equal = equal && same_member(a.*std::get<i>(members), b.*std::get<i>(members))), ...);
  }
  (std::make_index_sequence<record_traits<Record>::fields.size()>{});
  return equal;
}

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const T& x, const T& y) { return same(x, y); });
}
inline bool same(const std::vector<double>& a, const std::vector<double>& b) { return same_reals(a, b); }
inline bool same(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) { return a == b; }

// Outputs that a refused Get must leave alone: values no Get would produce.
inline ZelkSysConfig sentinel_system() {
  ZelkSysConfig s;
  s.OperationMode = -101;
  s.EIPAddress = {9, 8, 7};
  s.XScanMode = -102;
  s.SysUpdatePeriod = -103;
  s.nCycles = -104;
  return s;
}
inline ZelkGlidonConfig sentinel_glidon() {
  ZelkGlidonConfig g;
  g.GlidonType = -201;
  g.DefaultZmm = -2.5;
  g.MaxXYSpeedRO = -3.5;
  g.DefaultXYAccelRO = -4.5;
  return g;
}
inline ZelkExtVars sentinel_ext_vars() { return {-5.5, {1.0, 2.0}, {3.0}}; }
inline ZelkTavelLayoutBase sentinel_base() { return {-301, -302, -303, -6.5}; }
inline std::vector<ZelkTavelGridPosition> sentinel_tiles() { return {{-1, -2, true, -3, -4, -5}}; }
inline std::vector<std::int32_t> sentinel_codes() { return {-401, -402}; }
inline std::vector<ZelkTrajectoryData> sentinel_trajectories() {
  ZelkTrajectoryData t;
  t.trajID = -501;
  t.description = {1, 2, 3};
  t.trajPoints.resize(2);
  t.trajPoints[1].posData[3] = -7.5;
  return {t};
}
inline std::vector<ZelkCamData> sentinel_cams() {
  ZelkCamData c;
  c.camID = -601;
  c.description = {4, 5};
  c.camPoints = {-8.5, 0.25};
  return {c};
}

// A Get's outputs before and after: equal after a refusal.
template <class T>
void require_unchanged_on_refusal(Outcome outcome, const char* operation, const T& before, const T& after) {
  if (outcome == Outcome::refused) {
    require(same(before, after), operation, "a refused Get changed the caller's output");
  }
}

}  // namespace zelk::promise
