#pragma once
// The size of a PNG file written by the player, read from its header.

#include <filesystem>
#include <optional>

struct PngSize {
    unsigned width = 0;
    unsigned height = 0;
};

// Empty when the file is missing or not a PNG.
std::optional<PngSize> pngSize(const std::filesystem::path& path);
