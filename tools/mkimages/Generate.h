// Draws pictures and writes them below a folder: the generator's whole run,
// apart from reading its command line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Art.h"

namespace mkimages {

// Draws and writes every picture of `images` below `root`, keeping their
// folders. Stops at the first picture that cannot be drawn (a text with a
// letter the pixel font lacks) or written, with `error` naming the picture
// and the reason.
bool WriteImages(const std::filesystem::path& root, const std::vector<ImageSpec>& images, std::string& error);

}  // namespace mkimages
