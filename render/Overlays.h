// The effect overlays of a block: a colour fade, an iris (peephole) that
// closes or opens over a picture with a border colour around it, and a
// picture sliding between two points. Each owns one quad and one tween and
// says when the tween has finished.
#pragma once

#include <memory>
#include <string>

#include "Quad.h"
#include "Tween.h"
#include "D3D9.h"

class CDevice;

class CFade {
 public:
  bool Init(CDevice* deviceIn, const std::wstring& textureName);
  void StartColourFade(D3DCOLOR from, D3DCOLOR to, DWORD milliseconds);

  CDevice* device = nullptr;
  CQuad quad;
  Tween fade;  // alpha, red, green, blue, each 0..1
  bool done = true;
};

class CPeephole {
 public:
  // Iris values a and b: 0.5 shows the texture exactly over the quad, 1.0
  // closes it to a point, below 0.5 magnifies its middle.
  void Start(DWORD milliseconds, float a, float b);
  void Step();
  void Draw();

  CDevice* device = nullptr;
  CQuad quad;
  Tween iris;  // x carries the iris value
  D3DCOLOR colour = 0xFF000000u;
  bool done = true;
  std::wstring textureKey;
  bool border = true;
};

class CCutIn {
 public:
  void Start(const POINT& from, const POINT& to, DWORD milliseconds);
  void Start(float fromX, float fromY, float toX, float toY, DWORD milliseconds);
  void Step();

  CDevice* device = nullptr;
  CQuad quad;
  Tween slide;  // x, y carry the position
  D3DCOLOR colour = 0x00FFFFFFu;
  bool done = true;
  std::wstring textureKey;
};

bool AttachOverlay(CPeephole& overlay, CDevice* device);
bool AttachOverlay(CCutIn& overlay, CDevice* device);

std::shared_ptr<CQuad> MakeQuad();
std::shared_ptr<CFade> MakeFade();
std::shared_ptr<CPeephole> MakePeephole();
std::shared_ptr<CCutIn> MakeCutIn();
