// Setting sliders a game places in its own blocks: a knob button dragged
// along its track image sets a channel's volume, the text delay or the auto
// wait.
#include <cmath>

#include "ButtonCommand.h"
#include "Config.h"
#include "Title.h"
#include "SoundCommands.h"

namespace {

// Whether the button is the knob of a slider of that kind.
bool IsKnobOf(const CTitle& t, std::size_t button, std::uint8_t kind) {
  switch (t.CurrentButton(button).target) {
    case kCommandVolumeSlider: return kind == kSliderVolume;
    case kCommandTextDelaySlider: return kind == kSliderTextDelay;
    case kCommandAutoWaitSlider: return kind == kSliderAutoWait;
    default: return false;
  }
}

// The right end is silent for the delays: the sliders run backwards.
std::uint32_t Backwards(std::uint32_t max, float t) {
  return static_cast<std::uint32_t>(static_cast<float>(max) - static_cast<float>(max) * t);
}

}  // namespace

void CTitle::DragSettingSlider(FloatPoint cursor) {
  BlockSliders& s = blockSliders;
  const bool released = keys.size() <= kKeyLeft || !keys[kKeyLeft].IsDown();
  // The grab must still name a knob of the shown block; anything else is a
  // grab the block outlived.
  const std::size_t index = static_cast<std::size_t>(s.grabbedSlider);
  if (!IsBlockIndex(currentBlock) || s.grabbedSlider < 0 || index >= Current().images.size() ||
      index >= Current().imageQuads.size() || !Current().imageQuads[index] || !IsKnobOf(*this, index, s.sliderKind)) {
    s.sliderGrabbed = false;
    return;
  }
  QuadCmd& knob = Current().images[index];
  CQuad& knobQuad = *Current().imageQuads[index];

  const float scale = static_cast<float>(ClientWidth) / static_cast<float>(ScreenWidth);
  const TextureInfo* track = GetGame().device.GetTextureInfo(s.sliderTrackTexture);
  // Without a measured track, or one no wider than the knob, there is no
  // travel: the knob stays and no setting changes.
  const float travel = track && scale > 0.0f ? track->imageWidth - s.sliderKnobWidth / scale : 0.0f;
  if (!(travel > 0.0f) || !std::isfinite(travel)) {
    if (released) s.sliderGrabbed = false;
    return;
  }

  float c = (cursor.x - s.sliderGrabOffset) / scale;
  const float lo = s.sliderTrackCentre - travel * 0.5f;
  const float hi = s.sliderTrackCentre + travel * 0.5f;
  if (c < lo) c = lo;
  if (hi < c) c = hi;
  const float t = (c - lo) / travel;
  knob.x = c;
  knobQuad.position[0] = c;

  switch (s.sliderKind) {
    case kSliderVolume:
      s.grabbedVolume = static_cast<float>(t * std::pow(10.0, 0.5));
      s.grabbedKnobX = c;
      break;
    case kSliderTextDelay:
      textDelay = Backwards(TextDelayMax, t);
      s.textDelayKnobX = c;
      break;
    case kSliderAutoWait:
      autoWait = Backwards(AutoWaitMax, t);
      s.autoWaitKnobX = c;
      break;
    default: break;
  }

  if (!released) return;
  s.sliderGrabbed = false;
  if (s.sliderKind != kSliderVolume) return;
  // Every sound of the channel, whichever block it belongs to; the engine
  // ignores the ones it does not hold.
  for (const ScriptBlock& block : blocks) {
    for (const SoundCmd& sound : block.sounds) {
      if (sound.channel != s.volumeSliderChannel) continue;
      SetSoundVolume(sound.name, s.grabbedVolume);
      if (IsChannel(sound.channel)) {
        channelVolume[sound.channel] = s.grabbedVolume;
        s.volumeKnobX[sound.channel] = s.grabbedKnobX;
      }
    }
  }
}
