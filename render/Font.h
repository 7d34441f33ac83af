// One sprite: a quad showing one texture at its natural size (captions,
// labels, backlog lines, glyphs of the message text).
#pragma once

#include <memory>
#include <string>

#include "Device.h"
#include "Quad.h"

class CFont {
 public:
  CFont() = default;
  ~CFont();
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  bool Create(const std::wstring& name, CDevice* deviceIn);
  // The image size of the quad's texture; 0 when the device knows no such
  // texture.
  float GetWidth() const;
  float GetHeight() const;
  // Whether the device holds information on the quad's texture.
  bool HasTexture() const;

  CQuad* quad = nullptr;
  CDevice* device = nullptr;

 private:
  // The device's information on the quad's texture, or null.
  const TextureInfo* Info() const;

  mutable TextureLookup lookup_;
};

std::shared_ptr<CFont> MakeFont();
