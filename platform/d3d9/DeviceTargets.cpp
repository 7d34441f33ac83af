// Render targets, the viewport, scenes and clearing.
#include <algorithm>
#include <cstring>
#include <new>

#include "D3D9Impl.h"

namespace plat::d3d9 {

// Only slot 0 exists, matching the single simultaneous target in the caps. Null, non-render-target
// and depth surfaces are refused, so this call can never unbind the colour target.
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
  // With no colour target bound, *pp stays null.
  if (!bound_.renderTarget) return D3DERR_NOTFOUND;
  bound_.renderTarget->AddRef();
  *pp = bound_.renderTarget;
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  auto* s = static_cast<Surface*>(surface);
  if (s && s->kind != Surface::Kind::Depth) return D3DERR_INVALIDCALL;
  BindDepth(s);
  return D3D_OK;
}

// *pp is written before the check, so it is null whenever nothing is bound.
HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = bound_.depth;
  if (!bound_.depth) return D3DERR_NOTFOUND;
  bound_.depth->AddRef();
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  // Scenes cannot nest: a second BeginScene fails until EndScene.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  // Work is recorded and carried out at the present, which flushes it; only
  // work carried out before then (or the caller's own) is waiting here.
  if (unflushed_ && ctx_->MakeCurrent()) {
    // Flush only hands queued GL commands to the driver; it does not wait for them to finish.
    ctx_->f.Flush();
    unflushed_ = false;
  }
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* vp) {
  // The viewport is checked against the bound target, so a target must be bound first. The sums
  // use 64 bits so a DWORD cannot wrap; for example X 100 with Width 700 reaches 800 and passes on
  // an 800-wide target, while Width 701 fails. The negated range tests also refuse NaN depths.
  if (!vp || !bound_.renderTarget) return D3DERR_INVALIDCALL;
  // A viewport must lie inside the render target.
  std::uint64_t right = std::uint64_t(vp->X) + vp->Width, bottom = std::uint64_t(vp->Y) + vp->Height;
  if (vp->Width == 0 || vp->Height == 0 || right > bound_.renderTarget->width || bottom > bound_.renderTarget->height ||
      !(vp->MinZ >= 0.0f && vp->MinZ <= 1.0f) || !(vp->MaxZ >= 0.0f && vp->MaxZ <= 1.0f)) {
    return D3DERR_INVALIDCALL;
  }
  states_.viewport = *vp;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = states_.viewport;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) {
  if (Flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
  if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !bound_.depth) return D3DERR_INVALIDCALL;
  if ((Flags & D3DCLEAR_STENCIL) && !HasStencil(bound_.depth->format)) return D3DERR_INVALIDCALL;
  if (Count > 0 && !pRects) return D3DERR_INVALIDCALL;
  // While the device is lost, a clear that passes the checks does nothing yet still reports
  // success.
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
    // Z is clamped to [0,1], and the stencil value keeps only its low eight bits.
    c.depth = std::clamp(Z, 0.0f, 1.0f);
    c.mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (Flags & D3DCLEAR_STENCIL) {
    c.stencil = static_cast<GLint>(Stencil & 0xFF);
    c.mask |= GL_STENCIL_BUFFER_BIT;
  }
  // Reached when Flags is 0: a valid call that does nothing.
  if (!c.mask) return D3D_OK;
  // Clearing touches only the viewport (and the given rectangles in it).
  LONG vx1 = LONG(states_.viewport.X), vy1 = LONG(states_.viewport.Y);
  // The viewport edges are exclusive bounds; for example X 10 with Width 100 covers x 10 to 109,
  // so vx2 is 110.
  LONG vx2 = vx1 + LONG(states_.viewport.Width), vy2 = vy1 + LONG(states_.viewport.Height);
  D3DRECT whole{vx1, vy1, vx2, vy2};
  const D3DRECT* rects = Count ? pRects : &whole;
  // When Count is 0, the whole viewport is cleared as a single rectangle.
  DWORD n = Count ? Count : 1;
  // True only for a whole-viewport clear whose viewport starts at the origin and is at least the
  // given size, so the entire surface is overwritten.
  auto covers = [&](UINT width, UINT height) {
    return Count == 0 && states_.viewport.X == 0 && states_.viewport.Y == 0 && states_.viewport.Width >= width &&
           states_.viewport.Height >= height;
  };
  // The back-buffer generation advances unless this is another whole-surface clear with the same
  // colour as the last one, so two identical full clears in a row leave it unchanged.
  // backBufferUniform_ then records whether the back buffer holds a single colour.
  if (bound_.renderTarget == backBuffer_ && (c.mask & GL_COLOR_BUFFER_BIT)) {
    bool all = covers(backBuffer_->width, backBuffer_->height);
    if (!all || !backBufferUniform_ || backBufferColour_ != Color) ++backBufferGeneration_;
    backBufferUniform_ = all;
    backBufferColour_ = Color;
  }
  // The rectangles that remain inside the viewport.
  auto box = [&](DWORD i, GLint out[4]) {
    // Each rectangle is clipped to the viewport. For example, (0,0,50,50) against a viewport
    // spanning 10 to 110 gives the box x 10, y 10, width 40, height 40. A rectangle that ends up
    // empty or outside returns false and is dropped.
    LONG x1 = std::max(rects[i].x1, vx1), y1 = std::max(rects[i].y1, vy1);
    LONG x2 = std::min(rects[i].x2, vx2), y2 = std::min(rects[i].y2, vy2);
    if (x1 >= x2 || y1 >= y2) return false;
    out[0] = GLint(x1), out[1] = GLint(y1), out[2] = GLint(x2 - x1), out[3] = GLint(y2 - y1);
    return true;
  };
  GLint b[4];
  // The first pass only counts the surviving boxes, so the record size is known before anything is
  // written.
  for (DWORD i = 0; i < n; ++i) c.rectCount += box(i, b) ? 1 : 0;
  if (c.rectCount == 0) return D3D_OK;
  c.target = CurrentTarget();
  // A run repeats draws only.
  runBroken_ = true;
  const std::size_t before = record_.size();
  try {
    if (c.mask & GL_COLOR_BUFFER_BIT) {
      // Touch is given the target's content and serial, along with whether this clear covers the
      // whole surface.
      Touch(bound_.renderTarget->Content(), bound_.renderTarget->serial,
            covers(bound_.renderTarget->width, bound_.renderTarget->height), true);
    }
    // Nothing draws with the stencil buffer, so the depth values are all
    // of its picture that matters.
    if (c.mask & GL_DEPTH_BUFFER_BIT) {
      Touch(bound_.depth->Content(), bound_.depth->serial, covers(bound_.depth->width, bound_.depth->height), true);
    }
    RecordWriter w(record_);
    // The record is the header plus four GLints for each surviving box, the layout
    // RunClear(RecordReader&) reads back.
    w.Begin(CommandKind::Clear, sizeof c + std::size_t(c.rectCount) * sizeof b);
    w.Put(c);
    for (DWORD i = 0; i < n; ++i) {
      // The second pass recomputes every box from the same inputs, so exactly rectCount boxes are
      // written.
      if (box(i, b)) w.Bytes(b, sizeof b);
    }
  } catch (const std::bad_alloc&) {
    // No room to record it: the clear is carried out at once, after what
    // came before it.
    RecordIncomplete(before);
    unflushed_ = true;
    // RunClear is handed one box per call here, so rectCount is set to 1 for each of those calls.
    c.rectCount = 1;
    for (DWORD i = 0; i < n; ++i) {
      if (box(i, b)) RunClear(c, b);
    }
  }
  return D3D_OK;
}

// Reads a clear written by Clear: the fixed header, then rectCount boxes of four GLints each.
void Device::RunClear(RecordReader& in) {
  const auto c = in.Get<RecordedClear>();
  const std::uint8_t* boxes = in.Take(std::size_t(c.rectCount) * 4 * sizeof(GLint));
  RunClear(c, boxes);
}

void Device::RunClear(const RecordedClear& c, const void* boxBytes) {
  // If the recorded target cannot be attached, the clear is dropped without any error.
  if (!AttachTarget(c.target)) return;
  auto& f = ctx_->f;
  if (c.mask & GL_COLOR_BUFFER_BIT) {
    // glClear honours the colour, depth and stencil write masks, so those masks are opened first;
    // they are left open afterwards.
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
  // The scissor test is switched off at the end so that later work is not clipped.
  f.Disable(GL_SCISSOR_TEST);
}

}  // namespace plat::d3d9
