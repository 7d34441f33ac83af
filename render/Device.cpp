/*
 * Wraps a Direct3D 9 device, plain or Ex. CreateDevice reads the caps and display mode, fills the
 * present parameters and creates the device with fallbacks; BeginFrame and EndFrame then draw and
 * present each frame, turning the result into state (0 good, 1 lost, 2 failed). Textures and depth
 * surfaces sit in the default pool in name-keyed tables: Reset empties them before resetting the
 * device, and ReloadTextures then rebuilds every texture loaded from memory. Each table change
 * gives a new generation, which Lookup checks before trusting memoized pointers.
 */
#include "Device.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

#include "Effects.h"
#include "ErrorLog.h"
#include "Graphics.h"
#include "Holders.h"
#include "D3DX9.h"

// Rounds each side up to a power of two; 0 and exact powers stay as they are. Example: 300 becomes
// 299, the shifts smear its top bit down to 511, and adding one gives 512. Inputs above 2^31 smear
// to 0xFFFFFFFF and wrap to 0.
void RoundUpPow2(UINT& width, UINT& height) {
  auto up = [](UINT v) {
    if (v == 0 || (v & (v - 1)) == 0) return v;
    v -= 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
  };
  width = up(width);
  height = up(height);
}

// Drops every resource made on the device before releasing the device itself. TablesChanged makes
// any memo taken from Lookup stale.
CDevice::~CDevice() {
  renderStateCache = RenderStateCache{};
  textureInfos_.clear();
  depthSurfaces.clear();
  textures_.clear();
  TablesChanged();
  pixelShaders.clear();
  vertexShaders.clear();
  vertexDecls.clear();
  textureReloads.clear();
  ReleaseSavedTargets();
  if (device) device->Release();
  device = nullptr;
}

namespace {
// Three tries, as Direct3D wants them: as asked; again with the back-buffer
// count Direct3D corrected in the present parameters; one back buffer with
// software vertex processing.
template <class Attempt>
bool CreateWithFallbacks(Attempt attempt, DWORD& flags, D3DPRESENT_PARAMETERS& presentParams,
                         UINT& backBufferCount, const wchar_t* call) {
  // flags is captured by reference in attempt, so the change to software vertex processing before
  // the third try reaches that call.
  HRESULT hr = attempt();
  if (SUCCEEDED(hr)) return true;
  // Same arguments again, but the first failure may have corrected presentParams.BackBufferCount;
  // that count is copied back on success.
  hr = attempt();
  if (SUCCEEDED(hr)) {
    backBufferCount = presentParams.BackBufferCount;
    return true;
  }
  presentParams.BackBufferCount = backBufferCount = 1;
  flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  hr = attempt();
  if (FAILED(hr)) {
    WriteHrErr(hr, call);
    return false;
  }
  return true;
}

// Depth formats in order of preference, deepest first; the first one that passes the device checks
// is used.
constexpr D3DFORMAT kDepthFormats[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};

// Results of PresentEx and ResetEx that both treat alike: the next device
// state (0 good, 1 lost, 2 failed), or -1 for the rest.
int ExResultState(HRESULT hr) {
  if (hr == S_OK || hr == S_PRESENT_OCCLUDED) return 0;
  if (hr == S_PRESENT_MODE_CHANGED || hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICEHUNG) return 1;
  if (hr == D3DERR_DEVICEREMOVED || hr == D3DERR_OUTOFVIDEOMEMORY) return 2;
  return -1;
}

// Moves to `next` (-1 keeps the state); a failed device is logged and
// answers false.
bool EnterState(int& state, int next, HRESULT hr, const wchar_t* call) {
  if (next >= 0) state = next;
  if (next != 2) return true;
  WriteHrErr(hr, call);
  return false;
}
}  // namespace

