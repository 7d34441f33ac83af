// Links a compiled vertex shader and pixel shader (shader_blob.h) into one
// OpenGL 3.3 core program, on the GL context current on the calling thread.
//
// What the program expects from the device (the device's programmable draw
// path takes the same facts as its program binding: Inputs(), the two
// constant arrays, the sampler uniforms and ClipFixLocation()):
// - Vertex attributes at AttributeLocation(usage, usage index) of each
//   vertex-declaration element (listed by Inputs()). D3DCOLOR elements are
//   fed as normalised BGRA bytes (glVertexAttribPointer with size GL_BGRA).
// - The float constant registers, 4 floats each, in `vec4 vs_c[N]` and
//   `vec4 ps_c[M]` indexed by register number (UploadConstants* does it
//   while the program is current).
// - Pixel sampler sN on texture unit N; vertex sampler sN on unit
//   kVertexSamplerUnitBase + N (set at link time). A stage a shader
//   samples with no texture bound should read opaque black.
// - Every render target stores its top row first (texture coordinate
//   v = 0 and pixel row 0 are the top of the picture). The vertex stage
//   ends by turning its Direct3D clip position p into GL's with the
//   uniform vec4 `orvo_clip_fix`:
//     (p.x + p.w * fix.x, -p.y + p.w * fix.y, 2 p.z - p.w, p.w)
//   where fix = (1 / viewport width, 1 / viewport height, 0, 0) removes the
//   half-pixel difference of the two rasterisers (Direct3D samples pixels
//   at integer coordinates, GL at half-integers). SetViewport sets it.
//   The y flip reverses the winding: Direct3D's front faces (clockwise on
//   the screen) are GL_CCW ones here, and VFACE is +1 on them.
// - VPOS reads pixel coordinates with the origin at the top left and
//   integer pixel centres.
// - Varyings link by semantic and index: a pixel shader may read any
//   subset of the vertex outputs, in any order and with fewer components;
//   an input the vertex shader does not write reads (0, 0, 0, 1). Colour
//   outputs of vertex shaders before shader model 3 are saturated.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ShaderBlob.h"
#include "WinTypes.h"

namespace plat::hlsl {

// D3DDECLUSAGE values of the vertex-declaration elements.
enum DeclUsage : BYTE {
  kUsagePosition = 0,
  kUsageBlendWeight = 1,
  kUsageBlendIndices = 2,
  kUsageNormal = 3,
  kUsagePSize = 4,
  kUsageTexCoord = 5,
  kUsageTangent = 6,
  kUsageBinormal = 7,
  kUsageTessFactor = 8,
  kUsagePositionT = 9,
  kUsageColor = 10,
  kUsageFog = 11,
  kUsageDepth = 12,
  kUsageSample = 13,
};

// Sampler register sN of a vertex shader uses GL texture unit
// kVertexSamplerUnitBase + N; a pixel shader's sN uses unit N.
constexpr std::uint32_t kVertexSamplerUnitBase = 16;

// The fixed attribute location of a declaration element, the same for
// every program: POSITION0 0, BLENDWEIGHT0 1, BLENDINDICES0 2, NORMAL0 3,
// COLOR0-1 4-5, TEXCOORD0-7 6-13, TANGENT0 14, BINORMAL0 15; -1 for the
// rest, which no program can read.
int AttributeLocation(BYTE usage, BYTE usageIndex);

// The usage a vertex-shader input semantic ("TEXCOORD") binds to; -1 when
// the name is not a Direct3D 9 usage.
int UsageOfSemantic(const std::string& semantic);

class GlProgram {
 public:
  // Links vs with ps. A null ps gives a pixel stage that outputs the
  // vertex shader's COLOR0 (or opaque white). Returns null, with the GL
  // compiler's and linker's messages in `log`, on failure.
  static std::unique_ptr<GlProgram> Link(const ShaderBlob& vs, const ShaderBlob* ps, std::string* log);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  unsigned Id() const { return program_; }
  void Use() const;

  std::uint32_t VertexConstantCount() const { return vsCount_; }
  std::uint32_t PixelConstantCount() const { return psCount_; }
  // Uploads the registers each stage declares, from shadows of at least
  // that many registers (4 floats each). The program must be current.
  void UploadConstants(const float* vsRegisters, const float* psRegisters);
  // The same, skipping a stage whose shadow version is the one this
  // program last received; the device bumps a version whenever it changes
  // a shadow, so a program picks up changes made while another was in use.
  void UploadConstantsIfChanged(const float* vsRegisters, std::uint64_t vsVersion, const float* psRegisters,
                                std::uint64_t psVersion);

  // Sets `orvo_clip_fix` for a viewport of this size (skipped when
  // unchanged). The program must be current.
  void SetViewport(float width, float height);

  struct Input {
    BYTE usage;       // D3DDECLUSAGE value
    BYTE usageIndex;
    int location;     // AttributeLocation(usage, usageIndex); always a float input
  };
  const std::vector<Input>& Inputs() const { return inputs_; }
  // Uniform locations; -1 when the stage has none (or GL dropped it).
  int VertexConstantsLocation() const { return vsConstLoc_; }
  int PixelConstantsLocation() const { return psConstLoc_; }
  int ClipFixLocation() const { return clipFixLoc_; }
  int PixelSamplerLocation(std::uint32_t reg) const;

  // Bit N set when the pixel stage samples sN (the vertex stage likewise).
  std::uint32_t PixelSamplerMask() const;
  std::uint32_t VertexSamplerMask() const;
  SamplerDim PixelSamplerDim(std::uint32_t reg) const;

 private:
  GlProgram() = default;

  unsigned program_ = 0;
  int vsConstLoc_ = -1, psConstLoc_ = -1, clipFixLoc_ = -1;
  std::uint32_t vsCount_ = 0, psCount_ = 0;
  std::uint64_t vsVersion_ = 0, psVersion_ = 0;
  bool versionsValid_ = false;
  float viewport_[2] = {-1, -1};
  std::vector<Input> inputs_;
  int psSamplerLocs_[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int vsSamplerLocs_[4] = {-1, -1, -1, -1};
  SamplerDim psDims_[16] = {};
  std::string vsSource_, psSource_;
};

// One program per (vertex shader, pixel shader) pair, linked on first use.
// Keys are the blobs' addresses: the owner of a blob calls Forget before
// the blob goes away.
class ProgramCache {
 public:
  // Null when the pair does not link; the failure is remembered (and
  // `log` filled only on that first attempt) so it is not retried every
  // frame.
  GlProgram* Get(const ShaderBlob* vs, const ShaderBlob* ps, std::string* log = nullptr);
  void Forget(const ShaderBlob* shader);
  void Clear() { programs_.clear(); }
  std::size_t Size() const { return programs_.size(); }

 private:
  std::map<std::pair<const ShaderBlob*, const ShaderBlob*>, std::unique_ptr<GlProgram>> programs_;
};

}  // namespace plat::hlsl
