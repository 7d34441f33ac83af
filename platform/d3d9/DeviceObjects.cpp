// The context the objects share, and the surfaces, textures and vertex
// declarations made on a device.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "D3D9Impl.h"

namespace plat::d3d9 {

// Fails without calling SDL once the context is no longer alive, and skips the SDL call when this
// context is already current; SDL_GL_MakeCurrent reports success as 0.
bool Context::MakeCurrent() {
  if (!alive) return false;
  if (SDL_GL_GetCurrentContext() == gl) return true;
  return SDL_GL_MakeCurrent(window.get(), gl) == 0;
}

// One counter for the whole process, starting at 1, so no serial or content version is ever 0; the
// atomic post-increment gives each caller, on any thread, a distinct value.
std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

namespace {

// Hands out the device with a reference added, so the caller must release it; fails when ppDevice
// is null or the context has no device.
HRESULT DeviceOf(const Context& ctx, IDirect3DDevice9** ppDevice) {
  if (!ppDevice || !ctx.device) return D3DERR_INVALIDCALL;
  ctx.device->AddRef();
  *ppDevice = ctx.device;
  return D3D_OK;
}

}  // namespace

Surface::Surface(Kind k, ContextPtr c, UINT w, UINT h, D3DFORMAT fmt, DWORD u, D3DPOOL p)
    : kind(k), ctx(std::move(c)), width(w), height(h), format(fmt), usage(u), pool(p), serial(NextSerial()) {}

// The release is noted with the device even for a texture level; only a surface that owns its GL
// objects, and whose context can still be made current, detaches and deletes them.
Surface::~Surface() {
  if (ctx && ctx->device) ctx->device->NoteRelease();
  if (!ownsGl || !ctx->MakeCurrent()) return;
  if (ctx->device) {
    ctx->device->BeforeRelease(content);
    ctx->device->ForgetAttachment(serial);
  }
  if (texture) ctx->f.DeleteTextures(1, &texture);
  if (renderbuffer) ctx->f.DeleteRenderbuffers(1, &renderbuffer);
}

// A texture level has no count of its own while it has a container: holding the level holds the
// texture.
ULONG Surface::AddRef() { return container ? container->AddRef() : ComObject::AddRef(); }

ULONG Surface::Release() { return container ? container->Release() : ComObject::Release(); }

HRESULT Surface::GetDevice(IDirect3DDevice9** ppDevice) {
  return DeviceOf(*ctx, ppDevice);
}

// A texture level has no GL texture of its own, so it reports its container's; Content below
// follows the same rule.
GLuint Surface::ColourTexture() const { return kind == Kind::TextureLevel ? container->texture : texture; }

ContentState& Surface::Content() { return kind == Kind::TextureLevel ? container->content : content; }

HRESULT Surface::GetDesc(D3DSURFACE_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = format;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = usage;
  d->Pool = pool;
  d->MultiSampleType = D3DMULTISAMPLE_NONE;
  d->MultiSampleQuality = 0;
  d->Width = width;
  d->Height = height;
  return D3D_OK;
}

// The level is made with its own serial, then takes the texture's, so anything recorded under the
// level's serial is the texture's.
Texture::Texture(ContextPtr c, UINT w, UINT h, D3DFORMAT fmt, DWORD u, D3DPOOL p)
    : ctx(std::move(c)), width(w), height(h), format(fmt), usage(u), pool(p), serial(NextSerial()) {
  level = new Surface(Surface::Kind::TextureLevel, ctx, w, h, fmt, u, p);
  level->container = this;
  level->ownsGl = false;
  level->serial = serial;
}

// The level is detached first so that this release goes to its own count instead of back to the
// texture being destroyed; the qualified call skips Surface::Release's forwarding.
Texture::~Texture() {
  level->container = nullptr;
  level->ComObject<IDirect3DSurface9>::Release();
  if (ctx->device) ctx->device->NoteRelease();
  if (!ctx->MakeCurrent()) return;
  if (ctx->device) {
    ctx->device->BeforeRelease(content);
    ctx->device->ForgetAttachment(serial);
  }
  if (texture) ctx->f.DeleteTextures(1, &texture);
}

HRESULT Texture::GetDevice(IDirect3DDevice9** ppDevice) {
  return DeviceOf(*ctx, ppDevice);
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
  if (Level != 0) return D3DERR_INVALIDCALL;
  return level->GetDesc(pDesc);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** pp) {
  if (Level != 0 || !pp) return D3DERR_INVALIDCALL;
  // The reference goes to the texture, since the level's count is the texture's.
  AddRef();
  *pp = level;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* lr, const RECT* rect, DWORD Flags) {
  // Only level 0 exists, and only one lock may be open at a time.
  if (Level != 0 || !lr || locked) return D3DERR_INVALIDCALL;
  // Video memory can only be locked when the texture was made dynamic.
  if (pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
  std::size_t offset = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > LONG(width) || rect->bottom > LONG(height) ||
        rect->left >= rect->right || rect->top >= rect->bottom) {
      return D3DERR_INVALIDCALL;
    }
    // Offset of the rectangle's first texel in 4-byte texels: width 64, top 2, left 3 gives
    // (2*64+3)*4 = 524 bytes; the pitch stays the full row.
    offset = (std::size_t(rect->top) * width + std::size_t(rect->left)) * 4;
  }
  if (!KeepsCopy()) {
    // The GL texture is the only copy between locks; a discarding lock
    // needs none of it.
    cpu.assign(std::size_t(width) * height * 4, 0);
    std::vector<D3DCOLOR> texels;
    // A failed read leaves the buffer as zeros.
    if (!(Flags & D3DLOCK_DISCARD) && ctx->device &&
        SUCCEEDED(ctx->device->ReadPixels(texture, width, height, false, texels))) {
      std::memcpy(cpu.data(), texels.data(), cpu.size());
    }
  }
  lr->Pitch = static_cast<INT>(width * 4);
  lr->pBits = cpu.data() + offset;
  locked = true;
  return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT Level) {
  if (Level != 0 || !locked) return D3DERR_INVALIDCALL;
  locked = false;
  // The whole level is uploaded, whatever rectangle was locked; swapping with an empty vector then
  // frees the buffer's memory, which clear would keep.
  Store(GL_BGRA, cpu.data());
  if (!KeepsCopy()) std::vector<std::uint8_t>().swap(cpu);
  return D3D_OK;
}

