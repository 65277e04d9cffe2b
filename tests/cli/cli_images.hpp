// Images that the tool's tests start from, made through the library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "sample_machine.hpp"
#include "support/image_bytes.hpp"

namespace zelk::test {

// Makes records and whole images in memory for tests to save as files. The record makers fill in
// fixed, predictable values, and the table makers hand such records, with their count, to the
// library's Update calls on a new Image. One const Logic object serves the image makers here and
// the tests that call the library directly.
inline const zelk::Logic kLogic;

// The sample machine's user image (examples/sample_machine.hpp): a floor of
// 4 x 3 tiles with 8 movers, finalized with 0.24 m tiles.
inline Image machine_user_image() {
  Image image(zelk::test::kUserImageSize);
  sample_machine::store_user(kLogic, image, sample_machine::kTileSize);
  return image;
}

inline std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

inline zelk::ZelkTrajectoryData trajectory(std::int32_t id, std::size_t points, std::array<bool, 7> axes) {
  zelk::ZelkTrajectoryData t;
  t.trajID = id;
  t.timeIntervalSecs = 0.001;
  t.activeAxis = axes;
  t.description = text_bytes("path " + std::to_string(id));
  t.trajPoints.resize(points);
  for (std::size_t p = 0; p < points; ++p) {
    for (std::size_t a = 0; a < 7; ++a) {
      // Point p of axis a is 0.1 * p + a, so a value tells its place: point 1033 of axis 2 is
      // 103.3 + 2 = 105.3. Inactive axes hold 0.
      t.trajPoints[p].posData[a] = axes[a] ? 0.1 * static_cast<double>(p) + static_cast<double>(a) : 0.0;
    }
  }
  return t;
}

inline Image trajectory_image(const std::vector<zelk::ZelkTrajectoryData>& records) {
  Image image(zelk::test::kTrajImageSize);
  kLogic.UpdateTrajectorySettings(image, static_cast<std::int32_t>(records.size()), records);
  return image;
}

inline zelk::ZelkCamData cam(std::int32_t id, std::vector<double> values,
                             std::vector<std::uint8_t> description) {
  // The factors differ, 2 and 3, so exchanging them would change the stored image.
  zelk::ZelkCamData c;
  c.camID = id;
  c.posIntervalm = 0.1;
  c.velFactor = 2.0;
  c.accelFactor = 3.0;
  c.description = std::move(description);
  c.camPoints = std::move(values);
  return c;
}

inline Image cam_image(const std::vector<zelk::ZelkCamData>& records) {
  Image image(zelk::test::kCamImageSize);
  kLogic.UpdateCamSettings(image, static_cast<std::int32_t>(records.size()), records);
  return image;
}

}  // namespace zelk::test
