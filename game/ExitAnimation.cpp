// Leaving a block: a text still appearing is completed first; then the
// block's exit animation starts once (the snapshot of the new picture, the
// fading and moving images, the channel fades, the first effect) and the
// caller waits until all of it has finished.
#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "Config.h"
#include "ErrorLog.h"
#include "FrameInput.h"
#include "InterfaceTextures.h"
#include "NamedLines.h"
#include "Title.h"
#include "SoundCommands.h"
#include "Window.h"

namespace {

// Draws into the screen-size render target for its lifetime, inside a
// scene of its own (the frame's scene has not begun while the update runs).
// The saved target, depth surface and viewport go back whatever happens in
// between, so a failed draw cannot leave the frame drawing into the texture.
class SnapshotPass {
 public:
  explicit SnapshotPass(const D3DVIEWPORT9* viewport) : device_(GetGame().device) {
    if (!device_.device) return;
    IDirect3DTexture9* target = device_.GetTexture(kRenderTargetName);
    IDirect3DSurface9* depth = nullptr;
    auto it = device_.depthSurfaces.find(L"DefaultRenderTargetDepthStencilSurface");
    if (it != device_.depthSurfaces.end()) depth = it->second.get();
    device_.BeginRenderTarget(target, depth, viewport);
    device_.device->BeginScene();
  }
  ~SnapshotPass() {
    IDirect3DDevice9* d = device_.device;
    if (!d) return;
    d->EndScene();
    d->SetRenderTarget(0, device_.savedRenderTarget);
    if (device_.savedDepthStencil) d->SetDepthStencilSurface(device_.savedDepthStencil);
    d->SetViewport(&device_.savedViewport);
  }
  SnapshotPass(const SnapshotPass&) = delete;
  SnapshotPass& operator=(const SnapshotPass&) = delete;

