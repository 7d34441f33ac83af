// One frame of the game scene: the hotkeys, the quit dialog, the message
// window (hiding, zooming, moving), the F keys, every way of advancing the
// story, the press of a block's buttons and the skip and auto modes.
//
// Keys are shared by everything polled in a frame: a press edge taken by one
// step is gone for the steps after it, so the order of the tests below is
// the order in which a press is offered to them.
#include <algorithm>
#include <exception>
#include <new>

#include "Config.h"
#include "ErrorLog.h"
#include "FrameInput.h"
#include "NumberRead.h"
#include "Title.h"
#include "XAudio2.h"
#include "timer.h"
#include "window.h"

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kZoomStep = 0.25f;
constexpr float kZoomMax = 8.0f;
constexpr float kZoomMin = 1.0f;
constexpr float kWindowStep = 16.0f;
constexpr DWORD kClickDelayMs = 100;

bool HasMessages(const CTitle& t) { return !t.Current().messages.empty(); }

// The quads the zoom view magnifies: those before the message-window image,
// all of them when the block shows none.
std::size_t QuadsBelowWindow(const CTitle& t) {
  const int w = t.WindowImageIndex();
  return w < 0 ? t.Current().imageQuads.size() : static_cast<std::size_t>(w);
}

void ResetZoomMatrices(CTitle& t) {
  auto& quads = t.Current().imageQuads;
  const std::size_t end = QuadsBelowWindow(t);
  for (std::size_t i = 0; i < end; ++i) {
    if (quads[i]) quads[i]->SetMatrix(kIdentity);
  }
}

void ApplyZoomMatrices(CTitle& t, FloatPoint cursor, FloatPoint scale) {
  const float px = std::clamp(cursor.x / scale.x, 0.0f, static_cast<float>(ScreenWidth));
  const float py = std::clamp(cursor.y / scale.y, 0.0f, static_cast<float>(ScreenHeight));
  float m[16];
  ZoomAboutPoint(t.zoom, px, py, m);
  auto& quads = t.Current().imageQuads;
  const std::size_t end = QuadsBelowWindow(t);
  for (std::size_t i = 0; i < end; ++i) {
    if (!quads[i]) continue;
    quads[i]->SetMatrix(kIdentity);
    quads[i]->Update();
    quads[i]->SetMatrix(m);
  }
}

// Puts the message-window image at its script position + the committed
// offset + `shift`, kept inside the screen, and makes that the live offset.
// A block without a window image has nothing to move: false.
bool PlaceWindowImage(CTitle& t, FloatPoint shift, FloatPoint scale) {
  const int index = t.WindowImageIndex();
  if (index < 0) return false;
  const ScriptBlock& b = t.Current();
  const std::size_t i = static_cast<std::size_t>(index);
  if (i >= b.images.size() || !b.imageQuads[i]) return true;
  const QuadCmd& cmd = b.images[i];
  float c[8];
  b.imageQuads[i]->GetScreenCorners(c);
  const float w = (c[2] - c[0]) / scale.x;
  const float h = (c[5] - c[1]) / scale.y;
  float x = cmd.x + t.windowOffset.x + shift.x;
  float y = cmd.y + t.windowOffset.y + shift.y;
  x = std::max(x, 0.0f);
  x = std::min(x, static_cast<float>(ScreenWidth) - w);
  y = std::max(y, 0.0f);
  y = std::min(y, static_cast<float>(ScreenHeight) - h);
  t.windowOffsetLive = FloatPoint{x - cmd.x, y - cmd.y};
  return true;
}

// Alt+Backspace: every cached block texture goes, then the current block's
// pictures and text are made again.
void RebuildTextures(CTitle& t) {
  t.ReleaseBlockTextures();
  CGame& game = GetGame();
  const ScriptBlock& b = t.Current();
  CTitle::ForEachRecordTexture(b, [&game](const std::wstring& name) {
    if (name.empty() || game.device.GetTexture(name)) return;
    game.LoadTexture(name, name);
  });
  const LONG height = -static_cast<LONG>(FontHeight);
  // A line that opens with the quote has no speaker to render.
  CTitle::ForEachTextTexture(b, [&game, height](const std::wstring& key) {
    if (!key.empty()) game.CreateTextTexture(key, key, height, 0xFFFFFFFFu, 0xFFFFFFFFu, 0);
  });
}