void Texture::Upload(const std::uint8_t* rgba) {
  // A kept CPU copy is held as BGRA, so bytes 0 and 2 of each texel are swapped to keep later
  // locks in step with the new RGBA content.
  if (!cpu.empty()) {
    for (std::size_t i = 0; i < cpu.size(); i += 4) {
      cpu[i] = rgba[i + 2];
      cpu[i + 1] = rgba[i + 1];
      cpu[i + 2] = rgba[i];
      cpu[i + 3] = rgba[i + 3];
    }
  }
  Store(GL_RGBA, rgba);
}

void Texture::Store(GLenum glFormat, const void* pixels) {
  // Nothing is uploaded, and the version is not bumped, when the context cannot be made current.
  if (!ctx->MakeCurrent()) return;
  if (ctx->device) ctx->device->BeforeUpload(content);
  content.version = NextSerial();
  auto& f = ctx->f;
  f.BindTexture(GL_TEXTURE_2D, texture);
  f.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  f.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), glFormat,
                  GL_UNSIGNED_BYTE, pixels);
}

HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9** ppDevice) {
  return DeviceOf(*ctx, ppDevice);
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) {
  if (!count) return D3DERR_INVALIDCALL;
  // The count includes the terminating D3DDECL_END: 3 elements give 4; a null out only reports
  // that count.
  UINT n = static_cast<UINT>(elements.size()) + 1;
  if (out) {
    if (*count < n) return D3DERR_INVALIDCALL;
    std::copy(elements.begin(), elements.end(), out);
    out[n - 1] = D3DDECL_END();
  }
  *count = n;
  return D3D_OK;
}

}  // namespace plat::d3d9
