// The compiled-shader blob: what D3DXCompileShader returns as "code" and
// what the device's CreateVertexShader/CreatePixelShader accept.
//
// Layout: a sequence of little-endian 32-bit words, 4-byte aligned.
//   word 0  version token, as in Direct3D bytecode: 0xFFFE0000 | major << 8
//           | minor for vertex shaders, 0xFFFF0000 | ... for pixel shaders
//   word 1  kShaderBlobMagic
//   word 2  kShaderBlobFormat
//   word 3  total size of the blob in bytes (a multiple of 4)
//   word 4  constant registers: the size N of the stage's `vec4 vs_c[N]`
//           or `vec4 ps_c[N]` (0 when the shader reads no constants)
//   word 5  number of interface entries
//   word 6  number of samplers
//   then each interface entry:
//           direction (0 input, 1 output), semantic index, component count,
//           base kind (ShaderBaseKind), then three strings: semantic name
//           (upper case, without its index: "TEXCOORD"), GLSL type ("vec2"),
//           the global variable of the body that holds the value
//   then each sampler:
//           register (sN), dimension (SamplerDim), string: uniform name
//   then two strings: the #extension lines the body needs, and the body.
// A string is a word holding its length in bytes, the bytes (no NUL), and
// zero bytes up to the next word boundary.
//
// The body is GLSL 330 core without a #version line and without stage
// interface declarations: every input and output is a plain global of the
// body, read or written by `void orvo_main()`. The program builder adds the
// real `in`/`out` declarations and a `main` that copies them in and out,
// so varyings link by semantic whatever each stage declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "WinTypes.h"

namespace plat::hlsl {

constexpr DWORD kShaderBlobMagic = 0x5356524Fu;  // "ORVS"
constexpr DWORD kShaderBlobFormat = 1;

constexpr DWORD kVertexShaderToken = 0xFFFE0000u;
constexpr DWORD kPixelShaderToken = 0xFFFF0000u;

enum class ShaderBaseKind : std::uint32_t { Float = 0, Int = 1, UInt = 2, Bool = 3 };
enum class SamplerDim : std::uint32_t { Tex1D = 1, Tex2D = 2, Tex3D = 3, Cube = 4 };

struct ShaderInterfaceEntry {
  bool output = false;
  std::string semantic;  // "POSITION", "COLOR", "TEXCOORD", "VPOS", ...
  std::uint32_t index = 0;
  std::uint32_t components = 4;
  ShaderBaseKind kind = ShaderBaseKind::Float;
  std::string glslType;  // "vec4", "float", "ivec2", ...
  std::string variable;  // global of the body
};

struct ShaderSampler {
  std::uint32_t reg = 0;
  SamplerDim dim = SamplerDim::Tex2D;
  std::string uniform;
};

struct ShaderBlob {
  DWORD versionToken = 0;
  std::uint32_t constantRegisters = 0;
  std::vector<ShaderInterfaceEntry> entries;
  std::vector<ShaderSampler> samplers;
  std::string extensions;
  std::string body;

  bool IsPixelShader() const { return (versionToken & 0xFFFF0000u) == kPixelShaderToken; }
  bool IsVertexShader() const { return (versionToken & 0xFFFF0000u) == kVertexShaderToken; }
  const ShaderInterfaceEntry* Find(bool output, const std::string& semantic, std::uint32_t index) const;
};

// Name of the flattened constant array of each stage.
constexpr const char* kVertexConstants = "vs_c";
constexpr const char* kPixelConstants = "ps_c";

std::vector<DWORD> SerializeShaderBlob(const ShaderBlob& blob);

// Reads a blob; false (with a reason) when it is truncated, its sizes
// disagree or it is not a blob of this format.
bool ParseShaderBlob(const void* data, std::size_t size, ShaderBlob* out, std::string* error = nullptr);

// The size recorded in a blob's header, for callers that hold only the
// code pointer (CreateVertexShader takes no size); 0 when the words do not
// start a blob of this format.
std::size_t ShaderBlobSize(const DWORD* code);

}  // namespace plat::hlsl
