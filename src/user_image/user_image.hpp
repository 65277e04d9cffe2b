// Field work behind the user configuration image operations of Logic.
//
// The facade has already checked that every buffer holds its whole image.
// Each function checks the rest of its input before it writes its first byte
// and assigns its results to the caller's records only once nothing can fail.
//
// The templates serve the C++ records and the C ABI's records alike; each
// source file instantiates them for both.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zelk/user_image/records.hpp"

namespace zelk::detail::user_image {

template <class Settings>
void update_system_settings(std::span<std::uint8_t> image, const Settings& settings);
template <class Settings>
void get_system_settings(std::span<const std::uint8_t> image, Settings& settings);

template <class Settings>
void update_glidon_settings(std::span<std::uint8_t> image, const Settings& settings);
template <class Settings>
void get_glidon_settings(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory,
                         Settings& settings);
template <class ExtVars>
void get_ext_vars(std::span<const std::uint8_t> factory, ExtVars& ext_vars);

template <class Base, class Tile, class Link>
void update_tavel_layout(std::span<std::uint8_t> image, const Base& basic, std::span<const Tile> tiles,
                         std::span<const Link> links);
template <class Base, class Tile>
void get_tavel_layout(std::span<const std::uint8_t> image, Base& basic, std::vector<Tile>& tiles);

void finalize_user_settings(std::span<std::uint8_t> image, double tavel_size);
[[nodiscard]] bool is_finalized(std::span<const std::uint8_t> image);

void update_feedback_settings(std::span<std::uint8_t> image, std::span<const std::int32_t> codes);
void get_feedback_settings(std::span<const std::uint8_t> image, std::vector<std::int32_t>& codes);

}  // namespace zelk::detail::user_image
