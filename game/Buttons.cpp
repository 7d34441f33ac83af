// The clickable objects of a block: which one is under the cursor, which
// skin each shows, and what a clicked one does once its press is 100 ms old.
#include <algorithm>

#include "ButtonCommand.h"
#include "Config.h"
#include "FrameInput.h"
#include "NumberRead.h"
#include "Title.h"
#include "SoundCommands.h"
#include "Shell.h"
#include "Window.h"

namespace {

// The opacity command stores the opacity as this product; the selected-skin test compares
// with the same product so a button finds its own value again.
constexpr float kByteToUnit = 0.003921569f;

}  // namespace

void CTitle::UpdateButtonSkins(FloatPoint cursor) {
  if (optionsPanel.clickLatch || !StoryTakesInput() || buttons.clickPending || exitAnim.exitAnimation) return;
  if (!IsBlockIndex(currentBlock)) return;
  buttons.buttonHovered = false;
  ScriptBlock& b = Current();
  const std::size_t count = std::min(b.images.size(), b.imageQuads.size());

  for (std::size_t i = 0; i < count; ++i) {
    if (b.imageQuads[i] && !b.images[i].normalSkin.empty()) ShowSkin(*b.imageQuads[i], b.images[i].normalSkin);
  }

  for (std::size_t i = 0; i < count; ++i) {
    if (!b.imageQuads[i]) continue;
    const QuadCmd& q = b.images[i];
    CQuad& quad = *b.imageQuads[i];
    const std::int32_t c = CurrentButton(i).command;
    const std::int32_t a = CurrentButton(i).argument2.value_or(-1);
    const bool hasArg1 = !q.argument1.empty();
    if (((c == kCommandWindowed && windowed) || (c == kCommandFullScreen && !windowed)) && hasArg1) ShowSkin(quad, q.argument1);
    const BlockSliders& held = blockSliders;
    if (held.sliderGrabbed && !q.pressedSkin.empty() &&
        ((c == kCommandVolumeSlider && (held.sliderKind & kSliderVolume) && a == held.volumeSliderChannel) ||
         (c == kCommandTextDelaySlider && (held.sliderKind & kSliderTextDelay)) ||
         (c == kCommandAutoWaitSlider && (held.sliderKind & kSliderAutoWait))))
      ShowSkin(quad, q.pressedSkin);
    if (c == kCommandToggleNoFade && !modes.noFadeMode && hasArg1) ShowSkin(quad, q.argument1);
    if (((c == kCommandSkipUnread && modes.skipUnread) || (c == kCommandSkipReadOnly && !modes.skipUnread)) && hasArg1)
      ShowSkin(quad, q.argument1);
    if (c == kCommandWindowOpacity && hasArg1 && messageWindow.windowOpacity == static_cast<float>(a) * kByteToUnit)
      ShowSkin(quad, q.argument1);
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
      buttons.hoveredButton = static_cast<std::int32_t>(i);
      buttons.buttonHovered = true;
      ShowSkin(quad, q.hoverSkin);
      break;
    }
  }
}

