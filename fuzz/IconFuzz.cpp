// The window icon's decoder over an Icon.ico.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "Image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::image::Image image;
  if (plat::image::DecodeIco(data, size, image)) {
    // Each successful decode must leave exactly four bytes per pixel. The width is widened to
    // size_t before the multiply, so the product is taken in size_t.
    if (image.rgba.size() != std::size_t(image.width) * image.height * 4) __builtin_trap();
  }
  return 0;
}
