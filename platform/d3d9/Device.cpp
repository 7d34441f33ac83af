#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "D3D9Impl.h"
#include "StartupCheck.h"

namespace plat::d3d9 {

// ---- Context and objects ---------------------------------------------------

bool Context::MakeCurrent() {
  if (!alive) return false;
  if (SDL_GL_GetCurrentContext() == gl) return true;
  return SDL_GL_MakeCurrent(window.get(), gl) == 0;
}

std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

namespace {

GLenum DepthInternalFormat(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    default: return GL_DEPTH_COMPONENT32F;
  }
}

// A colour texture of RGBA8 texels, cleared to transparent black; 0 when
// the driver is out of memory.
GLuint NewColourTexture(GlFunctions& f, UINT width, UINT height, bool opaque) {
  while (f.GetError() != GL_NO_ERROR) {
  }
  GLuint t = 0;
  f.GenTextures(1, &t);
  f.BindTexture(GL_TEXTURE_2D, t);
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (opaque) f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  std::vector<std::uint8_t> zeros(std::size_t(width) * height * 4, 0);
  f.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, zeros.data());
  if (f.GetError() != GL_NO_ERROR) {
    f.DeleteTextures(1, &t);
    return 0;
  }
  return t;
}

GLuint NewDepthBuffer(GlFunctions& f, UINT width, UINT height, D3DFORMAT format) {
  while (f.GetError() != GL_NO_ERROR) {
  }
  GLuint rb = 0;
  f.GenRenderbuffers(1, &rb);
  f.BindRenderbuffer(GL_RENDERBUFFER, rb);
  f.RenderbufferStorage(GL_RENDERBUFFER, DepthInternalFormat(format), static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height));
  if (f.GetError() != GL_NO_ERROR) {
    f.DeleteRenderbuffers(1, &rb);
    return 0;
  }
  return rb;
}

HRESULT DeviceOf(const Context& ctx, IDirect3DDevice9** ppDevice) {
  if (!ppDevice || !ctx.device) return D3DERR_INVALIDCALL;
  ctx.device->AddRef();
  *ppDevice = ctx.device;
  return D3D_OK;
}

// A present or a reset, with its forced result: a failure replaces the
// call (a loss result leaving the device lost), a success is returned
// after the call's own success.
template <class Body>
HRESULT WithInjected(Call call, HRESULT& lostReason, Body body) {
  CountCall(call);
  bool forced;
  HRESULT hr = TakeInjected(call, forced);
  if (forced && FAILED(hr)) {
    if (LossResult(hr)) lostReason = hr;
    return hr;
  }
  HRESULT done = body();
  return forced && SUCCEEDED(done) ? hr : done;
}

}  // namespace

Surface::Surface(Kind k, ContextPtr c, UINT w, UINT h, D3DFORMAT fmt, DWORD u, D3DPOOL p)
    : kind(k), ctx(std::move(c)), width(w), height(h), format(fmt), usage(u), pool(p), serial(NextSerial()) {}

Surface::~Surface() {
  if (!ownsGl || !ctx->MakeCurrent()) return;
  if (ctx->device) {
    ctx->device->BeforeRelease(content);
    ctx->device->ForgetAttachment(serial);
  }
  if (texture) ctx->f.DeleteTextures(1, &texture);
  if (renderbuffer) ctx->f.DeleteRenderbuffers(1, &renderbuffer);
}

ULONG Surface::AddRef() { return container ? container->AddRef() : ComObject::AddRef(); }

ULONG Surface::Release() { return container ? container->Release() : ComObject::Release(); }

HRESULT Surface::GetDevice(IDirect3DDevice9** ppDevice) {
  return DeviceOf(*ctx, ppDevice);
}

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

Texture::Texture(ContextPtr c, UINT w, UINT h, D3DFORMAT fmt, DWORD u, D3DPOOL p)
    : ctx(std::move(c)), width(w), height(h), format(fmt), usage(u), pool(p), serial(NextSerial()) {
  level = new Surface(Surface::Kind::TextureLevel, ctx, w, h, fmt, u, p);
  level->container = this;
  level->ownsGl = false;
  level->serial = serial;
}