namespace {

// The jump rule: with the button's transition the exit animation runs
// first, otherwise the block is left at once. Either way the frame ends.
bool FollowJump(CTitle& t, const QuadCmd& button, FloatPoint cursor) {
  t.buttons.buttonTransition = button.transition != 0;
  if (t.buttons.buttonTransition) {
    AdvanceStory(t, cursor);
  } else {
    t.AdvanceToNextBlock(cursor);
  }
  return true;
}

// A target that names no block is never followed; -1 means no target.
bool Followable(const CTitle& t, std::int32_t target) { return target == -1 || t.IsBlockIndex(target); }

bool JumpToBlock(CTitle& t, const QuadCmd& button, std::int32_t block, FloatPoint cursor) {
  if (!t.IsBlockIndex(block)) return false;
  t.pendingJump = block;
  return FollowJump(t, button, cursor);
}

bool JumpBack(CTitle& t, const QuadCmd& button, FloatPoint cursor) {
  if (!Followable(t, t.previousBlock)) return false;
  t.pendingJump = t.previousBlock;
  return FollowJump(t, button, cursor);
}

// Windowed or full screen, only when the window is in the other mode.
void SwitchDisplayMode(CTitle& t, std::int32_t cmd) {
  const bool fullScreen = !GetGame().device.presentParams.Windowed;
  if ((cmd == kCommandWindowed) != fullScreen) return;
  t.windowed = cmd == kCommandWindowed;
  ToggleDisplayMode(t);
}

void ToggleBacklog(CTitle& t, FloatPoint cursor) {
  t.backlog.view.backlogOpen = !t.backlog.view.backlogOpen;
  t.modes.skipMode = false;
  t.UpdateBacklog(cursor);
}

// Takes hold of a block-placed slider; the drag itself follows the cursor
// every frame.
void GrabSettingSlider(CTitle& t, const QuadCmd& button, std::int32_t cmd, FloatPoint cursor) {
  BlockSliders& s = t.blockSliders;
  // A volume knob of any channel moves; only channels 0..2 keep what it
  // set (the release says which).
  std::int32_t channel = s.volumeSliderChannel;
  const std::size_t index = static_cast<std::size_t>(t.buttons.clickedButton);
  if (cmd == kCommandVolumeSlider) channel = t.CurrentButton(index).argument2.value_or(s.volumeSliderChannel);
  ScriptBlock& b = t.Current();
  if (index >= b.imageQuads.size() || !b.imageQuads[index]) return;
  float c[8];
  b.imageQuads[index]->GetScreenCorners(c);
  s.sliderTrackCentre = button.originX;
  s.sliderKind = cmd == kCommandVolumeSlider ? kSliderVolume
                 : cmd == kCommandTextDelaySlider ? kSliderTextDelay
                                                  : kSliderAutoWait;
  s.volumeSliderChannel = channel;
  s.sliderGrabbed = true;
  s.sliderGrabOffset = cursor.x - c[0];
  s.grabbedSlider = t.buttons.clickedButton;
  s.sliderTrackTexture = button.argument1;
  s.sliderKnobWidth = c[6] - c[0];
}

bool LoadAndJump(CTitle& t, const QuadCmd& button, FloatPoint cursor) {
  if (!t.LoadFromSlot(button.argument1)) return false;
  return FollowJump(t, button, cursor);
}

bool JumpToStart(CTitle& t, const QuadCmd& button, FloatPoint cursor) {
  t.pendingJump = t.StartBlock();
  t.ModesOff();
  return FollowJump(t, button, cursor);
}

// Plays a range of blocks, then returns to the block holding the button. A
// number or label is read into the member; a text naming nothing leaves it
// as it was.
bool StartReplayRange(CTitle& t, const QuadCmd& button, FloatPoint cursor) {
  std::int32_t first = ReadInt32(button.argument1).value_or(t.pendingJump);
  t.FindBlockByLabel(first, button.argument1);
  std::int32_t last = ReadInt32(button.argument2).value_or(t.replayEndBlock);
  t.FindBlockByLabel(last, button.argument2);
  if (!Followable(t, first) || !Followable(t, last)) return false;
  t.replayReturnBlock = t.currentBlock;
  t.pendingJump = first;
  t.replayEndBlock = last;
  t.ModesOff();
  return FollowJump(t, button, cursor);
}

// The music on channel 0 is replaced without stopping what played there.
void PlayMusic(CTitle& t, const std::wstring& name) {
  UnloadSound(name);
  LoadSoundFile(name, name, true);
  StartSound(name);
  t.channelSound[0] = name;
}

void OpenDocument(const std::wstring& target) {
  ShellExecuteW(GetGame().hwnd, nullptr, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Runs one action code; true when it ended the frame with a jump.
bool RunAction(CTitle& t, const QuadCmd& button, std::int32_t cmd, FloatPoint cursor) {
  switch (cmd) {
    case kCommandToggleAuto: t.modes.autoMode = !t.modes.autoMode; return false;
    case kCommandToggleSkip: t.modes.skipMode = !t.modes.skipMode; return false;
    case kCommandBack: return JumpBack(t, button, cursor);
    case kCommandWindowed:
    case kCommandFullScreen: SwitchDisplayMode(t, cmd); return false;
    case kCommandQuit: PostMessageW(GetGame().hwnd, WM_CLOSE, 0, 0); return false;
    case kCommandToggleBacklog: ToggleBacklog(t, cursor); return false;
    case kCommandVolumeSlider:
    case kCommandTextDelaySlider:
    case kCommandAutoWaitSlider: GrabSettingSlider(t, button, cmd, cursor); return false;
    case kCommandSkipUnread: t.modes.skipUnread = true; return false;
    case kCommandSkipReadOnly: t.modes.skipUnread = false; return false;
    case kCommandSave: t.SaveToSlot(button.argument1, FloatPoint{button.x, button.y}); return false;
    case kCommandLoad: return LoadAndJump(t, button, cursor);
    case kCommandToStart: return JumpToStart(t, button, cursor);
    case kCommandReplayRange: return StartReplayRange(t, button, cursor);
    case kCommandPlayMusic: PlayMusic(t, button.argument1); return false;
    case kCommandOpenDocument: OpenDocument(button.argument1); return false;
    case kCommandHideWindow: t.messageWindow.windowHidden = true; return false;
    case kCommandToggleNoFade: t.modes.noFadeMode = !t.modes.noFadeMode; return false;
    case kCommandWindowOpacity:
      t.messageWindow.windowOpacity =
          ReadFloat(button.argument2).value_or(t.messageWindow.windowOpacity) * kByteToUnit;
      return false;
    default: return false;  // kCommandNone, kCommandUnused
  }
}

}  // namespace

bool CTitle::RunButtonCommand(FloatPoint cursor) {
  if (!IsBlockIndex(currentBlock) || buttons.clickedButton < 0) return false;
  const std::size_t index = static_cast<std::size_t>(buttons.clickedButton);
  if (index >= Current().images.size()) return false;
  const QuadCmd button = Current().images[index];  // the block may be rebuilt below
  const std::int32_t cmd = CurrentButton(index).target;
  if (!IsActionCommand(cmd)) return JumpToBlock(*this, button, cmd, cursor);
  return RunAction(*this, button, cmd, cursor);
}