 private:
  CDevice& device_;
};

void DrawQuad(const std::shared_ptr<CQuad>& quad) {
  if (quad) quad->Draw();
}

bool SameCorner(const CQuad& quad, const FloatPoint& c) {
  return quad.drawState.corners[0][0] == c.x && quad.drawState.corners[0][1] == c.y;
}

// Evaluates the tweens of one list in order up to the first unfinished one;
// `limit` is how many of them have a script line behind them. False when
// one is still running.
bool EvaluateChain(std::vector<Tween>& tweens, std::size_t limit) {
  float v[4];
  const std::size_t n = std::min(limit, tweens.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (!tweens[k].Evaluate(v)) return false;
  }
  return true;
}

// Whether any started part of the animation still runs. Evaluating only
// starts a tween's clock or ends it, so calling this after the per-frame
// tweens of the same frame changes no value.
bool AnimationBusy(CTitle& t, ScriptBlock& b) {
  bool busy = !t.exitAnim.transitionFade.done;
  float v[4];
  for (QuadCmd& q : b.images) {
    if (q.kind == kQuadFadeOut || q.kind == kQuadFadeIn) {
      if (!q.fade.Evaluate(v)) {
        busy = true;
        break;
      }
    } else if (!q.moveName.empty()) {
      if (!EvaluateChain(q.moves, CountNamed(b.moves, q.moveName))) busy = true;
      if (!EvaluateChain(q.colourTweens, CountNamed(b.colourChanges, q.moveName))) busy = true;
    }
  }
  for (const SoundCmd& s : b.sounds) {
    if (s.mode == kSoundPlain || !IsChannel(s.channel)) continue;
    if (!t.exitAnim.channelFade[s.channel].Evaluate(v)) {
      busy = true;
      break;
    }
  }
  for (const auto& f : b.fades) busy = busy || (f && !f->done);
  for (const auto& p : b.peepholes) busy = busy || (p && !p->done);
  for (const auto& c : b.cutIns) busy = busy || (c && !c->done);
  return busy;
}

// The snapshot of the block's new picture: its first image, the layered
// images (after the first, before the message window) below each position
// image, and the position images; it then fades in over the old picture.
void TakeSnapshot(CTitle& t, ScriptBlock& b) {
  t.exitAnim.layerPoints.clear();
  // Reserved first, so that running out of memory leaves nothing drawn and
  // nothing half recorded.
  t.exitAnim.layerPoints.reserve(b.posImageQuads.size());
  const int window = t.WindowImageIndex();
  std::size_t layered = 0;
  if (window < 0) {
    layered = b.imageQuads.empty() ? 0 : b.imageQuads.size() - 1;
  } else if (window > 0) {
    layered = static_cast<std::size_t>(window) - 1;
  }
  D3DVIEWPORT9 viewport{};
  viewport.X = 0;
  viewport.Y = 0;
  viewport.Width = static_cast<DWORD>(ScreenWidth);
  viewport.Height = static_cast<DWORD>(ScreenHeight);
  viewport.MinZ = 0.0f;
  viewport.MaxZ = 1.0f;
  {
    SnapshotPass pass(&viewport);
    // As the last layout refresh left it.
    if (!b.imageQuads.empty()) DrawQuad(b.imageQuads.front());
    for (const auto& pos : b.posImageQuads) {
      if (!pos) continue;
      pos->Update();
      const FloatPoint c{pos->drawState.corners[0][0], pos->drawState.corners[0][1]};
      // With fewer position images than layers, each one lies above the
      // layers up to the image standing where it stands.
      if (b.posImageQuads.size() < layered) {
        for (std::size_t i = 1; i < b.imageQuads.size(); ++i) {
          if (static_cast<int>(i) == window) break;
          const auto& image = b.imageQuads[i];
          if (image && SameCorner(*image, c)) break;
          DrawQuad(image);
        }
      }
      t.exitAnim.layerPoints.push_back(c);
      pos->Draw();
    }
  }
  CFade& fade = t.exitAnim.transitionFade;
  fade.StartColourFade(0x00FFFFFFu, 0xFFFFFFFFu, DefaultTransitionMs);
  StepFade(fade);
  t.exitAnim.exitAnimation = true;
}

void StartFadingImages(CTitle& t, ScriptBlock& b) {
  for (QuadCmd& q : b.images) {
    if (q.kind != kQuadFadeOut) continue;
    t.exitAnim.exitAnimation = true;
    q.fade.StartScalar(q.fadeTime, 255.0f, 0.0f);
  }
  for (QuadCmd& q : b.images) {
    if (q.kind != kQuadFadeIn) continue;
    t.exitAnim.exitAnimation = true;
    q.fade.StartScalar(q.fadeTime, 0.0f, 255.0f);
  }
}

// Each named image moves from its own place through its "<t>" targets and
// changes colour from opaque white through its "<c>" colours; a tween's
// clock starts at its first evaluation and each list is evaluated in order,
// so the steps play one after another.
void StartNamedImages(CTitle& t, ScriptBlock& b) {
  for (QuadCmd& q : b.images) {
    if (q.moveName.empty()) continue;
    t.exitAnim.exitAnimation = true;
    // Room is made before the first tween goes in, so an image gets all of
    // its moves or none: the k-th tween always belongs to the k-th line
    // naming it.
    q.moves.reserve(q.moves.size() + CountNamed(b.moves, q.moveName));
    q.colourTweens.reserve(q.colourTweens.size() + CountNamed(b.colourChanges, q.moveName));
    float px = q.x, py = q.y;
    for (const MoveCmd& m : b.moves) {
      if (m.name != q.moveName) continue;
      q.moves.push_back(MoveTween(px, py, m.x, m.y, m.time));
      px = m.x;
      py = m.y;
    }
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // red, green, blue, alpha
    for (const ColorCmd& cc : b.colourChanges) {
      if (cc.name != q.moveName) continue;
      float argb[4];
      ColorChannels(cc.colour, argb);
      const float target[4] = {argb[1], argb[2], argb[3], argb[0]};
      Tween colour;
      for (int i = 0; i < 4; ++i) {
        colour.from[i] = c[i];
        colour.to[i] = target[i];
        c[i] = target[i];
      }
      colour.duration = cc.time;
      colour.start = 0;
      colour.running = true;
      q.colourTweens.push_back(colour);
    }
  }
}

// Channel volume fades. A record without a name carries the previous
// block's sound: it starts nothing, but its channel's fade reaches that
// sound through the per-frame tweens.
void StartSoundFades(CTitle& t, const ScriptBlock& b) {
  for (const SoundCmd& s : b.sounds) {
    if (s.mode == kSoundFadeOut) {
      if (IsChannel(s.channel)) {
        t.exitAnim.exitAnimation = true;
        t.exitAnim.channelFade[s.channel].StartScalar(s.fadeTime, t.channelVolume[s.channel], 0.0f);
      }
    } else if (s.mode == kSoundFadeIn) {
      if (IsChannel(s.channel)) {
        t.exitAnim.exitAnimation = true;
        t.exitAnim.channelFade[s.channel].StartScalar(s.fadeTime, 0.0f, t.channelVolume[s.channel]);
      }
      StartSound(s.name);
      // Activating the window resumes every sound.
      if (GetActiveWindow() != GetGame().hwnd) PauseSound(s.name);
    }
  }
}

// At most one effect per exit animation: the first whose overlay is idle.
void StartFirstEffect(CTitle& t, ScriptBlock& b) {
  for (std::size_t i = 0; i < b.effects.size(); ++i) {
    const EffectCmd& e = b.effects[i];
    const int n = CTitle::OverlayIndex(b, i);
    if (n < 0) continue;
    const auto at = static_cast<std::size_t>(n);
    if (e.kind == kEffectFade) {
      CFade* fade = b.fades[at].get();
      if (!fade || !fade->done) continue;
      t.exitAnim.exitAnimation = true;
      // To the same colour with the complementary alpha.
      const D3DCOLOR alpha = (e.colour >> 24) & 0xFFu;
      fade->StartColourFade(e.colour, (e.colour & 0x00FFFFFFu) | ((255u - alpha) << 24), e.time);
      return;
    }
    if (e.kind == kEffectPeephole) {
      CPeephole* peephole = b.peepholes[at].get();
      if (!peephole || !peephole->done) continue;
      t.exitAnim.exitAnimation = true;
      peephole->Start(e.time, e.values[0], e.values[1]);
      return;
    }
    if (e.kind == kEffectCutIn) {
      CCutIn* cutIn = b.cutIns[at].get();
      if (!cutIn || !cutIn->done) continue;
      {
        // The cut-in slides the block's first image alone; this replaces
        // the snapshot.
        SnapshotPass pass(nullptr);
        if (!b.imageQuads.empty()) DrawQuad(b.imageQuads.front());
      }
      t.exitAnim.exitAnimation = true;
      cutIn->Start(e.values[0], e.values[1], e.values[2], e.values[3], e.time);
      return;
    }
  }
}

}  // namespace

