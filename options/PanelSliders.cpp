#include "PanelSliders.h"

#include <algorithm>

namespace {

// The setting at t = 0 and how far it goes by t = 1, the difference of the
// two ends taken in single precision.
float Low(const PanelSliderRow& s) { return static_cast<float>(s.low); }
float Span(const PanelSliderRow& s) { return static_cast<float>(s.high) - static_cast<float>(s.low); }
// The inverse multiplies by the reciprocal of the range as written, rounded
// to single precision first: 1 / 7.814 is 0.12797542 and 1 / (1.1 - 0.9)
// is 5, where the single-precision difference would give 4.9999990.
float Reciprocal(const PanelSliderRow& s) { return 1.0f / static_cast<float>(s.high - s.low); }

// a - b in 32 bits, wrapping: the window size comes from the settings file
// and may be any int32.
std::int32_t WrappingDifference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// From `least` at t = 0 to the full-screen size at t = 1. A desktop no
// larger than the least size leaves the slider at the least size, so a
// missing display never makes the window vanish.
std::int32_t WindowSize(float t, std::int32_t least, std::int32_t full) {
  const std::int32_t range = std::max(full - least, 0);
  return static_cast<std::int32_t>(static_cast<float>(least) + t * static_cast<float>(range));
}

float WindowSizePlace(std::int32_t value, std::int32_t least, std::int32_t full) {
  const std::int32_t range = WrappingDifference(full, least);
  // A desktop no larger than the smallest window leaves the slider no
  // travel: the thumb stays at its left end.
  if (range == 0) return 0.0f;
  return static_cast<float>(WrappingDifference(value, least)) / static_cast<float>(range);
}

std::int32_t FullSide(const PanelSliderRow& s, FullScreenSize full) {
  return s.kind == SliderKind::kWindowWidth ? full.width : full.height;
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
  const PanelSliderRow* s = PanelSliderOfBit(bit);
  if (!s) return;
  const SliderSetting at = s->setting(panel);
  const float value = Low(*s) + Span(*s) * t;
  switch (s->kind) {
    case SliderKind::kReal: *at.real = value; break;
    case SliderKind::kWhole: *at.word = static_cast<std::uint32_t>(value); break;
    case SliderKind::kColourByte: {
      const auto byte = static_cast<std::uint32_t>(value) & 0xFFu;
      *at.word = (*at.word & ~(0xFFu << at.shift)) | (byte << at.shift);
      break;
    }
    case SliderKind::kWindowWidth:
    case SliderKind::kWindowHeight:
      *at.side = WindowSize(t, static_cast<std::int32_t>(s->low), FullSide(*s, full));
      break;
  }
}

float PanelSliderPlace(OptionsPanel& panel, const PanelSliderRow& slider, FullScreenSize full) {
  const SliderSetting at = slider.setting(panel);
  float value = 0.0f;
  switch (slider.kind) {
    case SliderKind::kReal: value = *at.real; break;
    case SliderKind::kWhole: value = static_cast<float>(*at.word); break;
    case SliderKind::kColourByte: value = static_cast<float>((*at.word >> at.shift) & 0xFFu); break;
    case SliderKind::kWindowWidth:
    case SliderKind::kWindowHeight:
      return WindowSizePlace(*at.side, static_cast<std::int32_t>(slider.low), FullSide(slider, full));
  }
  return (value - Low(slider)) * Reciprocal(slider);
}

float PanelThumbX(OptionsPanel& panel, const PanelSliderRow& slider, std::int32_t screenWidth, FullScreenSize full) {
  const PanelColumn& c = kPanelColumns[std::clamp(slider.column, 0, 2)];
  const float x0 = static_cast<float>(screenWidth - static_cast<std::int32_t>(c.fromRight));
  return x0 + c.travel * PanelSliderPlace(panel, slider, full);
}
