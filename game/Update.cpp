// One frame of the game scene: the hotkeys, the quit dialog, the message
// window (hiding, zooming, moving), the F keys, every way of advancing the
// story, the press of a block's buttons and the skip and auto modes.
//
// Keys are shared by everything polled in a frame: a press edge taken by one
// step is gone for the steps after it, so the order of the tests below is
// the order in which a press is offered to them.
#include <algorithm>
#include <exception>

#include "Config.h"
#include "ErrorLog.h"
#include "FrameInput.h"
#include "PressDelay.h"
#include "Title.h"
#include "SoundCommands.h"
#include "Timer.h"
#include "Window.h"

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kWindowStep = 16.0f;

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
  ZoomAboutPoint(t.messageWindow.zoom, px, py, m);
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
  MessageWindow& window = t.messageWindow;
  float c[8];
  b.imageQuads[i]->GetScreenCorners(c);
  const float w = (c[2] - c[0]) / scale.x;
  const float h = (c[5] - c[1]) / scale.y;
  float x = cmd.x + window.windowOffset.x + shift.x;
  float y = cmd.y + window.windowOffset.y + shift.y;
  x = std::max(x, 0.0f);
  x = std::min(x, static_cast<float>(ScreenWidth) - w);
  y = std::max(y, 0.0f);
  y = std::min(y, static_cast<float>(ScreenHeight) - h);
  window.windowOffsetLive = FloatPoint{x - cmd.x, y - cmd.y};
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
  if (t.buttons.clickPending) return;
  if (!CTitle::IsActive() || !t.modes.autoMode) {
    t.SkipStep(cursor);
    return;
  }
  if (VoiceStillPlays(t.channelSound[2], IsSoundStopped, IsAudioUp)) {
    t.SkipStep(cursor);
    return;
  }
  if (!CTitle::TextFinished(t.Current())) {
    if (!t.modes.autoTimerArmed) {
      t.SkipStep(cursor);
      return;
    }
  } else if (!t.modes.autoTimerArmed) {
    t.modes.autoTimerStart = timeGetTime();
    t.modes.autoTimerArmed = true;
  }
  if (timeGetTime() - t.modes.autoTimerStart >= t.autoWait + 100) {
    AdvanceStory(t, cursor);
  } else {
    t.SkipStep(cursor);
  }
}

CKey& Key(CTitle& t, int index) { return t.keys[static_cast<std::size_t>(index)]; }
bool Repeated(CTitle& t, int index) { return Key(t, index).IsRepeated(timeGetTime()); }
bool Edge(CTitle& t, int index) { return Key(t, index).IsTriggered(); }

// Alt+Enter, Alt+F4, Alt+Backspace and Esc. False when the window is gone.
bool Hotkeys(CTitle& t) {
  if (!CTitle::IsActive()) return true;
  if (Repeated(t, kKeyEnter) && Repeated(t, kKeyAlt)) FullscreenRequest = true;
  if (Repeated(t, kKeyF4) && Repeated(t, kKeyAlt)) {
    DestroyWindow(GetGame().hwnd);
    return false;
  }
  if (Repeated(t, kKeyBackspace) && Repeated(t, kKeyAlt)) TextureRebuildRequest = true;
  if (Edge(t, kKeyEsc)) {
    QuitDialog::SetShown(!QuitDialog::Shown());
    t.quit.Reset();
  }
  return true;
}

// The full-screen switch and the texture rebuild asked for by hotkeys or by
// the window procedure.
void DisplayRequests(CTitle& t, FloatPoint& scale) {
  if (FullscreenRequest) {
    FullscreenRequest = false;
    ToggleDisplayMode(t);
    scale = CTitle::ClientScale();
  }
  if (TextureRebuildRequest) {
    CTitle::ShowSystemCursor(IDC_WAIT);
    TextureRebuildRequest = false;
    RebuildTextures(t);
    CTitle::ShowSystemCursor(IDC_ARROW);
  }
}

// The options panel always; true when the quit dialog takes the rest of the
// frame.
bool PanelAndQuitDialog(CTitle& t, FloatPoint cursor) {
  t.UpdateOptionsPanel(cursor);
  if (!QuitDialog::Shown()) return false;
  t.RefreshLayout();
  t.RunQuitDialog(cursor);
  MouseWheelDelta = 0;
  return true;
}