Texture::~Texture() {
  level->container = nullptr;
  level->ComObject<IDirect3DSurface9>::Release();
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
  AddRef();
  *pp = level;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* lr, const RECT* rect, DWORD) {
  if (Level != 0 || !lr || locked) return D3DERR_INVALIDCALL;
  // Video memory can only be locked when the texture was made dynamic.
  if (pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
  std::size_t offset = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > LONG(width) || rect->bottom > LONG(height) ||
        rect->left >= rect->right || rect->top >= rect->bottom) {
      return D3DERR_INVALIDCALL;
    }
    offset = (std::size_t(rect->top) * width + std::size_t(rect->left)) * 4;
  }
  lr->Pitch = static_cast<INT>(width * 4);
  lr->pBits = cpu.data() + offset;
  locked = true;
  return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT Level) {
  if (Level != 0 || !locked) return D3DERR_INVALIDCALL;
  locked = false;
  Store(GL_BGRA, cpu.data());
  return D3D_OK;
}

void Texture::Upload(const std::uint8_t* rgba) {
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
  UINT n = static_cast<UINT>(elements.size()) + 1;
  if (out) {
    if (*count < n) return D3DERR_INVALIDCALL;
    std::copy(elements.begin(), elements.end(), out);
    out[n - 1] = D3DDECL_END();
  }
  *count = n;
  return D3D_OK;
}

// ---- The device ----------------------------------------------------------

Device::Device(Direct3D* parent, bool ex, HWND window, const D3DCAPS9& caps)
    : parent_(parent), ex_(ex), window_(window), caps_(caps) {
  parent_->AddRef();
  // Resolving a draw then needs no memory of its own.
  attribs_.reserve(64);
  samplerRecord_.reserve(kD3DSamplerCount);
  uploadedVertexConstants_.reserve(std::size_t(kVertexConstants) * 4);
  uploadedPixelConstants_.reserve(std::size_t(kPixelConstants) * 4);
}

Device::~Device() {
  // Nobody can see what was recorded and not yet carried out.
  discardRecord_ = true;
  record_.clear();
  carriedOut_ = 0;
  if (ctx_) {
    ctx_->MakeCurrent();
    SetRef(renderTarget_, nullptr);
    SetRef(depth_, nullptr);
    for (auto& t : textures_) SetRef(t, nullptr);
    SetRef(declaration_, nullptr);
    ReleaseShaders();
    SetRef(backBuffer_, nullptr);
    SetRef(autoDepth_, nullptr);
    if (ctx_->alive) {
      auto& f = ctx_->f;
      if (ffProgram_) f.DeleteProgram(ffProgram_);
      if (vao_) f.DeleteVertexArrays(1, &vao_);
      if (vertexBuffer_) f.DeleteBuffers(1, &vertexBuffer_);
      if (indexBuffer_) f.DeleteBuffers(1, &indexBuffer_);
      if (drawFramebuffer_) f.DeleteFramebuffers(1, &drawFramebuffer_);
      if (readFramebuffer_) f.DeleteFramebuffers(1, &readFramebuffer_);
      f.DeleteSamplers(static_cast<GLsizei>(kD3DSamplerCount), samplers_);
      if (white_) f.DeleteTextures(1, &white_);
      if (black_) f.DeleteTextures(1, &black_);
    }
    if (ctx_->gl) {
      SDL_GL_MakeCurrent(ctx_->window.get(), nullptr);
      SDL_GL_DeleteContext(ctx_->gl);
    }
    ctx_->alive = false;
    ctx_->device = nullptr;
    ctx_->gl = nullptr;
    // The desktop comes back when the device that took it goes.
    if (!pp_.Windowed) plat::SetWindowFullscreen(window_, false);
    ctx_->window.reset();
  }
  parent_->Release();
}

HRESULT Device::Initialise(D3DPRESENT_PARAMETERS& pp) {
  auto window = plat::AcquireSdlWindow(window_);
  if (!window) return D3DERR_INVALIDCALL;
  ctx_ = std::make_shared<Context>();
  ctx_->window = window;
  ctx_->device = this;
  plat::SetGlContextAttributes();
  ctx_->gl = SDL_GL_CreateContext(window.get());
  if (!ctx_->gl) {
    plat::NoteStartupFailure(std::string("no OpenGL 3.3 core context can be made (") + SDL_GetError() + ")");
    return D3DERR_NOTAVAILABLE;
  }
  ctx_->alive = true;
  if (!ctx_->f.Load() || !ctx_->MakeCurrent()) {
    plat::NoteStartupFailure("the OpenGL device probe failed: the driver lacks OpenGL 3.3 functions");
    return D3DERR_NOTAVAILABLE;
  }
  // Presenting never waits for the display.
  SDL_GL_SetSwapInterval(0);
  if (!CreateGlObjects()) return D3DERR_NOTAVAILABLE;
  pp_.Windowed = TRUE;
  if (!pp.Windowed && !plat::SetWindowFullscreen(window_, true)) return D3DERR_NOTAVAILABLE;
  HRESULT hr = MakeSwapChain(pp);
  if (FAILED(hr)) return hr;
  pp_ = pp;
  DefaultStates();
  BindRenderTarget(backBuffer_);
  BindDepth(autoDepth_);
  startGeneration_ = backBufferGeneration_;
  return D3D_OK;
}

