// A path in two dimensions with fewer vertices and its shape kept: what the
// X-Y picture of a trajectory draws. Unlike the time plots, whose columns
// keep their smallest and largest values, a parametric path needs its points
// in their order and within a bounded distance of the true curve.
#pragma once

#include <cstddef>
#include <vector>

namespace zelk::cli {

struct PathPoint {
  double x;
  double y;
};

// The indices of the points to keep, in order: all of them when there are at
// most `budget`; otherwise those that a Ramer-Douglas-Peucker reduction keeps,
// so that every point lies within `tolerance` of the kept polyline. Where that
// still leaves more than `budget` (a path as dense as noise), the tolerance
// grows until they fit. `points` must be finite.
std::vector<std::size_t> reduced_path(const std::vector<PathPoint>& points, double tolerance,
                                      std::size_t budget);

}  // namespace zelk::cli
