// The device wrapper: the one Direct3D 9 device everything is drawn with,
// its creation and lost-device handling, the name-keyed texture, surface and
// shader tables, and the cache of what the quads last set on the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "D3D9.h"

// Deleter of the tables' shared pointers.
struct ReleaseCom {
  template <class T>
  void operator()(T* p) const {
    if (p) p->Release();
  }
};

template <class T>
std::shared_ptr<T> MakeComShared(T* p) {
  return std::shared_ptr<T>(p, ReleaseCom{});
}

// Used and image size of a loaded texture, for texture coordinates.
struct TextureInfo {
  float usedWidth = 0;
  float usedHeight = 0;
  float imageWidth = 0;
  float imageHeight = 0;
};

// What it takes to load a file texture again after a reset; the bytes
// belong to the resource archive.
struct TextureReloadEntry {
  const BYTE* data = nullptr;
  UINT32 size = 0;
  DWORD usage = 0;
};

// What the quads last set on the device.
struct RenderStateCache {
  // Starts every constant shadow at a value no quad sends, so the first
  // draw sets it.
  static constexpr float kUnset = 1.0f / 8388608.0f;

  DWORD fvf = 0;
  std::wstring stageTextureName[3];
  // The object each stage was given: a name unloaded and loaded again
  // stands for a new texture. The device holds the bound one, so its
  // address cannot be reused while cached here.
  IDirect3DBaseTexture9* stageTexture[3] = {};
  std::wstring vertexShaderName;
  std::wstring pixelShaderName;
  float c30x = kUnset;
  float c31x = kUnset;
  float c29x = kUnset;
  float c29y = kUnset;
  float c28[4] = {kUnset, kUnset, kUnset, kUnset};
  float c27[4] = {kUnset, kUnset, kUnset, kUnset};
};

template <class T>
using ComTable = std::unordered_map<std::wstring, std::shared_ptr<T>>;

// One name's entries in the texture tables, kept by a caller that asks for
// the same name every frame (a glyph asks several times a frame). It holds
// while the tables are as they were when it was filled.
struct TextureLookup {
  std::wstring name;
  std::uint64_t generation = 0;  // 0: not filled yet
  IDirect3DTexture9* texture = nullptr;
  const TextureInfo* info = nullptr;
};

// Each value separately: a power of two stays, 0 stays 0, anything else
// becomes the next higher power of two.
void RoundUpPow2(UINT& width, UINT& height);

class CDevice {
 public:
  CDevice() = default;
  ~CDevice();
  CDevice(const CDevice&) = delete;
  CDevice& operator=(const CDevice&) = delete;

  bool CreateDevice(HWND hwnd, UINT width, UINT height, bool windowed);
  // Null pointers mean the base size.
  void BuildPresentParameters(const UINT* width, const UINT* height);
  bool ReadDisplayModeEx();
  void BeginFrame();
  bool EndFrame();
  // The caller draws, then puts the saved target, depth surface and
  // viewport back itself.
  void BeginRenderTarget(IDirect3DTexture9* texture, IDirect3DSurface9* depth, const D3DVIEWPORT9* viewport);
  bool Reset();
  bool ReloadTextures();

  IDirect3DTexture9* GetTexture(const std::wstring& name) const;
  // Null when the table has no such texture.
  const TextureInfo* GetTextureInfo(const std::wstring& name) const;
  // Both of the above for `name`, looked up again only when the name or the
  // tables changed since `memo` was filled.
  const TextureLookup& Lookup(TextureLookup& memo, const std::wstring& name) const;
  const ComTable<IDirect3DTexture9>& Textures() const { return textures_; }
  // Changes with every change of the texture tables; 0 before the first.
  std::uint64_t TablesGeneration() const { return generation_; }
  const std::unordered_map<std::wstring, TextureInfo>& TextureInfos() const { return textureInfos_; }
  bool LoadTextureFromMemory(const std::wstring& name, const BYTE* data, UINT32 size, DWORD usage);
  bool CreateTexture(const std::wstring& name, UINT width, UINT height, DWORD usage);
  bool CreateDepthStencil(const std::wstring& name, UINT width, UINT height, D3DFORMAT renderTargetFormat);
  bool CreateDepthStencilSurface(const std::wstring& name, UINT width, UINT height, D3DFORMAT format);
  bool UnloadTexture(const std::wstring& name);
  D3DFORMAT PickTextureFormat(D3DFORMAT wanted);

  IDirect3DDevice9* device = nullptr;
  IDirect3DSurface9* savedRenderTarget = nullptr;
  IDirect3DSurface9* savedDepthStencil = nullptr;
  D3DPRESENT_PARAMETERS presentParams{};
  D3DCAPS9 caps{};
  D3DDISPLAYMODE displayMode{};
  D3DDISPLAYMODEEX displayModeEx{};
  D3DDISPLAYROTATION displayRotation{};
  DWORD clearFlags = D3DCLEAR_TARGET;
  D3DCOLOR clearColor = 0;
  float clearZ = 1.0f;
  DWORD clearStencil = 0;
  D3DVIEWPORT9 savedViewport{};
  UINT baseWidth = 0;
  UINT baseHeight = 0;
  UINT backBufferCount = 3;
  int state = 0;  // 0 good, 1 lost, 2 failed
  std::unordered_map<std::wstring, TextureReloadEntry> textureReloads;
  ComTable<IDirect3DVertexDeclaration9> vertexDecls;
  ComTable<IDirect3DVertexShader9> vertexShaders;
  ComTable<IDirect3DPixelShader9> pixelShaders;
  ComTable<IDirect3DSurface9> depthSurfaces;
  RenderStateCache renderStateCache;
  // Set once a quad found no quad effects on a shader-capable device (and
  // said so in the log).
  bool quadEffectsMissingLogged = false;

 private:
  // Tests change the texture table behind the device's back through this
  // (tests/support/DeviceTestAccess.h), which gives the tables a new
  // generation after every edit.
  friend struct CDeviceTestAccess;

  // Power of two, square when the device insists, then at most the device's
  // maximum; says which dimensions the maximum cut.
  void ApplySizeRule(UINT& width, UINT& height, bool& clampedWidth, bool& clampedHeight) const;
  // An image of the given size in a texture the size rule made: the used
  // area is the device's maximum along a cut dimension.
  TextureInfo InfoFor(UINT imageWidth, UINT imageHeight, bool clampedWidth, bool clampedHeight) const;
  bool DepthFormatUsable(D3DFORMAT format) const;
  void ReleaseSavedTargets();
  // Every change of the texture tables gives them a generation no device
  // has had, so a lookup kept from before (or from another device) misses.
  void TablesChanged();

  ComTable<IDirect3DTexture9> textures_;
  std::unordered_map<std::wstring, TextureInfo> textureInfos_;
  std::uint64_t generation_ = 0;
};
