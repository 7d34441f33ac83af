// The device's cooperative level, its resets and its presents.
#include <algorithm>
#include <chrono>
#include <thread>

#include "D3D9Impl.h"

namespace plat::d3d9 {

namespace {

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
  NoteRelease();
  HRESULT hr = ValidatePresentParameters(*pp, ex_, exReset, mode);
  if (FAILED(hr)) return hr;
  if (!exReset) {
    // As Direct3D insists, nobody else may still hold the swap chain.
    ULONG bbHeld = 1 + (bound_.renderTarget == backBuffer_ ? 1 : 0);
    ULONG dsHeld = 1 + (bound_.depth && bound_.depth == autoDepth_ ? 1 : 0);
    if ((backBuffer_ && backBuffer_->RefCount() > bbHeld) || (autoDepth_ && autoDepth_->RefCount() > dsHeld)) {
      return D3DERR_INVALIDCALL;
    }
  }
  if (!ctx_->MakeCurrent()) return D3DERR_DEVICELOST;
  if (!plat::SetWindowFullscreen(window_, !pp->Windowed)) return D3DERR_NOTAVAILABLE;
  bool targetWasBackBuffer = bound_.renderTarget == backBuffer_;
  bool depthWasAuto = bound_.depth == autoDepth_;
  hr = MakeSwapChain(*pp);
  if (FAILED(hr)) return hr;
  pp_ = *pp;
  if (!exReset) {
    DefaultStates();
    BindRenderTarget(backBuffer_);
    BindDepth(autoDepth_);
  } else {
    if (targetWasBackBuffer || !bound_.renderTarget) BindRenderTarget(backBuffer_);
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

}  // namespace plat::d3d9