// Caps come first because the display-mode query, the vertex-processing choice and
// BuildPresentParameters all read them. Exceptions are logged and reported as false.
bool CDevice::CreateDevice(HWND hwnd, UINT width, UINT height, bool windowed) {
  try {
    HRESULT hr = D3DObject->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    if (FAILED(hr)) {
      WriteHrErr(hr, L"GetDeviceCaps");
      return false;
    }
    // The Ex path fills displayModeEx and copies it into displayMode, so the code after this reads
    // displayMode either way.
    if (UseD3D9Ex) {
      if (!ReadDisplayModeEx()) return false;
    } else {
      hr = D3DObject->GetAdapterDisplayMode(caps.AdapterOrdinal, &displayMode);
      if (FAILED(hr)) {
        WriteHrErr(hr, L"GetAdapterDisplayMode");
        return false;
      }
    }
    baseWidth = width;
    baseHeight = height;
    presentParams.Windowed = windowed ? TRUE : FALSE;
    presentParams.hDeviceWindow = hwnd;
    BuildPresentParameters(nullptr, nullptr);
    // The frame clear only touches the depth buffer when an automatic depth stencil was found.
    if (presentParams.EnableAutoDepthStencil) clearFlags |= D3DCLEAR_ZBUFFER;

    // Hardware vertex processing unless the card lacks hardware transform and lighting; pure
    // device when the card offers it.
    DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    if (!(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)) {
      flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    } else if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) {
      flags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    }

    if (UseD3D9Ex) {
      auto* d3d = static_cast<IDirect3D9Ex*>(D3DObject);
      // 30 back buffers overrides the count BuildPresentParameters wrote; the fallback's second
      // try runs with whatever count is in presentParams after the first failure.
      presentParams.BackBufferCount = backBufferCount = 30;
      IDirect3DDevice9Ex* made = nullptr;
      auto attempt = [&] {
        return d3d->CreateDeviceEx(caps.AdapterOrdinal, caps.DeviceType, hwnd, flags, &presentParams,
                                   presentParams.Windowed ? nullptr : &displayModeEx, &made);
      };
      if (!CreateWithFallbacks(attempt, flags, presentParams, backBufferCount, L"CreateDeviceEx")) return false;
      device = made;
    } else {
      IDirect3DDevice9* made = nullptr;
      auto attempt = [&] {
        return D3DObject->CreateDevice(caps.AdapterOrdinal, caps.DeviceType, hwnd, flags, &presentParams, &made);
      };
      if (!CreateWithFallbacks(attempt, flags, presentParams, backBufferCount, L"CreateDevice")) return false;
      device = made;
    }
    // The device stays set even when shader compilation makes this return false.
    return CompileShaders(*this);
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
}

// Null width or height means the base size given to CreateDevice; both are ignored in full screen,
// where the display mode decides the size.
void CDevice::BuildPresentParameters(const UINT* width, const UINT* height) {
  D3DPRESENT_PARAMETERS& pp = presentParams;
  if (pp.Windowed) {
    pp.BackBufferWidth = width ? *width : baseWidth;
    pp.BackBufferHeight = height ? *height : baseHeight;
    pp.BackBufferFormat = displayMode.Format;
    pp.BackBufferCount = backBufferCount;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    pp.FullScreen_RefreshRateInHz = 0;
  } else {
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // Without the full-screen flip or discard cap the swap is a copy with one back buffer;
    // backBufferCount is lowered here so the assignment below picks it up.
    if (!(caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD)) {
      pp.SwapEffect = D3DSWAPEFFECT_COPY;
      backBufferCount = 1;
    }
    if (!(caps.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE)) {
      pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    }
    pp.BackBufferWidth = displayMode.Width;
    pp.BackBufferHeight = displayMode.Height;
    pp.BackBufferFormat = displayMode.Format;
    pp.FullScreen_RefreshRateInHz = displayMode.RefreshRate;
    pp.BackBufferCount = backBufferCount;
  }
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  pp.EnableAutoDepthStencil = FALSE;
  // When no depth format passes, EnableAutoDepthStencil stays FALSE and AutoDepthStencilFormat
  // keeps its earlier value.
  for (D3DFORMAT f : kDepthFormats) {
    if (DepthFormatUsable(f)) {
      pp.AutoDepthStencilFormat = f;
      pp.EnableAutoDepthStencil = TRUE;
      pp.Flags |= D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
      break;
    }
  }
}

bool CDevice::ReadDisplayModeEx() {
  // Size has to be set before the Ex mode query.
  displayModeEx.Size = sizeof(D3DDISPLAYMODEEX);
  HRESULT hr = static_cast<IDirect3D9Ex*>(D3DObject)->GetAdapterDisplayModeEx(caps.AdapterOrdinal, &displayModeEx,
                                                                               &displayRotation);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"GetAdapterDisplayModeEx");
    return false;
  }
  displayMode.Width = displayModeEx.Width;
  displayMode.Height = displayModeEx.Height;
  displayMode.RefreshRate = displayModeEx.RefreshRate;
  displayMode.Format = displayModeEx.Format;
  return true;
}

