// Encoders for the two file formats the demo game's pictures use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkimages {

// An uncompressed 32-bit DDS file (A8R8G8B8, one level) of the straight
// RGBA pixels given, rows top to bottom.
std::vector<std::uint8_t> EncodeDds(int width, int height, const std::vector<std::uint8_t>& rgba);

// A PNG file of the straight RGBA pixels; with `keepAlpha` false the alpha
// channel is dropped (8-bit RGB). Empty on failure, with `error` set.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba, bool keepAlpha,
                                    std::string& error);

}  // namespace mkimages
