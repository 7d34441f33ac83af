// The device itself: making and ending it, its swap chain and default
// states, and the render target its work is attached to.
#include <algorithm>

#include "D3D9Impl.h"
#include "StartupCheck.h"

namespace plat::d3d9 {

// Holds a reference on the parent Direct3D object for the device's whole life; the destructor
// releases it last.
Device::Device(Direct3D* parent, bool ex, HWND window, const D3DCAPS9& caps)
    : parent_(parent), ex_(ex), window_(window), caps_(caps) {
  parent_->AddRef();
  // Resolving a draw then needs no memory of its own.
  attribs_.reserve(64);
  samplerRecord_.reserve(kD3DSamplerCount);
  uploadedVertexConstants_.reserve(std::size_t(kVertexConstants) * 4);
  uploadedPixelConstants_.reserve(std::size_t(kPixelConstants) * 4);
}

// The order is: drop the record, make the context current, release surface and shader references,
// delete GL names only while the context is alive, then delete the GL context itself. Surfaces
// share ctx_, so after this they see alive false and no device.
Device::~Device() {
  // Nobody can see what was recorded and not yet carried out.
  discardRecord_ = true;
  record_.clear();
  carriedOut_ = 0;
  // ctx_ is null only if Initialise stopped before making it, for example when no window could be
  // acquired.
  if (ctx_) {
    ctx_->MakeCurrent();
    SetRef(bound_.renderTarget, nullptr);
    SetRef(bound_.depth, nullptr);
    for (auto& t : bound_.textures) SetRef(t, nullptr);
    SetRef(bound_.declaration, nullptr);
    ReleaseShaders();
    SetRef(backBuffer_, nullptr);
    SetRef(autoDepth_, nullptr);
    // When the context is already gone its names went with it, so nothing is deleted.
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

// The steps must run in this order: window, GL context, function load, swap interval, GL objects,
// fullscreen, swap chain, default states, then binding the targets. A failure returns at once and
// leaves whatever ctx_ holds for the destructor.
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
  // The destructor leaves fullscreen only when pp_.Windowed is false; it stays TRUE until the
  // whole of pp is copied below.
  pp_.Windowed = TRUE;
  if (!pp.Windowed && !plat::SetWindowFullscreen(window_, true)) return D3DERR_NOTAVAILABLE;
  HRESULT hr = MakeSwapChain(pp);
  if (FAILED(hr)) return hr;
  pp_ = pp;
  DefaultStates();
  BindRenderTarget(backBuffer_);
  BindDepth(autoDepth_);
  // Records the back buffer generation reached once the first swap chain exists.
  startGeneration_ = backBufferGeneration_;
  return D3D_OK;
}

// Fills in and writes back the caller's pp. A windowed zero size takes the client size (the values
// start at 1), and an unknown format becomes X8R8G8B8. Each side is limited to 16384. A depth
// renderbuffer is made only with EnableAutoDepthStencil. If it cannot be made, the new back buffer
// is released and the old swap chain is kept.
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
  // The bound slots hold their own references, so the old surfaces are unbound before the device
  // drops its own reference to them.
  if (bound_.renderTarget == backBuffer_) SetRef(bound_.renderTarget, nullptr);
  if (bound_.depth == autoDepth_) SetRef(bound_.depth, nullptr);
  if (backBuffer_) backBuffer_->Release();
  if (autoDepth_) autoDepth_->Release();
  backBuffer_ = bb;
  autoDepth_ = ds;
  // A new generation marks the back buffer as changed, the same way a draw into it does.
  ++backBufferGeneration_;
  backBufferUniform_ = false;
  return D3D_OK;
}

// Every render, sampler and stage state is first zeroed and then given its default. Z testing is
// on only when an automatic depth surface exists. Stage 0 modulates texture by current colour and
// takes texture alpha; every other stage is disabled. Bound textures, the declaration, the
// constants and the program binding are cleared, and programVersion_ is bumped.
void Device::DefaultStates() {
  states_.renderStates.fill(0);
  DWORD* rs = states_.renderStates.data();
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
  for (auto& s : states_.samplerStates) {
    s.fill(0);
    s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DSAMP_MAGFILTER] = s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    s[D3DSAMP_MAXANISOTROPY] = 1;
  }
  for (DWORD i = 0; i < kD3DTextureStageCount; ++i) {
    states_.stageStates[i].fill(0);
    DWORD* t = states_.stageStates[i].data();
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
  for (auto& t : bound_.textures) SetRef(t, nullptr);
  SetRef(bound_.declaration, nullptr);
  states_.fvf = 0;
  states_.vsConstants.fill(0.0f);
  states_.psConstants.fill(0.0f);
  states_.haveProgram = false;
  program_ = ProgramBinding{};
  ++programVersion_;
  // The linked programs stay: the shader objects outlive a reset.
  SetRef(bound_.vertexShader, nullptr);
  SetRef(bound_.pixelShader, nullptr);
  states_.shadersDirty = false;
  states_.shaderLinkFailed = false;
}

// Binding a target resets the viewport to cover all of it with depth 0 to 1; a null target keeps
// the old viewport.
void Device::BindRenderTarget(Surface* rt) {
  SetRef(bound_.renderTarget, rt);
  if (rt) states_.viewport = D3DVIEWPORT9{0, 0, rt->width, rt->height, 0.0f, 1.0f};
}

void Device::BindDepth(Surface* ds) { SetRef(bound_.depth, ds); }

// A cached serial of 0 means nothing is known to be attached, so the next AttachTarget attaches
// again.
void Device::ForgetAttachment(std::uint64_t serial) {
  if (attachedColour_ == serial) attachedColour_ = 0;
  if (attachedDepth_ == serial) attachedDepth_ = 0;
}

// Needs a bound render target, which is dereferenced without a check. A depth format with stencil
// attaches at the combined depth-stencil point.
RecordedTarget Device::CurrentTarget() const {
  RecordedTarget t;
  Zero(t);
  t.colourSerial = bound_.renderTarget->serial;
  t.colourTexture = bound_.renderTarget->ColourTexture();
  if (bound_.depth) {
    t.depthSerial = bound_.depth->serial;
    t.depthBuffer = bound_.depth->renderbuffer;
    t.depthPoint = HasStencil(bound_.depth->format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  }
  return t;
}

// Attachments are cached by surface serial; a serial of 0 never counts as attached. Clearing the
// combined depth-stencil point first removes an old depth or stencil buffer before the new one
// goes on. An incomplete framebuffer clears the cache and returns false, so the draw is skipped.
bool Device::AttachTarget(const RecordedTarget& t) {
  auto& f = ctx_->f;
  f.BindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
  framebufferBound_ = true;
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
  // Without a bound target, or when the context cannot be made current, the calling draw fails.
  if (!bound_.renderTarget || !ctx_->MakeCurrent()) return false;
  const RecordedTarget t = CurrentTarget();
  // Whatever binds another framebuffer binds the drawing one again after,
  // so targets attached already need no GL call (the caller's own GL work
  // may have bound anything).
  if (framebufferBound_ && attachedColour_ != 0 && attachedColour_ == t.colourSerial &&
      attachedDepth_ == t.depthSerial) {
    return true;
  }
  return AttachTarget(t);
}

}  // namespace plat::d3d9