void CDevice::BeginFrame() {
  // Call results are not checked; the outcome of the frame is judged only by the present in
  // EndFrame.
  device->Clear(0, nullptr, clearFlags, clearColor, clearZ, clearStencil);
  device->BeginScene();
}

// Answers false only when the device moves to failed (2); lost and unrecognized results answer
// true.
bool CDevice::EndFrame() {
  device->EndScene();
  if (UseD3D9Ex) {
    HRESULT hr = static_cast<IDirect3DDevice9Ex*>(device)->PresentEx(nullptr, nullptr, nullptr, nullptr, 0);
    return EnterState(state, ExResultState(hr), hr, L"PresentEx");
  }
  HRESULT hr = device->Present(nullptr, nullptr, nullptr, nullptr);
  // Codes other than these keep the current state.
  int next = -1;
  if (hr == S_OK) {
    next = 0;
  } else if (hr == D3DERR_DEVICELOST) {
    next = 1;
  } else if (hr == D3DERR_DRIVERINTERNALERROR || hr == D3DERR_INVALIDCALL) {
    next = 2;
  }
  return EnterState(state, next, hr, L"Present");
}

// Saves the current viewport, render target and depth surface, dropping any earlier saved pair
// first so repeated calls do not keep old references. A null texture only saves them.
void CDevice::BeginRenderTarget(IDirect3DTexture9* texture, IDirect3DSurface9* depth, const D3DVIEWPORT9* viewport) {
  device->GetViewport(&savedViewport);
  ReleaseSavedTargets();
  device->GetRenderTarget(0, &savedRenderTarget);
  device->GetDepthStencilSurface(&savedDepthStencil);
  if (!texture) return;

  ComHolder<IDirect3DSurface9> level;
  texture->GetSurfaceLevel(0, level.put());
  device->SetRenderTarget(0, level.get());
  DWORD flags = D3DCLEAR_TARGET;
  // The given depth surface is bound only if the device had one bound; otherwise none is bound and
  // only colour is cleared.
  if (depth && savedDepthStencil) {
    device->SetDepthStencilSurface(depth);
    flags |= D3DCLEAR_ZBUFFER;
  } else {
    device->SetDepthStencilSurface(nullptr);
  }
  // Without a viewport the whole target is drawn on (setting the target
  // already made its viewport the whole surface).
  if (viewport) device->SetViewport(viewport);
  // Clears to colour 0 and depth 1.0.
  device->Clear(0, nullptr, flags, 0, 1.0f, 0);
}

// Gives back the references taken by GetRenderTarget and GetDepthStencilSurface.
void CDevice::ReleaseSavedTargets() {
  if (savedRenderTarget) savedRenderTarget->Release();
  savedRenderTarget = nullptr;
  if (savedDepthStencil) savedDepthStencil->Release();
  savedDepthStencil = nullptr;
}

// Default-pool textures, depth surfaces and the saved targets are released before the reset. The
// render-state cache is emptied and the generation moved on. textureReloads is kept so
// ReloadTextures can rebuild the textures afterwards.
bool CDevice::Reset() {
  ReleaseSavedTargets();
  textures_.clear();
  depthSurfaces.clear();
  textureInfos_.clear();
  TablesChanged();
  renderStateCache = RenderStateCache{};

  if (UseD3D9Ex) {
    HRESULT hr = static_cast<IDirect3DDevice9Ex*>(device)->ResetEx(
        &presentParams, presentParams.Windowed ? nullptr : &displayModeEx);
    int next = ExResultState(hr);
    // These leave the state as it is: the device goes on with its old swap
    // chain. Any other failure is not a reset either.
    const bool keepsSwapChain = hr == E_OUTOFMEMORY || hr == D3DERR_DRIVERINTERNALERROR || hr == D3DERR_INVALIDCALL;
    // Example: D3DERR_NOTAVAILABLE maps to -1, is a failure and is not one of the three kept
    // codes, so the state becomes failed.
    if (next < 0 && FAILED(hr) && !keepsSwapChain) next = 2;
    return EnterState(state, next, hr, L"ResetEx");
  }
  HRESULT hr = device->Reset(&presentParams);
  int next = -1;
  if (hr == S_OK) {
    next = 0;
  } else if (hr == D3DERR_DEVICELOST) {
    next = 1;
  } else if (hr == D3DERR_OUTOFVIDEOMEMORY || hr == E_OUTOFMEMORY || hr == D3DERR_DRIVERINTERNALERROR ||
             hr == D3DERR_INVALIDCALL) {
    next = 2;
  } else if (hr == S_PRESENT_OCCLUDED || hr == S_PRESENT_MODE_CHANGED || hr == D3DERR_DEVICEHUNG ||
             hr == D3DERR_DEVICEREMOVED) {
    // Left as it is.
  } else if (FAILED(hr)) {
    next = 2;
  }
  return EnterState(state, next, hr, L"Reset");
}

