// The time-driven values of the scene the layout refresh does not step:
// the colour pulse of a finished text and, during an exit animation, the
// fading, moving and recolouring images and the channel volumes.
#include <algorithm>
#include <cmath>

#include "Config.h"
#include "NamedLines.h"
#include "Title.h"
#include "SoundCommands.h"
#include "Timer.h"

namespace {

constexpr DWORD kPulseWaitMs = 4000;
constexpr DWORD kPulseRampMs = 1000;

// Red, green, blue, alpha in 0..1 as ARGB, each channel rounded to the
// nearest byte (halves away from zero), so a colour line's exact bytes come
// back at the end of its tween.
D3DCOLOR RoundedColour(const float v[4]) {
  auto byte = [](float c) {
    // NaN lands on 0 like any value below the range.
    const float clamped = c > 0.0f ? std::min(c, 1.0f) : 0.0f;
    return static_cast<D3DCOLOR>(std::lround(clamped * 255.0f));
  };
  return byte(v[3]) << 24 | byte(v[0]) << 16 | byte(v[1]) << 8 | byte(v[2]);
}

}  // namespace

void TextPulse::ResetForBlock() {
  textComplete = false;
  pulsePhase = false;
  pulseTimerArmed = false;
  textPulse = Tween();
}

std::optional<float> TextPulse::Step(std::uint32_t now, const std::function<bool()>& textFinished) {
  if (!textComplete) {
    if (textFinished()) {
      textComplete = true;
      pulseTimerStart = now;
      pulseTimerArmed = true;
    }
    return std::nullopt;
  }
  if (now - pulseTimerStart < kPulseWaitMs) return std::nullopt;
  float v[4];
  // The value before any new ramp starts: a ramp's clock begins at its
  // first evaluation, on the next frame.
  const bool finished = textPulse.Evaluate(v);
  if (finished) {
    if (!pulseTimerArmed) {
      pulseTimerStart = now;
      pulseTimerArmed = true;
      pulsePhase = !pulsePhase;
    } else {
      const bool falls = pulsePhase;
      textPulse.StartScalar(kPulseRampMs, falls ? 255.0f : 0.0f, falls ? 0.0f : 255.0f);
      pulseTimerArmed = false;
    }
  }
  return v[0];
}

void CTitle::UpdateTweens() {
  if (!IsBlockIndex(currentBlock)) return;
  ScriptBlock& b = Current();

  const std::optional<float> pulseValue = pulse.Step(timeGetTime(), [&b] { return TextFinished(b); });
  if (pulseValue) {
    const float e = *pulseValue;
    if (!modes.noFadeMode && !modes.autoMode && !modes.skipMode) {
      const float f = e * (1.0f / 255.0f);
      auto part = [f](std::uint32_t channel) {
        return static_cast<std::uint32_t>(TruncateToInt(static_cast<float>(255u - channel) * f));
      };
      const std::uint32_t r = (TextColor >> 16) & 0xFFu;
      const std::uint32_t g = (TextColor >> 8) & 0xFFu;
      const std::uint32_t bl = TextColor & 0xFFu;
      const D3DCOLOR colour = (TextColor & 0xFF000000u) + part(r) * 0x10000u + part(g) * 0x100u + part(bl);
      if (nameBox.quad) SetDiffuse(*nameBox.quad, colour);
      for (const auto& font : b.flowFonts) {
        if (font) font->SetColour(colour);
      }
    }
  }

  if (!exitAnim.exitAnimation) return;

  float v[4];
  for (std::size_t i = 0; i < b.images.size(); ++i) {
    QuadCmd& q = b.images[i];
    CQuad* quad = i < b.imageQuads.size() ? b.imageQuads[i].get() : nullptr;
    if (q.kind == kQuadFadeOut || q.kind == kQuadFadeIn) {
      q.fade.Evaluate(v);
      const auto alpha = static_cast<std::uint32_t>(TruncateToInt(v[0])) & 0xFFu;
      if (quad) SetDiffuse(*quad, alpha << 24 | 0x00FFFFFFu);
    }
    if (q.moveName.empty()) continue;
    const std::size_t moves = std::min(CountNamed(b.moves, q.moveName), q.moves.size());
    for (std::size_t k = 0; k < moves; ++k) {
      const bool done = q.moves[k].Evaluate(v);
      if (quad) {
        quad->position[0] = v[0];
        quad->position[1] = v[1];
      }
      if (!done) break;
    }
    const std::size_t colours = std::min(CountNamed(b.colourChanges, q.moveName), q.colourTweens.size());
    for (std::size_t k = 0; k < colours; ++k) {
      const bool done = q.colourTweens[k].Evaluate(v);
      if (quad) SetDiffuse(*quad, RoundedColour(v));
      if (!done) break;
    }
  }

  for (const SoundCmd& s : b.sounds) {
    if (s.name.empty() || s.mode == kSoundPlain || !IsChannel(s.channel)) continue;
    exitAnim.channelFade[s.channel].Evaluate(v);
    SetSoundVolume(s.name, v[0]);
  }
  for (int c = 0; c < 3; ++c) {
    if (carriedSound[c].empty() || carriedSoundMode[c] == kSoundPlain) continue;
    exitAnim.channelFade[c].Evaluate(v);
    SetSoundVolume(carriedSound[c], v[0]);
  }
}