bool CTitle::HandleAdvance() {
  if (!IsBlockIndex(currentBlock)) return false;
  ScriptBlock& b = Current();

  // A text still appearing is shown whole, in its colour, and that is all
  // this advance does.
  if (!buttons.buttonTransition) {
    bool completed = false;
    for (const auto& font : b.flowFonts) {
      if (!font || TextFinished(*font)) continue;
      font->StartReveal(0);
      font->SetColour(b.messages.empty() ? TextColor : b.messages.front().colour);
      font->Update();
      completed = true;
    }
    if (completed) return true;
  }

  if (!b.transition && !buttons.buttonTransition) return false;
  // The animation starts once per block; then every call asks whether it
  // still runs.
  if (exitAnim.exitAnimation) return AnimationBusy(*this, b);
  if (modes.noFadeMode) return false;

  if (!b.posImageQuads.empty()) TakeSnapshot(*this, b);
  StartFadingImages(*this, b);
  StartNamedImages(*this, b);
  StartSoundFades(*this, b);
  StartFirstEffect(*this, b);

  // Nothing started: the caller leaves the block at once.
  if (!exitAnim.exitAnimation) return false;
  RefreshLayout();
  return true;
}

bool RunExitAnimationStep(const std::function<bool()>& handleAdvance) {
  try {
    return handleAdvance();
  } catch (const std::bad_alloc& e) {
    WriteErrA(e.what());
    return false;
  }
}
