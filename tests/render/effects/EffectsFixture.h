// A device wrapper made over a resource archive of chosen effect sources.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DefaultStateTable.h"
#include "Device.h"
#include "ErrorLog.h"
#include "GfxTestSupport.h"
#include "Graphics.h"
#include "Pac.h"
#include "PacWriter.h"
#include "TempDir.h"
#include "Text.h"

namespace fxtest {

// Reads a demo shader source whole and in binary, so its bytes reach the archive unchanged. A
// missing file fails the current test but still returns an empty string, so the caller goes on
// with an empty member.
inline std::string DemoSource(const std::string& file) {
  std::ifstream in(std::string(ORVO_DEMO_HLSL) + "/" + file, std::ios::binary);
  EXPECT_TRUE(in.good()) << file;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline PacSourceMember Member(const std::string& file, const std::string& text) {
  return {"Res\\HLSL\\" + file, std::vector<std::uint8_t>(text.begin(), text.end())};
}

// The three demo sources that together give every effect group; tests that need a group missing or
// altered build their own list instead.
inline std::vector<PacSourceMember> DemoMembers() {
  return {Member("QUAD_DEFAULT.hlsl", DemoSource("QUAD_DEFAULT.hlsl")),
          Member("MESH_DEFAULT.hlsl", DemoSource("MESH_DEFAULT.hlsl")),
          Member("PRIMITIVE_DEFAULT.hlsl", DemoSource("PRIMITIVE_DEFAULT.hlsl"))};
}

// The Direct3D object in the process-wide slot, Res.pac loaded from
// `members`, and a wrapper device of the given virtual and back-buffer size.
class EffectDevice {
 public:
  // The order matters. The caps hook is set before the Direct3D object and the device are made.
  // Res.pac is written and loaded into the global ResPac before CreateDevice, because effects are
  // compiled at device creation. `created` keeps the result instead of asserting, so failure tests
  // can still inspect the partly built device.
  explicit EffectDevice(const std::vector<PacSourceMember>& members, std::function<void(D3DCAPS9&)> caps = {},
                        UINT width = 64, UINT height = 32)
      : window(int(width), int(height)) {
    plat::d3d9::SetPresentPacing(false);
    if (caps) plat::d3d9::SetCapsHook(std::move(caps));
    D3DObject = Direct3DCreate9(D3D_SDK_VERSION);
    UseD3D9Ex = false;
    std::string path = (dir.path() / "Res.pac").string();
    EXPECT_TRUE(WritePacFile(path, members));
    ResPac = CPac();
    EXPECT_TRUE(ResPac.Load(plat::Utf8ToWide(path)));
    device = std::make_unique<CDevice>();
    created = device->CreateDevice(window.hwnd, width, height, true);
    // The default state table is applied whenever a device interface exists, even if creation
    // reported failure.
    if (device->device) SetDefaultStateTable(device->device);
  }
  // Tears down in reverse order: the wrapper device goes before the Direct3D object, then the
  // archive is emptied and the test hooks are cleared, so the next test starts from the
  // process-wide defaults.
  ~EffectDevice() {
    device.reset();
    if (D3DObject) D3DObject->Release();
    D3DObject = nullptr;
    ResPac = CPac();
    plat::d3d9::ResetTestState();
  }
  std::string Log() const {
    return TempDir::ReadFile(home.path() / plat::WideToUtf8(LogFolderName()) / "Err.txt");
  }
  // Counts newline characters, so a last line without a trailing newline is not counted; an empty
  // log gives 0.
  int LogLines() const {
    std::string log = Log();
    int n = 0;
    for (char c : log) n += c == '\n';
    return n;
  }

  // The data home holding the error log that Log() reads; `dir` holds the generated Res.pac.
  ScopedDataHome home;
  TempDir dir;
  gfxtest::TestWindow window;
  std::unique_ptr<CDevice> device;
  bool created = false;
};

}  // namespace fxtest
