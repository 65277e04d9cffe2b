// Field work behind the user configuration image operations of Logic.
//
// The facade has already checked that every buffer holds its whole image.
// Each function checks the rest of its input before it writes its first byte
// and assigns its results to the caller's records only once nothing can fail.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zelk/user_image/records.hpp"

namespace zelk::detail::user_image {

void update_system_settings(std::span<std::uint8_t> image, const ZelkSysConfig& settings);
void get_system_settings(std::span<const std::uint8_t> image, ZelkSysConfig& settings);

void update_glidon_settings(std::span<std::uint8_t> image, const ZelkGlidonConfig& settings);
void get_glidon_settings(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory,
                         ZelkGlidonConfig& settings);
void get_ext_vars(std::span<const std::uint8_t> factory, ZelkExtVars& ext_vars);

void update_tavel_layout(std::span<std::uint8_t> image, const ZelkTavelLayoutBase& basic,
                         std::span<const ZelkTavelGridPosition> tiles,
                         std::span<const ZelkTavelLinkParams> links);
void get_tavel_layout(std::span<const std::uint8_t> image, ZelkTavelLayoutBase& basic,
                      std::vector<ZelkTavelGridPosition>& tiles);

void finalize_user_settings(std::span<std::uint8_t> image, double tavel_size);

void update_feedback_settings(std::span<std::uint8_t> image, std::span<const std::int32_t> codes);
void get_feedback_settings(std::span<const std::uint8_t> image, std::vector<std::int32_t>& codes);

}  // namespace zelk::detail::user_image