// Expects textures_ to be empty, as after Reset: an entry still there makes the emplace in
// LoadTextureFromMemory fail, stopping the walk at the first such name. Textures from
// CreateTexture have no reload entry and are not rebuilt here.
bool CDevice::ReloadTextures() {
  // Loading inserts into the same table it walks only when an entry is
  // missing, which it never is; walking a copy keeps that harmless anyway.
  std::vector<std::pair<std::wstring, TextureReloadEntry>> entries(textureReloads.begin(), textureReloads.end());
  for (const auto& [name, entry] : entries) {
    if (!LoadTextureFromMemory(name, entry.data, entry.size, entry.usage)) return false;
  }
  return true;
}

// Null for an unknown name.
IDirect3DTexture9* CDevice::GetTexture(const std::wstring& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.get();
}

const TextureInfo* CDevice::GetTextureInfo(const std::wstring& name) const {
  auto it = textureInfos_.find(name);
  return it == textureInfos_.end() ? nullptr : &it->second;
}

// A memo with generation 0 never matches, so its first use always looks the name up. Missing names
// are memoized as null until the tables change. The counter is shared by every device, so a memo
// taken from another device never matches.
const TextureLookup& CDevice::Lookup(TextureLookup& memo, const std::wstring& name) const {
  // The entries' addresses hold until they are erased, and erasing changes
  // the generation.
  if (memo.generation == generation_ && generation_ != 0 && memo.name == name) return memo;
  memo.name = name;
  memo.texture = GetTexture(name);
  memo.info = GetTextureInfo(name);
  memo.generation = generation_;
  return memo;
}

// Called before each insertion as well as each erasure, so a memo that cached a missing name sees
// the new entry.
void CDevice::TablesChanged() {
  static std::atomic<std::uint64_t> last{0};
  generation_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Example: 300 by 100 becomes 512 by 128; a square-only card makes it 512 by 512; with a maximum
// of 256 both sides become 256 and both flags are set.
void CDevice::ApplySizeRule(UINT& width, UINT& height, bool& clampedWidth, bool& clampedHeight) const {
  RoundUpPow2(width, height);
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) width = height = std::max(width, height);
  clampedWidth = width > caps.MaxTextureWidth;
  clampedHeight = height > caps.MaxTextureHeight;
  if (clampedWidth) width = caps.MaxTextureWidth;
  if (clampedHeight) height = caps.MaxTextureHeight;
}

// Unclamped, the used size is the image size, the image's share of the larger power-of-two
// texture. On a clamped side it is the card's maximum instead: an image 3000 wide with a maximum
// of 2048 gives imageWidth 3000 and usedWidth 2048.
TextureInfo CDevice::InfoFor(UINT imageWidth, UINT imageHeight, bool clampedWidth, bool clampedHeight) const {
  TextureInfo info;
  info.usedWidth = info.imageWidth = static_cast<float>(imageWidth);
  info.usedHeight = info.imageHeight = static_cast<float>(imageHeight);
  if (clampedWidth) info.usedWidth = static_cast<float>(caps.MaxTextureWidth);
  if (clampedHeight) info.usedHeight = static_cast<float>(caps.MaxTextureHeight);
  return info;
}

bool CDevice::DepthFormatUsable(D3DFORMAT format) const {
  return SUCCEEDED(D3DObject->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, displayMode.Format,
                                                D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format));
}

