// A device wrapper on an offscreen window for the text and overlay tests,
// and texel read-back of the textures in its table.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Device.h"
#include "ErrorLog.h"
#include "GfxTestSupport.h"
#include "Graphics.h"
#include "TempDir.h"
#include "Gdi.h"
#include "Text.h"

namespace texttest {

// The message text's font (Meiryo, fixed pitch, proof quality) at a height.
inline LOGFONTW MeiryoFont(LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  const wchar_t face[] = L"Meiryo";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return lf;
}

class DeviceFixture {
 public:
  explicit DeviceFixture(UINT w = 64, UINT h = 32) : window(int(w), int(h)) {
    plat::d3d9::SetPresentPacing(false);
    IDirect3D9Ex* d3d = nullptr;
    EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d), S_OK);
    D3DObject = d3d;
    UseD3D9Ex = true;
    device = std::make_unique<CDevice>();
    created = device->CreateDevice(window.hwnd, w, h, true);
    EXPECT_TRUE(created) << Log();
  }
  ~DeviceFixture() {
    device.reset();
    if (D3DObject) D3DObject->Release();
    D3DObject = nullptr;
    UseD3D9Ex = false;
    plat::d3d9::ResetTestState();
  }
  DeviceFixture(const DeviceFixture&) = delete;
  DeviceFixture& operator=(const DeviceFixture&) = delete;

  std::string Log() const {
    return TempDir::ReadFile(home.path() / plat::WideToUtf8(LogFolderName()) / "Err.txt");
  }
  // The texels of a table texture, top row first, ARGB.
  std::vector<D3DCOLOR> Texels(const std::wstring& name, UINT& w, UINT& h) const {
    std::vector<D3DCOLOR> out;
    IDirect3DTexture9* t = device->GetTexture(name);
    EXPECT_NE(t, nullptr);
    if (t) {
      EXPECT_EQ(plat::d3d9::ReadTexture(t, out, w, h), S_OK);
    }
    return out;
  }

  ScopedDataHome home;
  gfxtest::TestWindow window;
  std::unique_ptr<CDevice> device;
  bool created = false;
};

}  // namespace texttest
