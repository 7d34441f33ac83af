// Test seams of the Direct3D layer: forced results, capability and format
// overrides, the record of creation attempts, and pixel read-back.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "D3D9.h"

namespace plat::d3d9 {

enum class Call {
  Direct3DCreate9Ex,
  GetDeviceCaps,
  GetAdapterDisplayMode,
  GetAdapterDisplayModeEx,
  CreateDevice,
  CreateDeviceEx,
  TestCooperativeLevel,
  CheckDeviceState,
  Present,
  PresentEx,
  Reset,
  ResetEx,
  CreateTexture,
  CreateDepthStencilSurface,
  // State and draw calls, for tests of what callers send.
  SetTexture,
  SetVertexDeclaration,
  SetFVF,
  SetVertexShader,
  SetPixelShader,
  SetVertexShaderConstantF,
  SetPixelShaderConstantF,
  DrawPrimitiveUP,
  DrawIndexedPrimitiveUP,
  kCount,
};

// The next `times` calls of `call` return `hr`. A failure result replaces
// the call (nothing is done); a success result (S_PRESENT_OCCLUDED,
// S_PRESENT_MODE_CHANGED, ...) is returned after the call did its work.
// D3DERR_DEVICELOST, D3DERR_DEVICEHUNG and D3DERR_DEVICEREMOVED from a
// present or a reset leave the device lost until a reset succeeds: the plain
// kind's TestCooperativeLevel then answers D3DERR_DEVICENOTRESET and the 9Ex
// kind's CheckDeviceState the loss result.
void InjectResult(Call call, HRESULT hr, int times = 1);
// Every later call of `call` returns `hr` until cleared.
void InjectSteadyResult(Call call, HRESULT hr);
void ClearInjectedResults();

// How often each call was made since the last ResetCallCounts.
int CallCount(Call call);
void ResetCallCounts();

// Loses a device as a display change or driver reset would.
void LoseDevice(IDirect3DDevice9* device, HRESULT reason);

// Hides Direct3DCreate9Ex from the library lookup, so the plain kind runs.
void SetD3D9ExAvailable(bool available);
bool D3D9ExAvailable();

// Adjusts the capabilities GetDeviceCaps reports (and the device obeys
// the texture size limits of what it reports).
void SetCapsHook(std::function<void(D3DCAPS9&)> hook);
// Refuses formats: return false for a format CheckDeviceFormat should
// reject. Runs after the layer's own check accepted it.
void SetFormatHook(std::function<bool(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type)> hook);

struct CreateAttempt {
  bool ex = false;
  DWORD behaviorFlags = 0;
  UINT backBufferCount = 0;  // as passed in, before any correction
  D3DSWAPEFFECT swapEffect = D3DSWAPEFFECT_DISCARD;
  BOOL windowed = TRUE;
  HRESULT result = S_OK;
};
const std::vector<CreateAttempt>& CreateAttempts();
void ClearCreateAttempts();

// Every seam above back to normal.
void ResetTestState();

// The pixels of a surface (back buffer, depth-less render target or a
// texture's level), top row first, as ARGB. X8 formats read alpha 0xFF.
HRESULT ReadSurface(IDirect3DSurface9* surface, std::vector<D3DCOLOR>& pixels, UINT& width, UINT& height);
HRESULT ReadTexture(IDirect3DTexture9* texture, std::vector<D3DCOLOR>& pixels, UINT& width, UINT& height);
// Bytes of system memory a texture holds beside its GL texture now.
std::size_t TextureCopyBytes(IDirect3DTexture9* texture);

// Presents are paced to the display's refresh rate (a steady frame rate
// without waiting for the display's own retrace); tests that present many
// frames switch that off.
void SetPresentPacing(bool on);

// How many presents put a picture in a window (a present of the very
// picture already shown copies nothing).
int ShownFrames();

// How many presents carried out the drawing recorded since the last
// present, and how many found it the same as the frame presented before
// (and every picture it reads unchanged), so left the targets as they were.
// Presents with nothing recorded count in neither.
int DrawnFrames();
int SkippedFrames();

// While on, each present also copies what it put in the window (the back
// buffer stretched to the client size) for TakePresentCapture.
void CapturePresents(bool on);
bool TakePresentCapture(std::vector<D3DCOLOR>& pixels, UINT& width, UINT& height);

// The draw-call trace: while on, every draw that reaches the device is
// recorded with what it drew from and into.
struct DrawRecord {
  IDirect3DBaseTexture9* textures[2] = {};  // stages 0 and 1 (not referenced)
  IDirect3DTexture9* targetTexture = nullptr;  // the texture drawn into; null for the back buffer
  bool toBackBuffer = false;
  float firstVertex[2] = {};  // x, y of the first vertex as handed over
  D3DCOLOR firstDiffuse = 0;  // of the first vertex, when it has one
};
void TraceDraws(bool on);
std::vector<DrawRecord> TakeDrawTrace();

}  // namespace plat::d3d9