// The middle button over the message window starts its drag; a second press
// ends it.
void MiddleButtonDrag(CTitle& t, FloatPoint cursor) {
  MessageWindow& w = t.messageWindow;
  if (CTitle::IsActive() && !w.messageWindowDrag) {
    const ScriptBlock& b = t.Current();
    const std::wstring& window = GetMessageWindowImage();
    bool over = false;
    for (const auto& q : b.imageQuads) {
      if (!q || q->textureName != window || !CursorInside(*q, cursor)) continue;
      over = true;
      t.optionsPanel.middleButtonGuard = timeGetTime();
      if (Edge(t, kKeyMiddle)) {
        w.BeginDrag(cursor);
        break;
      }
    }
    if (!over) t.optionsPanel.middleButtonGuard = 0;
  }
  if (w.messageWindowDrag && Edge(t, kKeyMiddle)) {
    CTitle::ShowSystemCursor(IDC_ARROW);
    w.EndDrag();
  }
}

void ArrowKeyMove(CTitle& t, FloatPoint scale) {
  MessageWindow& w = t.messageWindow;
  if (!CTitle::IsActive() || w.messageWindowDrag) return;
  FloatPoint step{};
  if (Repeated(t, kKeyUp)) {
    step.y = -kWindowStep;
  } else if (Repeated(t, kKeyDown)) {
    step.y = kWindowStep;
  } else if (Repeated(t, kKeyArrowLeft)) {
    step.x = -kWindowStep;
  } else if (Repeated(t, kKeyArrowRight)) {
    step.x = kWindowStep;
  }
  if (PlaceWindowImage(t, step, scale)) w.CommitOffset();
}

// Hiding the message window, opening the backlog, moving and dragging the
// window, while the block has text and no exit animation runs.
void MessageWindowControls(CTitle& t, FloatPoint cursor, FloatPoint scale) {
  if (!HasMessages(t) || t.exitAnim.exitAnimation) return;
  MessageWindow& w = t.messageWindow;
  if (t.StoryTakesInput() && CTitle::IsActive()) {
    if (Edge(t, kKeySpace) || Edge(t, kKeyRight)) {
      w.windowHidden = true;
      t.modes.skipMode = false;
    }
  }
  // Asked again rather than folded into the test above: a press that has
  // just hidden the window covers the story, and the same frame's wheel or
  // Page Up must not open the backlog behind it (the wheel zooms instead).
  if (t.StoryTakesInput() && CTitle::IsActive()) {
    if (MouseWheelDelta > 0 || Edge(t, kKeyPageUp)) {
      MouseWheelDelta = 0;
      t.backlog.view.backlogOpen = true;
      t.modes.skipMode = false;
    }
  }
  if (t.StoryCovered()) return;
  ArrowKeyMove(t, scale);
  MiddleButtonDrag(t, cursor);
}

// With the window hidden the wheel and Up/Down zoom; Space or the right
// button brings the window back.
void HiddenWindowView(CTitle& t) {
  MessageWindow& w = t.messageWindow;
  if (!w.windowHidden) return;
  if (CTitle::IsActive()) {
    if (MouseWheelDelta > 0 || Repeated(t, kKeyUp)) w.ZoomIn();
    if (MouseWheelDelta < 0 || Repeated(t, kKeyDown)) w.ZoomOut();
  }
  if (Edge(t, kKeyRight) || Edge(t, kKeySpace)) {
    if (CTitle::IsActive()) w.Show();
    ResetZoomMatrices(t);
  }
  MouseWheelDelta = 0;
}

void DragMessageWindow(CTitle& t, FloatPoint cursor, FloatPoint scale) {
  const MessageWindow& w = t.messageWindow;
  if (!w.messageWindowDrag) return;
  CTitle::ShowSystemCursor(IDC_SIZEALL);
  MouseWheelDelta = 0;
  PlaceWindowImage(t, FloatPoint{cursor.x - w.dragAnchor.x, cursor.y - w.dragAnchor.y}, scale);
}

// F1 auto mode, F2 skip mode, F3 and F4 replay the effect and the voice.
void FunctionKeys(CTitle& t) {
  if (!HasMessages(t) || !CTitle::IsActive()) return;
  if (Edge(t, kKeyF3) && !t.channelSound[1].empty()) StartSound(t.channelSound[1]);
  if (Edge(t, kKeyF4) && !t.channelSound[2].empty()) StartSound(t.channelSound[2]);
  if (Edge(t, kKeyF1)) t.modes.autoMode = !t.modes.autoMode;
  if (Edge(t, kKeyF2)) t.modes.skipMode = !t.modes.skipMode;
}

