// The clickable objects of a block: which one is under the cursor, which
// skin each shows, and what a clicked one does once its press is 100 ms old.
#include <algorithm>

#include "Config.h"
#include "FrameInput.h"
#include "NumberRead.h"
#include "Title.h"
#include "XAudio2.h"
#include "shell.h"
#include "window.h"

namespace {

// -23 stores the opacity as this product; the selected-skin test compares
// with the same product so a button finds its own value again.
constexpr float kByteToUnit = 0.003921569f;

}  // namespace

void CTitle::UpdateButtonSkins(FloatPoint cursor) {
  if (optionsPanel.clickLatch || windowHidden || backlogOpen || messageWindowDrag || clickPending || exitAnimation)
    return;
  if (!IsBlockIndex(currentBlock)) return;
  buttonHovered = false;
  ScriptBlock& b = Current();
  const std::size_t count = std::min(b.images.size(), b.imageQuads.size());

  for (std::size_t i = 0; i < count; ++i) {
    if (b.imageQuads[i] && !b.images[i].normalSkin.empty()) ShowSkin(*b.imageQuads[i], b.images[i].normalSkin);
  }

  for (std::size_t i = 0; i < count; ++i) {
    if (!b.imageQuads[i]) continue;
    const QuadCmd& q = b.images[i];
    CQuad& quad = *b.imageQuads[i];
    const std::int32_t c = ReadInt32(q.command).value_or(-1);
    const std::int32_t a = ReadInt32(q.argument2).value_or(-1);
    const bool hasArg1 = !q.argument1.empty();
    if (((c == -5 && windowed) || (c == -6 && !windowed)) && hasArg1) ShowSkin(quad, q.argument1);
    if (sliderGrabbed && !q.pressedSkin.empty() &&
        ((c == -9 && (sliderKind & kSliderVolume) && a == volumeSliderChannel) ||
         (c == -10 && (sliderKind & kSliderTextDelay)) || (c == -11 && (sliderKind & kSliderAutoWait))))
      ShowSkin(quad, q.pressedSkin);
    if (c == -22 && !noFadeMode && hasArg1) ShowSkin(quad, q.argument1);
    if (((c == -12 && skipUnread) || (c == -13 && !skipUnread)) && hasArg1) ShowSkin(quad, q.argument1);
    if (c == -23 && hasArg1 && windowOpacity == static_cast<float>(a) * kByteToUnit) ShowSkin(quad, q.argument1);
  }

  const bool active = IsActive();
  for (std::size_t i = 0; i < count; ++i) {
    const QuadCmd& q = b.images[i];
    if (q.hoverSkin.empty() || !b.imageQuads[i] || !active) continue;
    CQuad& quad = *b.imageQuads[i];
    bool hit = false;
    if (q.conditionKind == kConditionBlockRead) {
      hit = BlockRead(q.conditionRef) && CursorInside(quad, cursor);
    } else if (q.conditionKind == kConditionHoverAnchor) {
      // An image cannot be its own anchor.
      const int anchor = FirstImageShowing(b, q.conditionRef);
      if (anchor >= 0 && static_cast<std::size_t>(anchor) != i) {
        const auto j = static_cast<std::size_t>(anchor);
        hit = ReadConditionMet(b, j) && CursorInside(*b.imageQuads[j], cursor) && CursorInside(quad, cursor);
      }
    } else {
      hit = CursorInside(quad, cursor);
    }
    if (hit) {
      hoveredButton = static_cast<std::int32_t>(i);
      buttonHovered = true;
      ShowSkin(quad, q.hoverSkin);
      break;
    }
  }
}

