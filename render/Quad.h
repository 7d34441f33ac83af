// The textured quad everything visible is drawn as, the rectangle hit test
// of clickable objects and the float-to-D3DCOLOR conversion.
//
// A quad is authored in virtual-screen pixels and drawn scaled to the back
// buffer. Change its fields, call Update once, then Draw between the frame's
// begin and end; Draw uses only what the last Update copied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "D3D9.h"
#include "Device.h"
#include "DisplayParams.h"

// Vertex colours shared across the program: opaque white, and white dimmed
// for a control that has nothing to act on.
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr D3DCOLOR kDimmed = 0x32FFFFFFu;

// The draw-ready copy of a quad.
struct QuadDrawState {
  float corners[4][2] = {};  // back-buffer pixels
  float uvs[4][2] = {};
  D3DCOLOR diffuse[4] = {};
  D3DCOLOR specular[4] = {};
  std::wstring textureName;
  // Names of the program's own shaders, which outlive every quad; a view
  // spares a still screen copying them into every quad every frame.
  std::wstring_view vertexShaderName;
  std::wstring_view pixelShaderName;
  float contrast = 1.0f;
  float saturation = 1.0f;
  DisplayParams display;
};

class _CQuad {
 public:
  virtual ~_CQuad() = default;
  virtual void Draw() = 0;
  virtual void Update() = 0;
  virtual void FitToTexture() = 0;

  // (x0, y0) top-left, (x1, y1) bottom-right.
  void SetCorners(float x0, float y0, float x1, float y1);
  void SetMatrix(const float m[16]);
  // Also fits the corners and uvs to the texture.
  void SetTexture(const std::wstring& name);

  // Corner order everywhere: 0 top-left, 1 top-right, 2 bottom-left,
  // 3 bottom-right.
  float corners[4][2] = {};
  float uvs[4][2] = {};
  D3DCOLOR diffuse[4] = {kWhite, kWhite, kWhite, kWhite};
  D3DCOLOR specular[4] = {};
  float angle[3] = {};  // about x, y, z, radians
  float rotationPivot[2] = {};
  float scale[2] = {1.0f, 1.0f};
  float scalePivot[2] = {};
  float position[2] = {};
  float uvAngle = 0;
  float uvRotationPivot[2] = {};
  float uvScale[2] = {1.0f, 1.0f};
  float uvScalePivot[2] = {};
  float uvOffset[2] = {};
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // after position
  std::wstring textureName;
};

class CQuad : public _CQuad {
 public:
  CQuad() = default;
  ~CQuad() override = default;

  // Always true.
  bool Init(const std::wstring& textureName, CDevice* device);
  void Draw() override;
  void Update() override;
  void FitToTexture() override;
  // Texel rectangle of the loaded texture to uvs; corners stay.
  void SetSourceRect(const RECT& rect);
  // x0, y0, x1, y1, ... of the draw state's corners, in corner order.
  void GetScreenCorners(float out[8]) const;

  QuadDrawState drawState;
  CDevice* device = nullptr;
  bool shadersUsable = false;
  std::int32_t postEffect = 0;  // screen filter 0..12; anything else draws as 0
  float contrast = 1.0f;    // c30.x
  float saturation = 1.0f;  // c31.x
  DisplayParams display;

 private:
  // The device's entries for the draw state's three texture names.
  TextureLookup stageLookups_[3];
};

// Corner 0 and corner 3 (x, y pairs) as a rectangle truncated to integers;
// left and top edges inside, right and bottom outside. Rotation is ignored.
bool HitTestQuad(const float corners[8], float x, float y);

// Channels 0..1: each times 255, truncated toward zero, its low 8 bits
// (a NaN counts as 0 and values beyond the int32 range saturate first).
D3DCOLOR ColorArgb(float a, float r, float g, float b);
// The inverse for tweens: alpha, red, green, blue, each byte over 255.
void ColorChannels(D3DCOLOR c, float out[4]);

bool Float4Equal(const float a[4], const float b[4]);
