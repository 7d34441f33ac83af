#include "PanelSliders.h"

#include <algorithm>

#include "PanelTables.h"

namespace {

// A byte of addColour: at t = 1 it is 31 (0.125 x 255 = 31.875).
void WriteColourByte(std::uint32_t& colour, int shift, float t) {
  const auto v = static_cast<std::uint32_t>(t * 0.125f * 255.0f);
  colour = (colour & ~(0xFFu << shift)) | ((v & 0xFFu) << shift);
}

// From `least` at t = 0 to the full-screen size at t = 1. A desktop no
// larger than the least size leaves the slider at the least size, so a
// missing display never makes the window vanish.
std::int32_t WindowSize(float t, std::int32_t least, std::int32_t full) {
  const std::int32_t range = std::max(full - least, 0);
  return static_cast<std::int32_t>(static_cast<float>(least) + t * static_cast<float>(range));
}

}  // namespace

float PanelSliderT(int column, float cursorX, std::int32_t grabOffset, float scale, std::int32_t screenWidth) {
  const PanelColumn& c = kPanelColumns[std::clamp(column, 0, 2)];
  const float x0 = static_cast<float>(screenWidth) - c.fromRight;
  float v = (cursorX - static_cast<float>(grabOffset)) / scale;
  // Written so that a NaN (a zero scale) lands at the left end too.
  if (!(v >= x0)) {
    v = x0;
  } else if (v > x0 + c.travel) {
    v = x0 + c.travel;
  }
  return (v - x0) * c.travelReciprocal;
}

void WritePanelSlider(OptionsPanel& panel, int bit, float t, FullScreenSize full) {
  AudioEffectParams& fx = panel.effects;
  const float position = 10.0f * t - 5.0f;
  const float centre = 20.0f + 19980.0f * t;
  const float gain = 0.126f + 7.814f * t;
  const float bandwidth = 0.1f + 1.9f * t;
  switch (bit) {
    case 9: panel.contrast = 0.5f + t; break;
    case 10: panel.saturation = 0.5f + t; break;
    case 11: WriteColourByte(panel.addColour, 16, t); break;
    case 12: WriteColourByte(panel.addColour, 8, t); break;
    case 13: WriteColourByte(panel.addColour, 0, t); break;
    case 45:
    case 46:
    case 47: panel.display.c28[bit - 45] = 0.9f + t * (1.1f - 0.9f); break;
    case 14: fx.fxReverb.Diffusion = t; break;
    case 15: fx.fxReverb.RoomSize = 0.0001f + 0.9999f * t; break;
    case 16: fx.listenerPosition.x = position; break;
    case 17: fx.listenerPosition.y = position; break;
    case 18: fx.listenerPosition.z = position; break;
    case 19: fx.emitterPosition.x = position; break;
    case 20: fx.emitterPosition.y = position; break;
    case 21: fx.emitterPosition.z = position; break;
    case 22: fx.echo.WetDryMix = t; break;
    case 23: fx.echo.Feedback = t; break;
    case 24: fx.echo.Delay = 1.0f + 1999.0f * t; break;
    case 25: fx.eq.FrequencyCenter0 = centre; break;
    case 26: fx.eq.Gain0 = gain; break;
    case 27: fx.eq.Bandwidth0 = bandwidth; break;
    case 28: fx.eq.FrequencyCenter1 = centre; break;
    case 29: fx.eq.Gain1 = gain; break;
    case 30: fx.eq.Bandwidth1 = bandwidth; break;
    case 31: fx.eq.FrequencyCenter2 = centre; break;
    case 32: fx.eq.Gain2 = gain; break;
    case 33: fx.eq.Bandwidth2 = bandwidth; break;
    case 34: fx.eq.FrequencyCenter3 = centre; break;
    case 35: fx.eq.Gain3 = gain; break;
    case 36: fx.eq.Bandwidth3 = bandwidth; break;
    case 37: fx.limiter.Release = static_cast<std::uint32_t>(1.0f + 19.0f * t); break;
    case 38: fx.limiter.Loudness = static_cast<std::uint32_t>(1.0f + 1799.0f * t); break;
    case kBitWindowWidth: panel.windowWidth = WindowSize(t, 640, full.width); break;
    case kBitWindowHeight: panel.windowHeight = WindowSize(t, 480, full.height); break;
    default: break;
  }
}
