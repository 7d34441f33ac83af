// Operations of the backlog, the settings files, the block-placed sliders
// and the save slots, in the small form the game scene
// needs until those parts are built: the story runs and can be quit, nothing
// is remembered between runs yet. The quit dialog and the texture release
// are complete.
#include <algorithm>

#include "Config.h"
#include "Title.h"
#include "XAudio2.h"
#include "timer.h"
#include "window.h"

// Each block with messages is recorded once, in the order of its first visit. Invalid indices and
// blocks without text are ignored.
void CTitle::AddToBacklog(std::int32_t block) {
  if (!IsBlockIndex(block) || blocks[static_cast<std::size_t>(block)].messages.empty()) return;
  if (std::find(loggedBlocks.begin(), loggedBlocks.end(), block) == loggedBlocks.end()) loggedBlocks.push_back(block);
}

// One empty page always remains, and both indices point at it, so the viewed page index stays in
// range for the update methods.
void CTitle::ResetBacklog() {
  backlogPages.clear();
  backlogPages.emplace_back();
  newestBacklogPage = 0;
  viewedBacklogPage = 0;
}

// The view's closing and scrolling keys, so an opened view can always be
// left; the pages hold no lines until the backlog itself is built.
void CTitle::UpdateBacklog(FloatPoint) {
  if (!IsActive()) return;
  if (viewedBacklogPage < 0 || static_cast<std::size_t>(viewedBacklogPage) >= backlogPages.size()) return;
  BacklogPage& page = backlogPages[static_cast<std::size_t>(viewedBacklogPage)];
  // limit is the number of lines beyond one screen. For example, 30 lines at 20 per screen gives
  // 10. A page shorter than a screen gives a negative limit, so any downward scroll closes the
  // view.
  const std::int32_t perScreen = static_cast<std::int32_t>(ScreenHeight / static_cast<std::int32_t>(FontHeight));
  const std::int32_t limit = static_cast<std::int32_t>(page.lines.size()) - perScreen;
  // Closing zeroes the wheel delta, so the wheel turn that closed the view is not acted on again.
  auto close = [this] {
    backlogThumbDrag = false;
    backlogOpen = false;
    if (!replayedVoice.empty()) {
      UnloadSound(replayedVoice);
      replayedVoice.clear();
    }
    MouseWheelDelta = 0;
  };
  if (keys[kKeyRight].IsTriggered()) {
    close();
    return;
  }
  const DWORD now = timeGetTime();
  // Scrolling up uses up the wheel delta even at the top of the page.
  if (MouseWheelDelta > 0 || keys[kKeyPageUp].IsRepeated(now) || keys[kKeyUp].IsRepeated(now)) {
    if (page.scroll > 0) --page.scroll;
    MouseWheelDelta = 0;
  }
  if (MouseWheelDelta < 0 || keys[kKeyPageDown].IsRepeated(now) || keys[kKeyDown].IsRepeated(now)) {
    if (page.scroll < limit) {
      ++page.scroll;
      MouseWheelDelta = 0;
    } else {
      close();
    }
  }
}

void CTitle::DrawBacklog() { backlogBackground.Draw(); }

void CTitle::UpdateViewedBacklogPage() {
  if (viewedBacklogPage < 0 || static_cast<std::size_t>(viewedBacklogPage) >= backlogPages.size()) return;
  BacklogPage& page = backlogPages[static_cast<std::size_t>(viewedBacklogPage)];
  for (auto& line : page.lines) {
    if (line && line->quad) line->quad->Update();
  }
  for (auto& icon : page.voiceIcons) {
    if (icon) icon->Update();
  }
  for (auto& icon : page.jumpIcons) {
    if (icon) icon->Update();
  }
}

// These do nothing yet, and a load always reports failure.
void CTitle::ReadSettingsFiles() {}
void CTitle::WriteSettingsFiles() {}
void CTitle::DragSettingSlider(FloatPoint) {}
void CTitle::SaveToSlot(const std::wstring&) {}
bool CTitle::LoadFromSlot(const std::wstring&) { return false; }