// Auto mode waits for the voice and the text, then for the auto
// wait; skip mode moves on one block whenever nothing else did.
void AutoAndSkip(CTitle& t, FloatPoint cursor) {
  if (t.clickPending) return;
  if (!CTitle::IsActive() || !t.autoMode) {
    t.SkipStep(cursor);
    return;
  }
  if (VoiceStillPlays(t.channelSound[2], IsSoundStopped, IsAudioUp)) {
    t.SkipStep(cursor);
    return;
  }
  if (!CTitle::TextFinished(t.Current())) {
    if (!t.autoTimerArmed) {
      t.SkipStep(cursor);
      return;
    }
  } else if (!t.autoTimerArmed) {
    t.autoTimerStart = timeGetTime();
    t.autoTimerArmed = true;
  }
  if (timeGetTime() - t.autoTimerStart >= t.autoWait + 100) {
    AdvanceStory(t, cursor);
  } else {
    t.SkipStep(cursor);
  }
}

void RunFrame(CTitle& t) {
  // The cursor and the scale from virtual to client pixels.
  const FloatPoint cursor = CTitle::ReadCursor();
  FloatPoint scale = CTitle::ClientScale();
  auto key = [&t](int index) -> CKey& { return t.keys[static_cast<std::size_t>(index)]; };
  auto repeated = [&key](int index) { return key(index).IsRepeated(timeGetTime()); };
  auto edge = [&key](int index) { return key(index).IsTriggered(); };
  if (t.keys.size() < kKeyCount || !t.IsBlockIndex(t.currentBlock)) return;

  // Hotkeys.
  if (CTitle::IsActive()) {
    if (repeated(kKeyEnter) && repeated(kKeyAlt)) FullscreenRequest = true;
    if (repeated(kKeyF1 + 3) && repeated(kKeyAlt)) {
      DestroyWindow(GetGame().hwnd);
      return;
    }
    if (repeated(kKeyBackspace) && repeated(kKeyAlt)) TextureRebuildRequest = true;
    if (edge(kKeyEsc)) {
      QuitConfirmShown = !QuitConfirmShown;
      t.ResetQuitDialog();
    }
  }

  // Full screen.
  if (FullscreenRequest) {
    FullscreenRequest = false;
    ToggleDisplayMode(t);
    scale = CTitle::ClientScale();
  }

  // Texture rebuild.
  if (TextureRebuildRequest) {
    CTitle::ShowSystemCursor(IDC_WAIT);
    TextureRebuildRequest = false;
    RebuildTextures(t);
    CTitle::ShowSystemCursor(IDC_ARROW);
  }

  // The options panel always; the quit dialog takes the rest of the frame.
  t.UpdateOptionsPanel(cursor);
  if (QuitConfirmShown) {
    t.RefreshLayout();
    t.RunQuitDialog(cursor);
    MouseWheelDelta = 0;
    return;
  }

  t.UpdateTweens();

  // Message-window controls: hiding, the backlog, moving and dragging.
  if (HasMessages(t) && !t.exitAnimation) {
    if (!t.backlogOpen && !t.messageWindowDrag && !t.windowHidden && CTitle::IsActive()) {
      if (edge(kKeySpace) || edge(kKeyRight)) {
        t.windowHidden = true;
        t.skipMode = false;
      }
    }
    if (!t.windowHidden && !t.backlogOpen && !t.messageWindowDrag && CTitle::IsActive()) {
      if (MouseWheelDelta > 0 || edge(kKeyPageUp)) {
        MouseWheelDelta = 0;
        t.backlogOpen = true;
        t.skipMode = false;
      }
    }
    if (!t.backlogOpen && !t.windowHidden) {
      if (CTitle::IsActive() && !t.messageWindowDrag) {
        FloatPoint step{};
        if (repeated(kKeyUp)) {
          step.y = -kWindowStep;
        } else if (repeated(kKeyDown)) {
          step.y = kWindowStep;
        } else if (repeated(kKeyArrowLeft)) {
          step.x = -kWindowStep;
        } else if (repeated(kKeyArrowRight)) {
          step.x = kWindowStep;
        }
        if (PlaceWindowImage(t, step, scale)) t.windowOffset = t.windowOffsetLive;
      }
      if (CTitle::IsActive() && !t.messageWindowDrag) {
        const ScriptBlock& b = t.Current();
        const std::wstring& window = GetMessageWindowImage();
        bool over = false;
        for (const auto& q : b.imageQuads) {
          if (!q || q->textureName != window || !CursorInside(*q, cursor)) continue;
          over = true;
          t.optionsPanel.middleButtonGuard = timeGetTime();
          if (edge(kKeyMiddle)) {
            t.messageWindowDrag = true;
            t.dragAnchor = cursor;
            break;
          }
        }
        if (!over) t.optionsPanel.middleButtonGuard = 0;
      }
      if (t.messageWindowDrag) {
        if (edge(kKeyMiddle)) {
          CTitle::ShowSystemCursor(IDC_ARROW);
          t.messageWindowDrag = false;
          t.windowOffset = t.windowOffsetLive;
        }
      }
    }
  }

  // The hidden-window view.
  if (t.windowHidden) {
    if (CTitle::IsActive()) {
      if (MouseWheelDelta > 0 || repeated(kKeyUp)) {
        if (t.zoom < kZoomMax) t.zoom = std::min(t.zoom + kZoomStep, kZoomMax);
      }
      if (MouseWheelDelta < 0 || repeated(kKeyDown)) {
        if (t.zoom > kZoomMin) t.zoom = std::max(t.zoom - kZoomStep, kZoomMin);
      }
    }
    if (edge(kKeyRight) || edge(kKeySpace)) {
      if (CTitle::IsActive()) {
        t.zoom = kZoomMin;
        t.windowHidden = false;
      }
      ResetZoomMatrices(t);
    }
    MouseWheelDelta = 0;
  }

  // Dragging the message window.
  if (t.messageWindowDrag) {
    CTitle::ShowSystemCursor(IDC_SIZEALL);
    MouseWheelDelta = 0;
    PlaceWindowImage(t, FloatPoint{cursor.x - t.dragAnchor.x, cursor.y - t.dragAnchor.y}, scale);
  }

  // F keys.
  if (HasMessages(t) && CTitle::IsActive()) {
    if (edge(kKeyF1 + 2) && !t.channelSound[1].empty()) StartSound(t.channelSound[1]);
    if (edge(kKeyF1 + 3) && !t.channelSound[2].empty()) StartSound(t.channelSound[2]);
    if (edge(kKeyF1)) t.autoMode = !t.autoMode;
    if (edge(kKeyF1 + 1)) t.skipMode = !t.skipMode;
  }

  if (t.sliderGrabbed) t.DragSettingSlider(cursor);
  if (t.backlogOpen) t.UpdateBacklog(cursor);
  if (t.windowHidden) ApplyZoomMatrices(t, cursor, scale);
  t.UpdateButtonSkins(cursor);
  if (CTitle::IsActive()) t.RefreshLayout();

  // Advancing.
  const std::int32_t next = ReadInt32(t.Current().next).value_or(-1);
  if (t.backlogOpen || t.windowHidden || t.messageWindowDrag) return;
  if (CTitle::IsActive()) {
    if (repeated(kKeyCtrl)) {
      t.AdvanceToNextBlock(cursor);
      return;
    }
    if (repeated(kKeyPageDown) || MouseWheelDelta < 0) {
      MouseWheelDelta = 0;
      AdvanceStory(t, cursor);
      return;
    }
    if (next == kBlockLeaveBySelf || t.exitAnimation) {
      MouseWheelDelta = 0;
      if (!t.SkipStep(cursor)) AdvanceStory(t, cursor);
      return;
    }
    const ScriptBlock& b = t.Current();
    if (b.rightClickBack && b.messages.empty() && edge(kKeyRight)) {
      MouseWheelDelta = 0;
      t.pendingJump = b.backTarget.empty() ? t.previousBlock : t.ResolveBlockRef(b.backTarget);
      AdvanceStory(t, cursor);
      return;
    }
    // One press is offered to skip mode, then auto mode, then the story.
    if (!t.buttonHovered && t.skipMode && edge(kKeyLeft)) t.skipMode = false;
    if (!t.buttonHovered && t.autoMode && edge(kKeyLeft)) t.autoMode = false;
    if (!t.buttonHovered && !t.optionsPanel.clickLatch && edge(kKeyLeft)) {
      AdvanceStory(t, cursor);
      return;
    }
    if (t.buttonHovered && !t.optionsPanel.clickLatch && !t.clickPending && edge(kKeyLeft)) {
      t.clickPending = true;
      t.buttonPressTime = timeGetTime();
      t.clickedButton = t.hoveredButton;
      const std::size_t i = static_cast<std::size_t>(t.clickedButton);
      ScriptBlock& cur = t.Current();
      if (t.clickedButton >= 0 && i < cur.images.size() && i < cur.imageQuads.size() && cur.imageQuads[i] &&
          !cur.images[i].pressedSkin.empty()) {
        cur.imageQuads[i]->SetTexture(cur.images[i].pressedSkin);
        cur.imageQuads[i]->Update();
      }
    }
  }

  // The pending click runs 100 ms after the press.
  if (t.clickPending && timeGetTime() - t.buttonPressTime >= kClickDelayMs) {
    t.clickPending = false;
    if (!t.exitAnimation && t.RunButtonCommand(cursor)) return;
  }

  AutoAndSkip(t, cursor);
}

}  // namespace