HRESULT Device::MakeSwapChain(D3DPRESENT_PARAMETERS& pp) {
  if (pp.Windowed && (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)) {
    int w = 1, h = 1;
    plat::ClientSize(window_, w, h);
    if (pp.BackBufferWidth == 0) pp.BackBufferWidth = static_cast<UINT>(w);
    if (pp.BackBufferHeight == 0) pp.BackBufferHeight = static_cast<UINT>(h);
  }
  if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (pp.BackBufferWidth > 16384 || pp.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;
  auto& f = ctx_->f;
  GLuint colour = NewColourTexture(f, pp.BackBufferWidth, pp.BackBufferHeight, IsOpaqueFormat(pp.BackBufferFormat));
  if (!colour) return D3DERR_OUTOFVIDEOMEMORY;
  auto* bb = new Surface(Surface::Kind::BackBuffer, ctx_, pp.BackBufferWidth, pp.BackBufferHeight,
                         pp.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
  bb->texture = colour;
  Surface* ds = nullptr;
  if (pp.EnableAutoDepthStencil) {
    GLuint rb = NewDepthBuffer(f, pp.BackBufferWidth, pp.BackBufferHeight, pp.AutoDepthStencilFormat);
    if (!rb) {
      bb->Release();
      return D3DERR_OUTOFVIDEOMEMORY;
    }
    ds = new Surface(Surface::Kind::Depth, ctx_, pp.BackBufferWidth, pp.BackBufferHeight, pp.AutoDepthStencilFormat,
                     D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
    ds->renderbuffer = rb;
  }
  if (renderTarget_ == backBuffer_) SetRef(renderTarget_, nullptr);
  if (depth_ == autoDepth_) SetRef(depth_, nullptr);
  if (backBuffer_) backBuffer_->Release();
  if (autoDepth_) autoDepth_->Release();
  backBuffer_ = bb;
  autoDepth_ = ds;
  ++backBufferGeneration_;
  backBufferUniform_ = false;
  return D3D_OK;
}

void Device::DefaultStates() {
  std::fill(std::begin(renderStates_), std::end(renderStates_), 0);
  DWORD* rs = renderStates_;
  rs[D3DRS_ZENABLE] = autoDepth_ ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  for (auto& s : samplerStates_) {
    std::fill(std::begin(s), std::end(s), 0);
    s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DSAMP_MAGFILTER] = s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    s[D3DSAMP_MAXANISOTROPY] = 1;
  }
  for (DWORD i = 0; i < kD3DTextureStageCount; ++i) {
    DWORD* t = stageStates_[i];
    std::fill(t, t + kD3DTextureStageStateCount, 0);
    t[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = i;
    t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  for (auto& t : textures_) SetRef(t, nullptr);
  SetRef(declaration_, nullptr);
  fvf_ = 0;
  std::fill(std::begin(vsConstants_), std::end(vsConstants_), 0.0f);
  std::fill(std::begin(psConstants_), std::end(psConstants_), 0.0f);
  haveProgram_ = false;
  program_ = ProgramBinding{};
  // The linked programs stay: the shader objects outlive a reset.
  SetRef(vertexShader_, nullptr);
  SetRef(pixelShader_, nullptr);
  shadersDirty_ = false;
  shaderLinkFailed_ = false;
}

void Device::BindRenderTarget(Surface* rt) {
  SetRef(renderTarget_, rt);
  if (rt) viewport_ = D3DVIEWPORT9{0, 0, rt->width, rt->height, 0.0f, 1.0f};
}

void Device::BindDepth(Surface* ds) { SetRef(depth_, ds); }

void Device::ForgetAttachment(std::uint64_t serial) {
  if (attachedColour_ == serial) attachedColour_ = 0;
  if (attachedDepth_ == serial) attachedDepth_ = 0;
}

RecordedTarget Device::CurrentTarget() const {
  RecordedTarget t;
  Zero(t);
  t.colourSerial = renderTarget_->serial;
  t.colourTexture = renderTarget_->ColourTexture();
  if (depth_) {
    t.depthSerial = depth_->serial;
    t.depthBuffer = depth_->renderbuffer;
    t.depthPoint = HasStencil(depth_->format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  }
  return t;
}

bool Device::AttachTarget(const RecordedTarget& t) {
  auto& f = ctx_->f;
  f.BindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
  if (attachedColour_ != t.colourSerial || attachedDepth_ != t.depthSerial || attachedColour_ == 0) {
    f.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colourTexture, 0);
    f.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (t.depthSerial) f.FramebufferRenderbuffer(GL_FRAMEBUFFER, t.depthPoint, GL_RENDERBUFFER, t.depthBuffer);
    if (f.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      attachedColour_ = attachedDepth_ = 0;
      return false;
    }
    attachedColour_ = t.colourSerial;
    attachedDepth_ = t.depthSerial;
  }
  return true;
}

// The targets are attached when the work is recorded too, so that a target
// the driver refuses fails the call that uses it.
bool Device::PrepareTarget() {
  if (!renderTarget_ || !ctx_->MakeCurrent()) return false;
  return AttachTarget(CurrentTarget());
}

// ---- Cooperative level, reset and present ----------------------------------

HRESULT Device::TestCooperativeLevel() {
  CountCall(Call::TestCooperativeLevel);
  bool forced;
  HRESULT hr = TakeInjected(Call::TestCooperativeLevel, forced);
  if (forced) return hr;
  return lostReason_ != S_OK ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT Device::CheckDeviceState(HWND) {
  if (!ex_) return D3DERR_INVALIDCALL;
  CountCall(Call::CheckDeviceState);
  bool forced;
  HRESULT hr = TakeInjected(Call::CheckDeviceState, forced);
  if (forced) return hr;
  if (lostReason_ != S_OK) return lostReason_;
  return plat::WindowOccluded(window_) ? S_PRESENT_OCCLUDED : S_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  return WithInjected(Call::Reset, lostReason_, [&] { return DoReset(pp, nullptr, false); });
}

HRESULT Device::ResetEx(D3DPRESENT_PARAMETERS* pp, D3DDISPLAYMODEEX* mode) {
  if (!ex_) return D3DERR_INVALIDCALL;
  return WithInjected(Call::ResetEx, lostReason_, [&] { return DoReset(pp, mode, true); });
}

HRESULT Device::DoReset(D3DPRESENT_PARAMETERS* pp, D3DDISPLAYMODEEX* mode, bool exReset) {
  if (!pp || inScene_) return D3DERR_INVALIDCALL;
  // Work recorded before the reset still lands in the targets it named.
  FlushRecord();
  HRESULT hr = ValidatePresentParameters(*pp, ex_, exReset, mode);
  if (FAILED(hr)) return hr;
  if (!exReset) {
    // As Direct3D insists, nobody else may still hold the swap chain.
    ULONG bbHeld = 1 + (renderTarget_ == backBuffer_ ? 1 : 0);
    ULONG dsHeld = 1 + (depth_ && depth_ == autoDepth_ ? 1 : 0);
    if ((backBuffer_ && backBuffer_->RefCount() > bbHeld) || (autoDepth_ && autoDepth_->RefCount() > dsHeld)) {
      return D3DERR_INVALIDCALL;
    }
  }
  if (!ctx_->MakeCurrent()) return D3DERR_DEVICELOST;
  if (!plat::SetWindowFullscreen(window_, !pp->Windowed)) return D3DERR_NOTAVAILABLE;
  bool targetWasBackBuffer = renderTarget_ == backBuffer_;
  bool depthWasAuto = depth_ == autoDepth_;
  hr = MakeSwapChain(*pp);
  if (FAILED(hr)) return hr;
  pp_ = *pp;
  if (!exReset) {
    DefaultStates();
    BindRenderTarget(backBuffer_);
    BindDepth(autoDepth_);
  } else {
    if (targetWasBackBuffer || !renderTarget_) BindRenderTarget(backBuffer_);
    if (depthWasAuto) BindDepth(autoDepth_);
  }
  lostReason_ = S_OK;
  mustDraw_ = true;
  return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
  return WithInjected(Call::Present, lostReason_, [&] { return DoPresent(false); });
}

HRESULT Device::PresentEx(const RECT*, const RECT*, HWND, const RGNDATA*, DWORD) {
  if (!ex_) return D3DERR_INVALIDCALL;
  return WithInjected(Call::PresentEx, lostReason_, [&] { return DoPresent(true); });
}

void Device::Blit(GLuint target, int width, int height) {
  auto& f = ctx_->f;
  f.BindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  f.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->texture, 0);
  f.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  f.Disable(GL_SCISSOR_TEST);
  f.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  GLint bw = static_cast<GLint>(backBuffer_->width), bh = static_cast<GLint>(backBuffer_->height);
  GLenum filter = (bw == width && bh == height) ? GL_NEAREST : GL_LINEAR;
  // Our rows run top first; the window's run bottom first.
  f.BlitFramebuffer(0, 0, bw, bh, 0, height, width, 0, GL_COLOR_BUFFER_BIT, filter);
  f.BindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
}

// One present per display refresh at most. The main loop sleeps only a
// millisecond between frames and OpenGL does not wait for the display
// (swap interval 0), so without this a software rasteriser would draw
// hundreds of identical frames a second.
void Device::Pace() {
  using namespace std::chrono;
  if (!PacingPresents()) return;
  D3DDISPLAYMODE mode;
  std::int64_t refresh = DesktopMode(mode) ? mode.RefreshRate : 60;
  std::int64_t period = 1'000'000 / refresh;
  auto now = [] { return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count(); };
  std::int64_t t = now();
  if (lastPresentUs_ && t < lastPresentUs_ + period) {
    std::this_thread::sleep_for(microseconds(lastPresentUs_ + period - t));
    // Keep the cadence, but never build up a debt after a slow frame.
    lastPresentUs_ = std::max(lastPresentUs_ + period, now() - period);
  } else {
    lastPresentUs_ = t;
  }
}

HRESULT Device::DoPresent(bool exCall) {
  FinishFrame();
  if (lostReason_ != S_OK) return exCall ? lostReason_ : D3DERR_DEVICELOST;
  Pace();
  if (plat::WindowOccluded(window_)) return exCall ? S_PRESENT_OCCLUDED : D3D_OK;
  if (!ctx_->MakeCurrent()) return D3DERR_DEVICELOST;
  auto& f = ctx_->f;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(ctx_->window.get(), &dw, &dh);
  if (dw <= 0 || dh <= 0) return exCall ? S_PRESENT_OCCLUDED : D3D_OK;
  // The same picture as the one on screen need not be copied there again
  // (with a software rasteriser that copy is most of an idle frame's cost).
  std::uint64_t exposures = plat::WindowExposures(window_);
  bool capturing = CapturingPresents();
  if (!capturing && backBufferGeneration_ == shownGeneration_ && exposures == shownExposures_ && dw == shownWidth_ &&
      dh == shownHeight_) {
    return D3D_OK;
  }
  shownGeneration_ = backBufferGeneration_;
  shownExposures_ = exposures;
  shownWidth_ = dw;
  shownHeight_ = dh;
  if (capturing) {
    GLuint tex = NewColourTexture(f, static_cast<UINT>(dw), static_cast<UINT>(dh), false);
    GLuint fb = 0;
    f.GenFramebuffers(1, &fb);
    f.BindFramebuffer(GL_FRAMEBUFFER, fb);
    f.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    Blit(fb, dw, dh);
    std::vector<D3DCOLOR> bottomUp;
    ReadPixels(tex, static_cast<UINT>(dw), static_cast<UINT>(dh), IsOpaqueFormat(pp_.BackBufferFormat), bottomUp);
    std::vector<D3DCOLOR> rows(bottomUp.size());
    for (int y = 0; y < dh; ++y) {
      std::copy_n(bottomUp.begin() + std::size_t(dh - 1 - y) * dw, dw, rows.begin() + std::size_t(y) * dw);
    }
    StorePresentCapture(std::move(rows), static_cast<UINT>(dw), static_cast<UINT>(dh));
    f.DeleteFramebuffers(1, &fb);
    f.DeleteTextures(1, &tex);
    attachedColour_ = 0;
  }
  Blit(0, dw, dh);
  SDL_GL_SwapWindow(ctx_->window.get());
  CountShownFrame();
  return D3D_OK;
}

HRESULT Device::ReadPixels(GLuint texture, UINT width, UINT height, bool opaque, std::vector<D3DCOLOR>& out) {
  if (!ctx_->MakeCurrent()) return D3DERR_INVALIDCALL;
  FlushRecord();
  auto& f = ctx_->f;
  f.BindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  f.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  out.assign(std::size_t(width) * height, 0);
  f.PixelStorei(GL_PACK_ALIGNMENT, 4);
  // BGRA bytes are the little-endian form of an ARGB value.
  f.ReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_BYTE,
               out.data());
  f.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  f.BindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
  if (opaque) {
    for (auto& p : out) p |= 0xFF000000u;
  }
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* pCaps) {
  if (!pCaps) return D3DERR_INVALIDCALL;
  *pCaps = caps_;
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) {
  if (iSwapChain != 0) return D3DERR_INVALIDCALL;
  return parent_->GetAdapterDisplayMode(0, pMode);
}

HRESULT Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface9** pp) {
  if (!pp || iSwapChain != 0 || iBackBuffer >= pp_.BackBufferCount || !backBuffer_) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *pp = backBuffer_;
  return D3D_OK;
}

// ---- Resources ---------------------------------------------------------

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
  CountCall(Call::CreateTexture);
  if (!ppTexture || pSharedHandle) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  bool forced;
  HRESULT hr = TakeInjected(Call::CreateTexture, forced);
  if (forced && FAILED(hr)) return hr;
  if (Width == 0 || Height == 0 || Width > caps_.MaxTextureWidth || Height > caps_.MaxTextureHeight) {
    return D3DERR_INVALIDCALL;
  }
  if ((caps_.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && Width != Height) return D3DERR_INVALIDCALL;
  if (!IsTextureFormat(Format)) return D3DERR_INVALIDCALL;
  bool rt = Usage & D3DUSAGE_RENDERTARGET, dynamic = Usage & D3DUSAGE_DYNAMIC;
  if (rt && dynamic) return D3DERR_INVALIDCALL;
  if ((rt || dynamic) && Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (Pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (!ctx_->MakeCurrent()) return D3DERR_DEVICELOST;
  GLuint tex = NewColourTexture(ctx_->f, Width, Height, IsOpaqueFormat(Format));
  if (!tex) return D3DERR_OUTOFVIDEOMEMORY;
  auto* t = new Texture(ctx_, Width, Height, Format, Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC), Pool);
  t->texture = tex;
  if (dynamic || Pool != D3DPOOL_DEFAULT) t->cpu.assign(std::size_t(Width) * Height * 4, 0);
  *ppTexture = t;
  return forced ? hr : D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                          DWORD, BOOL, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
  CountCall(Call::CreateDepthStencilSurface);
  if (!ppSurface || pSharedHandle) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  bool forced;
  HRESULT hr = TakeInjected(Call::CreateDepthStencilSurface, forced);
  if (forced && FAILED(hr)) return hr;
  if (Width == 0 || Height == 0 || Width > 16384 || Height > 16384 || !IsDepthFormat(Format) ||
      MultiSample != D3DMULTISAMPLE_NONE) {
    return D3DERR_INVALIDCALL;
  }
  if (!ctx_->MakeCurrent()) return D3DERR_DEVICELOST;
  GLuint rb = NewDepthBuffer(ctx_->f, Width, Height, Format);
  if (!rb) return D3DERR_OUTOFVIDEOMEMORY;
  auto* s = new Surface(Surface::Kind::Depth, ctx_, Width, Height, Format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
  s->renderbuffer = rb;
  *ppSurface = s;
  return forced ? hr : D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** ppDecl) {
  if (!elements || !ppDecl) return D3DERR_INVALIDCALL;
  *ppDecl = nullptr;
  auto* d = new VertexDeclaration(ctx_);
  for (UINT i = 0;; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    if (e.Stream == 0xFF) break;
    bool typeOk = e.Type <= D3DDECLTYPE_USHORT4N;
    if (i >= MAXD3DDECLLENGTH || e.Stream != 0 || !typeOk || e.Usage > D3DDECLUSAGE_SAMPLE) {
      d->Release();
      return D3DERR_INVALIDCALL;
    }
    d->elements.push_back(e);
  }
  *ppDecl = d;
  return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) {
  CountCall(Call::SetVertexDeclaration);
  SetRef(declaration_, static_cast<VertexDeclaration*>(pDecl));
  fvf_ = 0;
  return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) {
  if (!ppDecl) return D3DERR_INVALIDCALL;
  if (declaration_) declaration_->AddRef();
  *ppDecl = declaration_;
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD FVF) {
  CountCall(Call::SetFVF);
  fvf_ = FVF;
  SetRef(declaration_, nullptr);
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* pFVF) {
  if (!pFVF) return D3DERR_INVALIDCALL;
  *pFVF = fvf_;
  return D3D_OK;
}

// ---- Targets, viewport and clearing --------------------------------------

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  auto* s = static_cast<Surface*>(surface);
  if (index != 0 || !s || !(s->usage & D3DUSAGE_RENDERTARGET) || s->kind == Surface::Kind::Depth) {
    return D3DERR_INVALIDCALL;
  }
  BindRenderTarget(s);
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (index != 0) return D3DERR_INVALIDCALL;
  if (!renderTarget_) return D3DERR_NOTFOUND;
  renderTarget_->AddRef();
  *pp = renderTarget_;
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  auto* s = static_cast<Surface*>(surface);
  if (s && s->kind != Surface::Kind::Depth) return D3DERR_INVALIDCALL;
  BindDepth(s);
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = depth_;
  if (!depth_) return D3DERR_NOTFOUND;
  depth_->AddRef();
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  if (ctx_->MakeCurrent()) ctx_->f.Flush();
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* vp) {
  if (!vp || !renderTarget_) return D3DERR_INVALIDCALL;
  // A viewport must lie inside the render target.
  std::uint64_t right = std::uint64_t(vp->X) + vp->Width, bottom = std::uint64_t(vp->Y) + vp->Height;
  if (vp->Width == 0 || vp->Height == 0 || right > renderTarget_->width || bottom > renderTarget_->height ||
      !(vp->MinZ >= 0.0f && vp->MinZ <= 1.0f) || !(vp->MaxZ >= 0.0f && vp->MaxZ <= 1.0f)) {
    return D3DERR_INVALIDCALL;
  }
  viewport_ = *vp;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = viewport_;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) {
  if (Flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
  if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
  if ((Flags & D3DCLEAR_STENCIL) && !HasStencil(depth_->format)) return D3DERR_INVALIDCALL;
  if (Count > 0 && !pRects) return D3DERR_INVALIDCALL;
  if (lostReason_ != S_OK) return D3D_OK;
  if (!PrepareTarget()) return D3DERR_INVALIDCALL;
  RecordedClear c;
  Zero(c);
  if (Flags & D3DCLEAR_TARGET) {
    auto colour = ColourFloats(Color);
    std::copy(colour.begin(), colour.end(), c.colour);
    c.mask |= GL_COLOR_BUFFER_BIT;
  }
  if (Flags & D3DCLEAR_ZBUFFER) {
    c.depth = std::clamp(Z, 0.0f, 1.0f);
    c.mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (Flags & D3DCLEAR_STENCIL) {
    c.stencil = static_cast<GLint>(Stencil & 0xFF);
    c.mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (!c.mask) return D3D_OK;
  // Clearing touches only the viewport (and the given rectangles in it).
  LONG vx1 = LONG(viewport_.X), vy1 = LONG(viewport_.Y);
  LONG vx2 = vx1 + LONG(viewport_.Width), vy2 = vy1 + LONG(viewport_.Height);
  D3DRECT whole{vx1, vy1, vx2, vy2};
  const D3DRECT* rects = Count ? pRects : &whole;
  DWORD n = Count ? Count : 1;
  auto covers = [&](UINT width, UINT height) {
    return Count == 0 && viewport_.X == 0 && viewport_.Y == 0 && viewport_.Width >= width &&
           viewport_.Height >= height;
  };
  if (renderTarget_ == backBuffer_ && (c.mask & GL_COLOR_BUFFER_BIT)) {
    bool all = covers(backBuffer_->width, backBuffer_->height);
    if (!all || !backBufferUniform_ || backBufferColour_ != Color) ++backBufferGeneration_;
    backBufferUniform_ = all;
    backBufferColour_ = Color;
  }
  // The rectangles that remain inside the viewport.
  auto box = [&](DWORD i, GLint out[4]) {
    LONG x1 = std::max(rects[i].x1, vx1), y1 = std::max(rects[i].y1, vy1);
    LONG x2 = std::min(rects[i].x2, vx2), y2 = std::min(rects[i].y2, vy2);
    if (x1 >= x2 || y1 >= y2) return false;
    out[0] = GLint(x1), out[1] = GLint(y1), out[2] = GLint(x2 - x1), out[3] = GLint(y2 - y1);
    return true;
  };
  GLint b[4];
  for (DWORD i = 0; i < n; ++i) c.rectCount += box(i, b) ? 1 : 0;
  if (c.rectCount == 0) return D3D_OK;
  c.target = CurrentTarget();
  const std::size_t before = record_.size();
  try {
    if (c.mask & GL_COLOR_BUFFER_BIT) {
      Touch(renderTarget_->Content(), renderTarget_->serial, covers(renderTarget_->width, renderTarget_->height),
            true);
    }
    // Nothing draws with the stencil buffer, so the depth values are all
    // of its picture that matters.
    if (c.mask & GL_DEPTH_BUFFER_BIT) {
      Touch(depth_->Content(), depth_->serial, covers(depth_->width, depth_->height), true);
    }
    RecordWriter w(record_);
    w.Begin(CommandKind::Clear);
    w.Put(c);
    for (DWORD i = 0; i < n; ++i) {
      if (box(i, b)) w.Bytes(b, sizeof b);
    }
    w.End();
  } catch (const std::bad_alloc&) {
    // No room to record it: the clear is carried out at once, after what
    // came before it.
    RecordIncomplete(before);
    c.rectCount = 1;
    for (DWORD i = 0; i < n; ++i) {
      if (box(i, b)) RunClear(c, b);
    }
  }
  return D3D_OK;
}

void Device::RunClear(RecordReader& in) {
  const auto c = in.Get<RecordedClear>();
  const std::uint8_t* boxes = in.Take(std::size_t(c.rectCount) * 4 * sizeof(GLint));
  RunClear(c, boxes);
}

void Device::RunClear(const RecordedClear& c, const void* boxBytes) {
  if (!AttachTarget(c.target)) return;
  auto& f = ctx_->f;
  if (c.mask & GL_COLOR_BUFFER_BIT) {
    f.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f.ClearColor(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
  }
  if (c.mask & GL_DEPTH_BUFFER_BIT) {
    f.DepthMask(GL_TRUE);
    f.ClearDepth(c.depth);
  }
  if (c.mask & GL_STENCIL_BUFFER_BIT) {
    f.StencilMask(0xFF);
    f.ClearStencil(c.stencil);
  }
  f.Enable(GL_SCISSOR_TEST);
  for (std::uint32_t i = 0; i < c.rectCount; ++i) {
    GLint box[4];
    std::memcpy(box, static_cast<const std::uint8_t*>(boxBytes) + i * sizeof box, sizeof box);
    f.Scissor(box[0], box[1], box[2], box[3]);
    f.Clear(c.mask);
  }
  f.Disable(GL_SCISSOR_TEST);
}

// ---- States ------------------------------------------------------------

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  if (State >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
  renderStates_[State] = Value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
  if (State >= kD3DRenderStateCount || !pValue) return D3DERR_INVALIDCALL;
  *pValue = renderStates_[State];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** pp) {
  if (Stage >= kD3DSamplerCount || !pp) return D3DERR_INVALIDCALL;
  *pp = textures_[Stage];
  if (*pp) (*pp)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
  CountCall(Call::SetTexture);
  if (Stage >= kD3DSamplerCount) return D3DERR_INVALIDCALL;
  SetRef(textures_[Stage], pTexture);
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) {
  if (Stage >= kD3DTextureStageCount || Type >= kD3DTextureStageStateCount || !pValue) return D3DERR_INVALIDCALL;
  *pValue = stageStates_[Stage][Type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
  if (Stage >= kD3DTextureStageCount || Type >= kD3DTextureStageStateCount) return D3DERR_INVALIDCALL;
  stageStates_[Stage][Type] = Value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
  if (Sampler >= kD3DSamplerCount || Type >= kD3DSamplerStateCount || !pValue) return D3DERR_INVALIDCALL;
  *pValue = samplerStates_[Sampler][Type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
  if (Sampler >= kD3DSamplerCount || Type >= kD3DSamplerStateCount) return D3DERR_INVALIDCALL;
  samplerStates_[Sampler][Type] = Value;
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  CountCall(Call::SetVertexShaderConstantF);
  if (!data || start + std::uint64_t(count) > kVertexConstants) return D3DERR_INVALIDCALL;
  std::copy_n(data, count * 4, vsConstants_ + start * 4);
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
  if (!data || start + std::uint64_t(count) > kVertexConstants) return D3DERR_INVALIDCALL;
  std::copy_n(vsConstants_ + start * 4, count * 4, data);
  return D3D_OK;
}

HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  CountCall(Call::SetPixelShaderConstantF);
  if (!data || start + std::uint64_t(count) > kPixelConstants) return D3DERR_INVALIDCALL;
  std::copy_n(data, count * 4, psConstants_ + start * 4);
  return D3D_OK;
}

HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
  if (!data || start + std::uint64_t(count) > kPixelConstants) return D3DERR_INVALIDCALL;
  std::copy_n(psConstants_ + start * 4, count * 4, data);
  return D3D_OK;
}

}  // namespace plat::d3d9