void CTitle::RunQuitDialog(FloatPoint cursor) {
  HWND hwnd = GetGame().hwnd;
  // The glide is set up once per opening of the dialog. It runs for 200 ms from the cursor to 8
  // pixels inside the Yes button's corner, scaled to client size and then converted to screen
  // coordinates.
  if (!quitGlideStarted) {
    const FloatPoint scale = ClientScale();
    POINT target{TruncateToInt((yesButtonPos.x + 8.0f) * scale.x), TruncateToInt((yesButtonPos.y + 8.0f) * scale.y)};
    ClientToScreen(hwnd, &target);
    POINT start{};
    GetCursorPos(&start);
    quitCursorGlide = MoveTween(static_cast<float>(start.x), static_cast<float>(start.y), static_cast<float>(target.x),
                                static_cast<float>(target.y), 200);
    quitGlideStarted = true;
  }
  if (!quitGlideDone) {
    float p[4];
    const bool finished = quitCursorGlide.Evaluate(p);
    SetCursorPos(TruncateToInt(p[0]), TruncateToInt(p[1]));
    if (finished) quitGlideDone = true;
  }
  const bool overYes = CursorInside(yesButton, cursor);
  const bool overNo = CursorInside(noButton, cursor);
  // Hover skins change only while no button is pressed, so a pressed skin stays on screen until
  // its delay ends.
  if (!yesPressed && !noPressed) {
    const bool active = IsActive();
    if (active && overNo) {
      ShowSkin(yesButton, L"Default\\yes1.dds");
      ShowSkin(noButton, L"Default\\no2.dds");
    } else if (active && overYes) {
      ShowSkin(yesButton, L"Default\\yes2.dds");
      ShowSkin(noButton, L"Default\\no1.dds");
    } else {
      ShowSkin(yesButton, L"Default\\yes1.dds");
      ShowSkin(noButton, L"Default\\no1.dds");
    }
  }
  if (IsActive()) {
    if (overYes && keys[kKeyLeft].IsTriggered()) {
      ShowSkin(yesButton, L"Default\\yes3.dds");
      yesPressed = true;
      pressTime = timeGetTime();
    }
    if (overNo && keys[kKeyLeft].IsTriggered()) {
      ShowSkin(noButton, L"Default\\no3.dds");
      noPressed = true;
      pressTime = timeGetTime();
    }
  }
  const DWORD now = timeGetTime();
  // A press acts only after 100 ms, so its pressed skin can be seen. Unsigned subtraction keeps
  // this correct across a timer wrap. Yes hides the dialog, posts WM_APP + 1 and writes the
  // settings.
  if (yesPressed && now - pressTime >= 100) {
    QuitConfirmShown = false;
    PostMessageW(hwnd, WM_APP + 1, 0, 0);
    yesPressed = false;
    WriteSettingsFiles();
  }
  // No also resets the glide flags, so the next opening glides the cursor again.
  if (noPressed && now - pressTime >= 100) {
    QuitConfirmShown = false;
    quitGlideStarted = false;
    quitGlideDone = false;
    noPressed = false;
    ShowSkin(noButton, L"Default\\no1.dds");
  }
}

// Evicts what the blocks' records name and what their texts rendered, so a
// later build loads and renders everything afresh.
void CTitle::ReleaseBlockTextures() {
  // The backlog names these blocks, so it is emptied along with their textures.
  loggedBlocks.clear();
  ResetBacklog();
  CGame& game = GetGame();
  CDevice& device = game.device;
  for (const ScriptBlock& b : blocks) {
    ForEachRecordTexture(b, [&device](const std::wstring& name) { device.UnloadTexture(name); });
    ForEachTextTexture(b, [&](const std::wstring& key) {
      // A cached text entry is erased only when the device reports it actually unloaded that
      // texture.
      if (device.UnloadTexture(key)) game.textTextures.erase(key);
    });
  }
}
