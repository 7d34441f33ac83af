/*
 * The fade, peephole and cut-in overlays follow one pattern. Init or AttachOverlay sets the device
 * and initialises the quad with the texture key, and Start loads the overlay's tween and clears
 * done. On the peephole and cut-in, Step evaluates the tween, copies colour and texture onto the
 * quad, refits it and calls Update, so that the next draw shows the new frame. The peephole's Draw
 * also switches sampler addressing around the quad's draw.
 */
#include "Overlays.h"

#include "Device.h"

namespace {

// Device, texture and shader use as the quad's own initialisation sets them.
template <class Overlay>
bool Attach(Overlay& overlay, CDevice* device, const std::wstring& textureName) {
  overlay.device = device;
  overlay.quad.Init(textureName, device);
  return true;
}

}  // namespace

bool CFade::Init(CDevice* deviceIn, const std::wstring& textureName) { return Attach(*this, deviceIn, textureName); }

void CFade::StartColourFade(D3DCOLOR from, D3DCOLOR to, DWORD milliseconds) {
  float a[4], b[4];
  ColorChannels(from, a);
  ColorChannels(to, b);
  fade.Start(milliseconds, a, b);
  done = false;
}

bool AttachOverlay(CPeephole& overlay, CDevice* device) { return Attach(overlay, device, overlay.textureKey); }

bool AttachOverlay(CCutIn& overlay, CDevice* device) { return Attach(overlay, device, overlay.textureKey); }

void CPeephole::Start(DWORD milliseconds, float a, float b) {
  // The tween stores the iris value minus 0.5, so its x is 0 when the texture covers the quad
  // exactly.
  iris.StartScalar(milliseconds, a - 0.5f, b - 0.5f);
  done = false;
  border = true;
}

void CPeephole::Step() {
  float v[4];
  done = iris.Evaluate(v);
  // At exactly 0.5 the inset is infinite; the quad keeps its last state.
  if (v[0] == 0.5f) return;
  // FitToTexture resets the corners to the image size, and the uvs it sets are then replaced by
  // the iris rectangle.
  for (D3DCOLOR& d : quad.diffuse) d = colour;
  quad.textureName = textureKey;
  quad.FitToTexture();
  // Example: v 0 gives a 0 (uvs 0..1). v -0.5 gives a 0.25 (uvs 0.25..0.75), which magnifies the
  // middle. v 0.25 gives a -0.5 (uvs -0.5..1.5), which halves the picture and leaves the border
  // around it.
  const float a = (1.0f - 0.5f / (0.5f - v[0])) * 0.5f;
  const float uv[4][2] = {{a, a}, {1 - a, a}, {a, 1 - a}, {1 - a, 1 - a}};
  for (int i = 0; i < 4; ++i) {
    quad.uvs[i][0] = uv[i][0];
    quad.uvs[i][1] = uv[i][1];
  }
  quad.Update();
}

void CPeephole::Draw() {
  IDirect3DDevice9* d = device ? device->device : nullptr;
  // Set on the device directly: the quads' state cache does not track
  // sampler addressing, and every other draw expects wrap.
  if (border && d) {
    d->SetSamplerState(0, D3DSAMP_BORDERCOLOR, colour);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
  }
  quad.Draw();
  // The reset runs only when border is set, so a peephole with border cleared never touches
  // addressing.
  if (border && d) {
    d->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  }
}

void CCutIn::Start(float fromX, float fromY, float toX, float toY, DWORD milliseconds) {
  const float from[4] = {fromX, fromY, 0, 0}, to[4] = {toX, toY, 0, 0};
  slide.Start(milliseconds, from, to);
  done = false;
}

void CCutIn::Start(const POINT& from, const POINT& to, DWORD milliseconds) {
  Start(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(to.x), static_cast<float>(to.y),
        milliseconds);
}

void CCutIn::Step() {
  float v[4];
  // The quad still takes the tween's last value on the step that finishes it.
  done = slide.Evaluate(v);
  quad.position[0] = v[0];
  quad.position[1] = v[1];
  for (D3DCOLOR& d : quad.diffuse) d = colour;
  quad.textureName = textureKey;
  quad.FitToTexture();
  quad.Update();
}

std::shared_ptr<CQuad> MakeQuad() { return std::make_shared<CQuad>(); }
std::shared_ptr<CFade> MakeFade() { return std::make_shared<CFade>(); }
std::shared_ptr<CPeephole> MakePeephole() { return std::make_shared<CPeephole>(); }
std::shared_ptr<CCutIn> MakeCutIn() { return std::make_shared<CCutIn>(); }
