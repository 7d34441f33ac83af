// The device's programmable draw path, for the shader layer: a linked GL
// program stands in for the vertex and pixel shader pair.
//
// With a program set, DrawPrimitiveUP and DrawIndexedPrimitiveUP take their
// vertex layout from the current vertex declaration and feed each element
// to the program input bound to its (usage, usage index). Before each draw
// the device uploads the vertex and pixel shader constant registers to the
// program's two vec4 arrays, binds sampler s<N> to texture unit N (a stage
// without a texture samples (0, 0, 0, 1)) and sets the clip fix uniform.
// Render states (blending, depth, culling, colour writes) apply as for
// fixed-function draws.
//
// Direct3D and OpenGL disagree on clip space: the program's vertex stage
// must end by writing its Direct3D clip position through kClipFixGlsl.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "D3D9.h"

namespace plat::d3d9 {

struct ProgramBinding {
  unsigned program = 0;  // GL program name; stays the caller's to delete
  struct Input {
    BYTE usage;       // D3DDECLUSAGE_*
    BYTE usageIndex;
    int location;     // attribute location in the program
    bool operator==(const Input&) const = default;
  };
  std::vector<Input> inputs;
  int vertexConstants = -1;  // uniform location of vec4[vertexConstantCount]
  unsigned vertexConstantCount = 0;
  int pixelConstants = -1;  // uniform location of vec4[pixelConstantCount]
  unsigned pixelConstantCount = 0;
  int samplers[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int clipFix = -1;  // uniform location of the vec4 `orvo_clip_fix`
  bool operator==(const ProgramBinding&) const = default;
};

// Null (or a zero program) goes back to fixed-function drawing. The
// binding is copied.
HRESULT SetShaderProgram(IDirect3DDevice9* device, const ProgramBinding* binding);

// Direct3D clip position `p` to OpenGL: the half-pixel difference of the
// two rasterisers, the flipped y of our top-row-first storage and the depth
// range. Paste into the vertex stage and call last.
constexpr const char* kClipFixGlsl =
    "uniform vec4 orvo_clip_fix;\n"
    "vec4 orvo_FixClip(vec4 p) {\n"
    "  return vec4(p.x + p.w * orvo_clip_fix.x, -p.y + p.w * orvo_clip_fix.y, 2.0 * p.z - p.w, p.w);\n"
    "}\n";

// Runs `work` with the device's GL context current (to compile, link and
// delete programs); false when the device has no live context.
bool WithContext(IDirect3DDevice9* device, const std::function<void()>& work);

// A run of draws its caller makes every frame under its own `key`, with
// `inputs` changing whenever anything it draws in the run may have. True:
// the device repeated the run it recorded last frame under the same key
// and inputs, states, record and pictures as if its draws were made again,
// and the caller makes none of them. False: the caller makes its draws
// now, then calls EndDrawRun. The device repeats a run only when it is
// sure the draws would come out the same: the states at its start, the
// pictures it reads and the targets as last frame, no picture or shader
// released since, no reset, loss or outside GL work, no draw trace armed.
bool BeginDrawRun(IDirect3DDevice9* device, std::uint64_t key, std::uint64_t inputs);
void EndDrawRun(IDirect3DDevice9* device);

}  // namespace plat::d3d9