// Only the image header is read first, to size the texture.
bool CDevice::LoadTextureFromMemory(const std::wstring& name, const BYTE* data, UINT32 size, DWORD usage) {
  D3DXIMAGE_INFO image{};
  HRESULT hr = D3DXGetImageInfoFromFileInMemory(data, size, &image);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"D3DXGetImageInfoFromFileInMemory");
    return false;
  }
  UINT width = image.Width, height = image.Height;
  bool clampedWidth = false, clampedHeight = false;
  ApplySizeRule(width, height, clampedWidth, clampedHeight);
  const TextureInfo info = InfoFor(image.Width, image.Height, clampedWidth, clampedHeight);
  // Unclamped images are copied unscaled into the larger texture; clamped ones are scaled down
  // with the default filter.
  DWORD filter = (clampedWidth || clampedHeight) ? D3DX_DEFAULT : D3DX_FILTER_NONE;
  D3DFORMAT format = image.Format;
  if (usage & D3DUSAGE_RENDERTARGET) format = PickTextureFormat(format);

  IDirect3DTexture9* made = nullptr;
  // One mip level in the default pool, so the texture is lost on Reset and rebuilt from the reload
  // entry.
  hr = D3DXCreateTextureFromFileInMemoryEx(device, data, size, width, height, 1, usage, format, D3DPOOL_DEFAULT, filter,
                                           D3DX_DEFAULT, 0, nullptr, nullptr, &made);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"D3DXCreateTextureFromFileInMemoryEx");
    return false;
  }
  TablesChanged();
  // A duplicate name answers false, and nothing is stored for it.
  if (!textures_.emplace(name, MakeComShared(made)).second) return false;
  if (!textureInfos_.emplace(name, info).second) return false;
  // try_emplace leaves an existing reload entry alone, so reloading does not change the table.
  textureReloads.try_emplace(name, TextureReloadEntry{data, size, usage});
  return true;
}

// The info records the requested size, not the rounded one. A render target that cannot use
// A8R8G8B8 gets the format PickTextureFormat finds.
bool CDevice::CreateTexture(const std::wstring& name, UINT width, UINT height, DWORD usage) {
  UINT w = width, h = height;
  bool clampedWidth = false, clampedHeight = false;
  ApplySizeRule(w, h, clampedWidth, clampedHeight);
  const TextureInfo info = InfoFor(width, height, clampedWidth, clampedHeight);
  D3DFORMAT format = (usage & D3DUSAGE_RENDERTARGET) ? PickTextureFormat(D3DFMT_A8R8G8B8) : D3DFMT_A8R8G8B8;
  IDirect3DTexture9* made = nullptr;
  HRESULT hr = D3DXCreateTexture(device, w, h, 1, usage, format, D3DPOOL_DEFAULT, &made);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"CreateTexture");
    return false;
  }
  TablesChanged();
  if (!textures_.emplace(name, MakeComShared(made)).second) return false;
  return textureInfos_.emplace(name, info).second;
}

// Tries the wanted format, then three 16-bit formats in order; if none is accepted it still
// returns wanted, so the creation that follows is the call that fails.
D3DFORMAT CDevice::PickTextureFormat(D3DFORMAT wanted) {
  auto accepted = [&](D3DFORMAT f) {
    return SUCCEEDED(D3DObject->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, displayMode.Format,
                                                  D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f));
  };
  if (accepted(wanted)) return wanted;
  for (D3DFORMAT f : {D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5}) {
    if (accepted(f)) return f;
  }
  return wanted;
}

// Uses the first depth format that is usable, matches the render-target format and can actually be
// created; false if none can.
bool CDevice::CreateDepthStencil(const std::wstring& name, UINT width, UINT height, D3DFORMAT renderTargetFormat) {
  for (D3DFORMAT f : kDepthFormats) {
    if (!DepthFormatUsable(f)) continue;
    if (FAILED(D3DObject->CheckDepthStencilMatch(caps.AdapterOrdinal, caps.DeviceType, displayMode.Format,
                                                 renderTargetFormat, f))) {
      continue;
    }
    if (CreateDepthStencilSurface(name, width, height, f)) return true;
  }
  return false;
}

bool CDevice::CreateDepthStencilSurface(const std::wstring& name, UINT width, UINT height, D3DFORMAT format) {
  UINT w = width, h = height;
  bool clampedWidth = false, clampedHeight = false;
  ApplySizeRule(w, h, clampedWidth, clampedHeight);
  IDirect3DSurface9* made = nullptr;
  // No multisampling and discardable contents. Depth surfaces are not reachable through Lookup, so
  // no generation change is needed here.
  HRESULT hr = device->CreateDepthStencilSurface(w, h, format, D3DMULTISAMPLE_NONE, 0, TRUE, &made, nullptr);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"CreateDepthStencilSurface");
    return false;
  }
  return depthSurfaces.emplace(name, MakeComShared(made)).second;
}

// The reload entry goes first so the name is not rebuilt after a Reset. A name with no info entry
// answers false and leaves textures_ untouched.
bool CDevice::UnloadTexture(const std::wstring& name) {
  textureReloads.erase(name);
  TablesChanged();
  if (textureInfos_.erase(name) == 0) return false;
  return textures_.erase(name) > 0;
}
