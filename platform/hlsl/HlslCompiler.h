// The compiler behind D3DXCompileShader, callable without the buffer
// objects: HLSL source and entry point in, shader blob (shader_blob.h) out.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ShaderBlob.h"

namespace plat::hlsl {

struct Profile {
  bool pixel = false;
  DWORD versionToken = 0;
  std::uint32_t maxConstantRegisters = 0;  // float registers the stage has
  std::uint32_t maxSamplers = 0;
};

// "vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0", "ps_2_0", "ps_2_a", "ps_2_b",
// "ps_3_0"; false for anything else.
bool ParseProfile(const char* name, Profile* out);

// Compiles one entry point. On failure returns false and `log` holds the
// compiler's messages (never empty).
bool CompileHlsl(const char* source, std::size_t size,
                 const std::vector<std::pair<std::string, std::string>>& defines,
                 const char* entryPoint, const char* profile, ShaderBlob* out, std::string* log);

}  // namespace plat::hlsl
