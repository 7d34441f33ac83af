// Prepares a game's shader source for the HLSL front end: the byte-order
// mark and the end-of-file padding some editors leave (0x1A, NUL) go, and
// effect-file constructs that only the D3DX effect framework understands
// (technique blocks with their passes, texture object declarations and
// `= sampler_state { ... }` initialisers) are blanked out. Removed text is
// replaced by spaces with its line breaks kept, so the compiler's line
// numbers still point into the original file.
#pragma once

#include <cstddef>
#include <string>

namespace plat::hlsl {

std::string PrepareHlslSource(const char* data, std::size_t size);

}  // namespace plat::hlsl
