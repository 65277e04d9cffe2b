#include "path_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelk::cli {
namespace {

// The distance of p from the segment a-b.
double distance(const PathPoint& p, const PathPoint& a, const PathPoint& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  double t = length > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

std::vector<std::size_t> reduce(const std::vector<PathPoint>& points, double tolerance) {
  const std::size_t n = points.size();
  std::vector<bool> keep(n, false);
  keep.front() = true;
  keep.back() = true;
  // Spans still to split, without recursion: a path of any length.
  std::vector<std::pair<std::size_t, std::size_t>> spans = {{0, n - 1}};
  while (!spans.empty()) {
    const auto [first, last] = spans.back();
    spans.pop_back();
    if (last <= first + 1) continue;
    std::size_t farthest = first;
    double most = -1.0;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double d = distance(points[i], points[first], points[last]);
      if (d > most) {
        most = d;
        farthest = i;
      }
    }
    if (most <= tolerance) continue;
    keep[farthest] = true;
    spans.emplace_back(first, farthest);
    spans.emplace_back(farthest, last);
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) kept.push_back(i);
  }
  return kept;
}

}  // namespace

std::vector<std::size_t> reduced_path(const std::vector<PathPoint>& points, double tolerance,
                                      std::size_t budget) {
  std::vector<std::size_t> all(points.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  if (points.size() <= std::max<std::size_t>(budget, 2)) return all;
  // First, in one pass, the points that lie within half the tolerance of the
  // point kept last go; then the reduction, within the other half, works on
  // what a picture can show, not on every sample of a dense path.
  std::vector<std::size_t> near;
  near.push_back(0);
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const PathPoint& last = points[near.back()];
    if (std::hypot(points[i].x - last.x, points[i].y - last.y) > tolerance / 2.0) near.push_back(i);
  }
  near.push_back(points.size() - 1);
  std::vector<PathPoint> thinned;
  thinned.reserve(near.size());
  for (const std::size_t i : near) thinned.push_back(points[i]);
  std::vector<std::size_t> kept = reduce(thinned, tolerance / 2.0);
  for (int step = 0; kept.size() > budget && step < 12; ++step) {
    tolerance *= 1.5;
    kept = reduce(thinned, tolerance / 2.0);
  }
  for (std::size_t& i : kept) i = near[i];
  return kept;
}

}  // namespace zelk::cli
