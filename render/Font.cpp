#include "Font.h"

#include <exception>

#include "Device.h"
#include "ErrorLog.h"

CFont::~CFont() { delete quad; }

bool CFont::Create(const std::wstring& name, CDevice* deviceIn) {
  device = deviceIn;
  try {
    auto made = std::make_unique<CQuad>();
    made->Init(name, deviceIn);
    if (made.get() != quad) {
      delete quad;
      quad = made.release();
    }
    return true;
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
}

bool CFont::HasTexture() const {
  return quad && device && device->textureInfos.find(quad->textureName) != device->textureInfos.end();
}

float CFont::GetWidth() const {
  if (!HasTexture()) return 0.0f;
  return device->textureInfos.at(quad->textureName).imageWidth;
}

float CFont::GetHeight() const {
  if (!HasTexture()) return 0.0f;
  return device->textureInfos.at(quad->textureName).imageHeight;
}

std::shared_ptr<CFont> MakeFont() { return std::make_shared<CFont>(); }

// The shared pointer's constructor deletes the font itself when its
// bookkeeping cannot be allocated, then rethrows.
std::shared_ptr<CFont> AdoptFont(CFont* font) { return std::shared_ptr<CFont>(font); }