bool CTitle::RunButtonCommand(FloatPoint cursor) {
  if (!IsBlockIndex(currentBlock) || clickedButton < 0) return false;
  ScriptBlock& b = Current();
  const std::size_t index = static_cast<std::size_t>(clickedButton);
  if (index >= b.images.size()) return false;
  const QuadCmd button = b.images[index];  // the block may be rebuilt below
  const std::int32_t cmd = ResolveBlockRef(button.command);

  // The jump rule: with the button's transition the exit animation runs
  // first, otherwise the block is left at once. Either way the frame ends.
  auto jump = [this, &button, cursor] {
    buttonTransition = button.transition != 0;
    if (buttonTransition) {
      AdvanceStory(*this, cursor);
    } else {
      AdvanceToNextBlock(cursor);
    }
    return true;
  };
  // A target that names no block is never followed; -1 means no target.
  auto followable = [this](std::int32_t target) { return target == -1 || IsBlockIndex(target); };

  if (cmd >= 0 || cmd < -23) {
    if (!IsBlockIndex(cmd)) return false;
    pendingJump = cmd;
    return jump();
  }
  switch (cmd) {
    case -2:
      autoMode = !autoMode;
      return false;
    case -3:
      skipMode = !skipMode;
      return false;
    case -4:
      if (!followable(previousBlock)) return false;
      pendingJump = previousBlock;
      return jump();
    case -5:
    case -6: {
      const bool fullScreen = !GetGame().device.presentParams.Windowed;
      if ((cmd == -5) != fullScreen) return false;
      windowed = cmd == -5;
      ToggleDisplayMode(*this);
      return false;
    }
    case -7:
      PostMessageW(GetGame().hwnd, WM_CLOSE, 0, 0);
      return false;
    case -8:
      backlogOpen = !backlogOpen;
      skipMode = false;
      UpdateBacklog(cursor);
      return false;
    case -9:
    case -10:
    case -11: {
      std::int32_t channel = volumeSliderChannel;
      if (cmd == -9) {
        channel = ReadInt32(button.argument2).value_or(volumeSliderChannel);
        if (!IsChannel(channel)) return false;
      }
      if (index >= b.imageQuads.size() || !b.imageQuads[index]) return false;
      float c[8];
      b.imageQuads[index]->GetScreenCorners(c);
      sliderTrackCentre = button.originX;
      sliderKind = cmd == -9 ? kSliderVolume : cmd == -10 ? kSliderTextDelay : kSliderAutoWait;
      volumeSliderChannel = channel;
      sliderGrabbed = true;
      sliderGrabOffset = cursor.x - c[0];
      grabbedSlider = clickedButton;
      sliderTrackTexture = button.argument1;
      sliderKnobWidth = c[6] - c[0];
      return false;
    }
    case -12:
      skipUnread = true;
      return false;
    case -13:
      skipUnread = false;
      return false;
    case -14:
      SaveToSlot(button.argument1, FloatPoint{button.x, button.y});
      return false;
    case -15:
      if (!LoadFromSlot(button.argument1)) return false;
      return jump();
    case -16:
      pendingJump = StartBlock();
      ModesOff();
      return jump();
    case -17: {
      // A number or label read into the member; a text naming nothing
      // leaves it as it was.
      std::int32_t first = ReadInt32(button.argument1).value_or(pendingJump);
      FindBlockByLabel(first, button.argument1);
      std::int32_t last = ReadInt32(button.argument2).value_or(replayEndBlock);
      FindBlockByLabel(last, button.argument2);
      if (!followable(first) || !followable(last)) return false;
      replayReturnBlock = currentBlock;
      pendingJump = first;
      replayEndBlock = last;
      ModesOff();
      return jump();
    }
    case -18: {
      const std::wstring& name = button.argument1;
      UnloadSound(name);
      LoadSoundFile(name, name, true);
      StartSound(name);
      channelSound[0] = name;
      return false;
    }
    case -19:
      ShellExecuteW(GetGame().hwnd, nullptr, button.argument1.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      return false;
    case -21:
      windowHidden = true;
      return false;
    case -22:
      noFadeMode = !noFadeMode;
      return false;
    case -23:
      windowOpacity = ReadFloat(button.argument2).value_or(windowOpacity) * kByteToUnit;
      return false;
    default:  // -1, -20
      return false;
  }
}