// What follows the cursor: a grabbed slider, the backlog view, the zoom,
// the button skins and the layout.
void FollowCursor(CTitle& t, FloatPoint cursor, FloatPoint scale) {
  if (t.blockSliders.sliderGrabbed) t.DragSettingSlider(cursor);
  if (t.backlog.view.backlogOpen) t.UpdateBacklog(cursor);
  if (t.messageWindow.windowHidden) ApplyZoomMatrices(t, cursor, scale);
  t.UpdateButtonSkins(cursor);
  if (CTitle::IsActive()) t.RefreshLayout();
}

// A press on a hovered button shows its pressed skin; its command runs
// 100 ms later.
void PressButton(CTitle& t) {
  BlockButtons& buttons = t.buttons;
  buttons.clickPending = true;
  buttons.buttonPressTime = timeGetTime();
  buttons.clickedButton = buttons.hoveredButton;
  const std::size_t i = static_cast<std::size_t>(buttons.clickedButton);
  ScriptBlock& cur = t.Current();
  if (buttons.clickedButton >= 0 && i < cur.images.size() && i < cur.imageQuads.size() && cur.imageQuads[i] &&
      !cur.images[i].pressedSkin.empty()) {
    cur.imageQuads[i]->SetTexture(cur.images[i].pressedSkin);
    cur.imageQuads[i]->Update();
  }
}

// Every way of advancing the story; true when the frame ends here.
bool Advance(CTitle& t, FloatPoint cursor) {
  if (!t.StoryTakesInput()) return true;
  if (!CTitle::IsActive()) return false;
  if (Repeated(t, kKeyCtrl)) {
    t.AdvanceToNextBlock(cursor);
    return true;
  }
  if (Repeated(t, kKeyPageDown) || MouseWheelDelta < 0) {
    MouseWheelDelta = 0;
    AdvanceStory(t, cursor);
    return true;
  }
  if (t.CurrentNext().number == kBlockLeaveBySelf || t.exitAnim.exitAnimation) {
    MouseWheelDelta = 0;
    if (!t.SkipStep(cursor)) AdvanceStory(t, cursor);
    return true;
  }
  const ScriptBlock& b = t.Current();
  if (b.rightClickBack && b.messages.empty() && Edge(t, kKeyRight)) {
    MouseWheelDelta = 0;
    t.pendingJump = b.backTarget.empty() ? t.previousBlock : t.ResolveBlockRef(b.backTarget);
    AdvanceStory(t, cursor);
    return true;
  }
  const bool hovered = t.buttons.buttonHovered;
  // One press is offered to skip mode, then auto mode, then the story.
  if (!hovered && t.modes.skipMode && Edge(t, kKeyLeft)) t.modes.skipMode = false;
  if (!hovered && t.modes.autoMode && Edge(t, kKeyLeft)) t.modes.autoMode = false;
  if (!hovered && !t.optionsPanel.clickLatch && Edge(t, kKeyLeft)) {
    AdvanceStory(t, cursor);
    return true;
  }
  if (hovered && !t.optionsPanel.clickLatch && !t.buttons.clickPending && Edge(t, kKeyLeft)) PressButton(t);
  return false;
}

// The pending click runs 100 ms after the press; true when its command
// ended the frame.
bool PendingClick(CTitle& t, FloatPoint cursor) {
  if (!t.buttons.clickPending || timeGetTime() - t.buttons.buttonPressTime < kPressDelayMs) return false;
  t.buttons.clickPending = false;
  return !t.exitAnim.exitAnimation && t.RunButtonCommand(cursor);
}

void RunFrame(CTitle& t) {
  // The cursor and the scale from virtual to client pixels.
  const FloatPoint cursor = CTitle::ReadCursor();
  FloatPoint scale = CTitle::ClientScale();
  if (t.keys.size() < kKeyCount || !t.IsBlockIndex(t.currentBlock)) return;

  if (!Hotkeys(t)) return;
  DisplayRequests(t, scale);
  if (PanelAndQuitDialog(t, cursor)) return;
  t.UpdateTweens();
  MessageWindowControls(t, cursor, scale);
  HiddenWindowView(t);
  DragMessageWindow(t, cursor, scale);
  FunctionKeys(t);
  FollowCursor(t, cursor, scale);
  if (Advance(t, cursor)) return;
  if (PendingClick(t, cursor)) return;
  AutoAndSkip(t, cursor);
}

}  // namespace

void AdvanceStory(CTitle& t, FloatPoint cursor) {
  if (t.CurrentNext().number == kBlockStay && t.pendingJump == -1 && !t.optionsPanel.listPlay) return;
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
  t.backlog.UpdateViewedPage();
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
