// The demo game's generated pictures: the interface skins the game scene
// loads at start-up, the options panel's control atlas, and the pictures of
// the demo story. Each entry draws itself onto a canvas of its size.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Canvas.h"

namespace mkimages {

enum class FileFormat {
  Dds,      // uncompressed A8R8G8B8
  PngRgba,  // 8-bit RGBA
  PngRgb,   // 8-bit RGB, for opaque pictures
};

struct ImageSpec {
  std::string path;  // below the resource folder, '/' between folders
  int width;
  int height;
  FileFormat format;
  std::function<void(Canvas&)> draw;
};

// Every generated picture, in a fixed order.
std::vector<ImageSpec> AllImages();

}  // namespace mkimages
