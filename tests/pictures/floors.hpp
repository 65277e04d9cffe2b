// The floors that the picture tests draw: a factory image that gives the
// tile size and mover shape 1, and a large floor of many tiles, zones and
// movers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <zelk/zelk.hpp>

#include "cli/cli_fixture.hpp"

namespace zelk::test {

inline constexpr double kTileSize = 0.24;
inline constexpr std::size_t kTavelSizeOffset = 32;  // of the factory image, float64
inline constexpr std::size_t kShapeSizeX = 112;      // glidon_size_x[0] of the factory image
inline constexpr std::size_t kShapeSizeY = 320;

// Tiles of 0.24 m, and movers of shape 1 of 0.12 x 0.12 m.
inline Image factory_image() {
  Image factory(kFactoryImageSize);
  write_f64(factory, kTavelSizeOffset, kTileSize);
  write_f64(factory, kShapeSizeX + 8, 0.12);  // shape 1
  write_f64(factory, kShapeSizeY + 8, 0.12);
  return factory;
}

// A floor of 20 x 10 tiles in 20 zones of 2 x 5, the master node at the
// origin, and 150 movers, one per tile, finalized with 0.24 m tiles.
inline Image large_floor() {
  const Logic logic;
  Image image(kUserImageSize);
  ZelkSysConfig system;
  system.OperationMode = 1;
  logic.UpdateSystemSettings(image, system);
  ZelkGlidonConfig movers;
  movers.GlidonType = 1;
  movers.GlidonCount = 150;
  logic.UpdateGlidonSettings(image, movers);
  std::vector<ZelkTavelGridPosition> tiles(200);
  std::vector<ZelkTavelLinkParams> links(200);
  for (std::int32_t i = 0; i < 200; ++i) {
    const std::int32_t x = i % 20;
    const std::int32_t y = i / 20;
    const std::int32_t zone = 1 + x / 2 + 10 * (y / 5);
    tiles[static_cast<std::size_t>(i)] = {x, y, i == 0, 1, i + 1, zone};
    ZelkTavelLinkParams& link = links[static_cast<std::size_t>(i)];
    link.tvlID = i + 1;
    link.nodeID = i;
    link.data.back() = zone;
  }
  logic.UpdateTavelLayout(image, {200, 20, 10, 0.0}, tiles, links);
  logic.FinalizeUserSettings(image, kTileSize);
  return image;
}

}  // namespace zelk::test
