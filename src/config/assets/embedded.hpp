// The compiled-in data that tools/embed_assets.cpp generates from the front-end files and icons.
#pragma once

#include <cstdint>
#include <span>

#include "config/assets/asset_table.hpp"

namespace lintavel::embedded {

// The four front-end assets with their perfect-hash seed and displacements.
[[nodiscard]] AssetRecord asset_record();

// 48 x 48 RGBA pixels, rows top to bottom: the window icon and the light tray picture.
[[nodiscard]] std::span<const std::uint8_t> window_icon_rgba();
[[nodiscard]] std::span<const std::uint8_t> tray_light_rgba();

}  // namespace lintavel::embedded
