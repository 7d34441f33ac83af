/*
 * A CFont owns one heap CQuad, which Create makes and the destructor frees. Its size queries look
 * up the quad's texture through the device, passing the font's own lookup record, and return 0
 * while there is no quad, no device or no texture information.
 */
#include "Font.h"

#include <exception>

#include "Device.h"
#include "ErrorLog.h"

CFont::~CFont() { delete quad; }

bool CFont::Create(const std::wstring& name, CDevice* deviceIn) {
  device = deviceIn;
  try {
    auto made = std::make_unique<CQuad>();
    // If Init throws, `made` is destroyed and the previous quad stays. The device pointer has
    // already been replaced by then.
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

const TextureInfo* CFont::Info() const {
  return quad && device ? device->Lookup(lookup_, quad->textureName).info : nullptr;
}

bool CFont::HasTexture() const { return Info() != nullptr; }

float CFont::GetWidth() const {
  const TextureInfo* info = Info();
  return info ? info->imageWidth : 0.0f;
}

float CFont::GetHeight() const {
  const TextureInfo* info = Info();
  return info ? info->imageHeight : 0.0f;
}

std::shared_ptr<CFont> MakeFont() { return std::make_shared<CFont>(); }
