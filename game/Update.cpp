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
#include <regex>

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

void ApplyZoomMatrices(CTitle& t, FloatPoint cursor, float sx, float sy) {
  const float px = std::clamp(cursor.x / sx, 0.0f, static_cast<float>(ScreenWidth));
  const float py = std::clamp(cursor.y / sy, 0.0f, static_cast<float>(ScreenHeight));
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
// A block without a window image has nothing to move.
void PlaceWindowImage(CTitle& t, FloatPoint shift, float sx, float sy) {
  const int index = t.WindowImageIndex();
  if (index < 0) return;
  const ScriptBlock& b = t.Current();
  const std::size_t i = static_cast<std::size_t>(index);
  if (i >= b.images.size() || !b.imageQuads[i]) return;
  const QuadCmd& cmd = b.images[i];
  float c[8];
  b.imageQuads[i]->GetScreenCorners(c);
  const float w = (c[2] - c[0]) / sx;
  const float h = (c[5] - c[1]) / sy;
  float x = cmd.x + t.windowOffset.x + shift.x;
  float y = cmd.y + t.windowOffset.y + shift.y;
  x = std::max(x, 0.0f);
  x = std::min(x, static_cast<float>(ScreenWidth) - w);
  y = std::max(y, 0.0f);
  y = std::min(y, static_cast<float>(ScreenHeight) - h);
  t.windowOffsetLive = FloatPoint{x - cmd.x, y - cmd.y};
}

// Alt+Backspace: every cached block texture goes, then the current block's
// pictures and text are made again.
void RebuildTextures(CTitle& t) {
  t.ReleaseBlockTextures();
  CGame& game = GetGame();
  const ScriptBlock& b = t.Current();
  auto load = [&game](const std::wstring& name) {
    if (name.empty() || game.device.GetTexture(name)) return;
    game.LoadTexture(name, name);
  };
  for (const QuadCmd& q : b.images) {
    load(q.normalSkin);
    load(q.hoverSkin);
    load(q.pressedSkin);
    load(q.argument1);
  }
  for (const PosImage& p : b.posImages) load(p.texture);

  const LONG height = -static_cast<LONG>(FontHeight);
  auto render = [&game, height](const std::wstring& key) {
    game.CreateTextTexture(key, key, height, 0xFFFFFFFFu, 0xFFFFFFFFu, 0);
  };
  static const std::wregex kQuoted(L"(.*)(「.*)");
  static const std::wregex kBracketed(L"(.*)(（.*)");
  std::wstring glyphs;
  for (const MsgLine& line : b.messages) {
    std::wsmatch m;
    if (std::regex_search(line.text, m, kQuoted) || std::regex_search(line.text, m, kBracketed)) {
      // A line that opens with the quote has no speaker to render.
      if (m[1].length() > 0) render(m[1].str());
      glyphs += m[2].str();
    } else {
      glyphs += line.text;
    }
  }
  for (wchar_t ch : glyphs) render(std::wstring(1, ch));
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
  float sx = static_cast<float>(ClientWidth) / static_cast<float>(ScreenWidth);
  float sy = static_cast<float>(ClientHeight) / static_cast<float>(ScreenHeight);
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
      t.quitGlideStarted = false;
      t.quitGlideDone = false;
    }
  }

  // Full screen.
  if (FullscreenRequest) {
    FullscreenRequest = false;
    ToggleDisplayMode(t);
    sx = static_cast<float>(ClientWidth) / static_cast<float>(ScreenWidth);
    sy = static_cast<float>(ClientHeight) / static_cast<float>(ScreenHeight);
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
        if (t.WindowImageIndex() >= 0) {
          PlaceWindowImage(t, step, sx, sy);
          t.windowOffset = t.windowOffsetLive;
        }
      }
      if (CTitle::IsActive() && !t.messageWindowDrag) {
        const ScriptBlock& b = t.Current();
        const std::wstring& window = GetMessageWindowImage();
        bool over = false;
        for (const auto& q : b.imageQuads) {
          if (!q || q->textureName != window) continue;
          float c[8];
          q->GetScreenCorners(c);
          if (!HitTestQuad(c, cursor.x, cursor.y)) continue;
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
    PlaceWindowImage(t, FloatPoint{cursor.x - t.dragAnchor.x, cursor.y - t.dragAnchor.y}, sx, sy);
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
  if (t.windowHidden) ApplyZoomMatrices(t, cursor, sx, sy);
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
