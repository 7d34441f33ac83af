// One image decoder behind the texture loader: the header read, then the
// decode. Built once per format; ORVO_FUZZ_IMAGE names the format's two
// entry points.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "Image.h"

#define ORVO_CAT2(a, b) a##b
#define ORVO_CAT(a, b) ORVO_CAT2(a, b)

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plat::image;
  Info info;
  const bool known = ORVO_CAT(ORVO_CAT(Read, ORVO_FUZZ_IMAGE), Info)(data, size, info);
  Image image;
  if (ORVO_CAT(Decode, ORVO_FUZZ_IMAGE)(data, size, image)) {
    // A picture that decodes has a header that reads, the size it says and
    // no more than the player accepts.
    if (!known || !SizeAcceptable(image.width, image.height) ||
        image.rgba.size() != std::size_t(image.width) * image.height * 4) {
      __builtin_trap();
    }
  }
  fuzz::AfterInput();
  return 0;
}