bool RunExitAnimationStep(const std::function<bool()>& handleAdvance) {
  try {
    return handleAdvance();
  } catch (const std::bad_alloc& e) {
    WriteErrA(e.what());
    return false;
  }
}

void AdvanceStory(CTitle& t, FloatPoint cursor) {
  if (ReadInt32(t.Current().next).value_or(-1) == kBlockStay && t.pendingJump == -1 && !t.optionsPanel.listPlay)
    return;
  if (!RunExitAnimationStep([&t] { return t.HandleAdvance(); })) t.AdvanceToNextBlock(cursor);
}

bool VoiceStillPlays(const std::wstring& voice, const std::function<bool(const std::wstring&)>& isSoundStopped,
                     const std::function<bool()>& isAudioUp) {
  if (voice.empty() || isSoundStopped(voice)) return false;
  return isAudioUp();
}

void ToggleDisplayMode(CTitle& t) {
  CTitle::ShowSystemCursor(IDC_WAIT);
  CGame& game = GetGame();
  game.ToggleFullscreen();
  t.windowed = game.device.presentParams.Windowed != FALSE;
  ClientWidth = static_cast<int>(game.device.presentParams.BackBufferWidth);
  ClientHeight = static_cast<int>(game.device.presentParams.BackBufferHeight);
  t.UpdateViewedBacklogPage();
  t.RefreshLayout();
  CTitle::ShowSystemCursor(IDC_ARROW);
}

void ZoomAboutPoint(float zoom, float px, float py, float out[16]) {
  const float m[16] = {zoom, 0, 0, 0, 0, zoom, 0, 0, 0, 0, 1, 0, px - px * zoom, py - py * zoom, 0, 1};
  std::copy(m, m + 16, out);
}

void CTitle::Update() {
  try {
    RunFrame(*this);
  } catch (const std::exception& e) {
    // A frame that cannot finish is given up; the next frame starts afresh.
    WriteErrA(e.what());
  }
}
