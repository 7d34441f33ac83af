// The effect-source pre-pass every shader file of Res.pac goes through
// before the HLSL front end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "HlslPrepass.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string out = plat::hlsl::PrepareHlslSource(reinterpret_cast<const char*>(data), size);
  // Blanking keeps every line break and never adds text.
  if (out.size() > size) __builtin_trap();
  return 0;
}
