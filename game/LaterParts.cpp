// Operations of the backlog, the options panel, the settings files, the
// block-placed sliders and the save slots, in the small form the game scene
// needs until those parts are built: the story runs and can be quit, nothing
// is remembered between runs yet. The quit dialog and the texture release
// are complete.
#include <algorithm>
#include <regex>

#include "Config.h"
#include "Title.h"
#include "XAudio2.h"
#include "timer.h"
#include "window.h"

void CTitle::AddToBacklog(std::int32_t block) {
  if (!IsBlockIndex(block) || blocks[static_cast<std::size_t>(block)].messages.empty()) return;
  if (std::find(loggedBlocks.begin(), loggedBlocks.end(), block) == loggedBlocks.end()) loggedBlocks.push_back(block);
}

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
  const std::int32_t perScreen = static_cast<std::int32_t>(ScreenHeight / static_cast<std::int32_t>(FontHeight));
  const std::int32_t limit = static_cast<std::int32_t>(page.lines.size()) - perScreen;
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

void CTitle::BuildOptionsPanel() {}
void CTitle::UpdateOptionsPanel(FloatPoint) {}
void CTitle::ReadSettingsFiles() {}
void CTitle::WriteSettingsFiles() {}
void CTitle::DragSettingSlider(FloatPoint) {}
void CTitle::SaveToSlot(const std::wstring&) {}
bool CTitle::LoadFromSlot(const std::wstring&) { return false; }

void CTitle::RunQuitDialog(FloatPoint cursor) {
  HWND hwnd = GetGame().hwnd;
  const float sx = static_cast<float>(ClientWidth) / static_cast<float>(ScreenWidth);
  const float sy = static_cast<float>(ClientHeight) / static_cast<float>(ScreenHeight);
  if (!quitGlideStarted) {
    POINT target{TruncateToInt((yesButtonPos.x + 8.0f) * sx), TruncateToInt((yesButtonPos.y + 8.0f) * sy)};
    ClientToScreen(hwnd, &target);
    POINT start{};
    GetCursorPos(&start);
    quitCursorGlide = Tween();
    quitCursorGlide.duration = 200;
    quitCursorGlide.running = true;
    quitCursorGlide.from[0] = static_cast<float>(start.x);
    quitCursorGlide.from[1] = static_cast<float>(start.y);
    quitCursorGlide.to[0] = static_cast<float>(target.x);
    quitCursorGlide.to[1] = static_cast<float>(target.y);
    quitGlideStarted = true;
  }
  if (!quitGlideDone) {
    float p[4];
    const bool finished = quitCursorGlide.Evaluate(p);
    SetCursorPos(TruncateToInt(p[0]), TruncateToInt(p[1]));
    if (finished) quitGlideDone = true;
  }
  float yc[8], nc[8];
  yesButton.GetScreenCorners(yc);
  noButton.GetScreenCorners(nc);
  const bool overYes = HitTestQuad(yc, cursor.x, cursor.y);
  const bool overNo = HitTestQuad(nc, cursor.x, cursor.y);
  auto show = [](CQuad& quad, const wchar_t* skin) {
    if (quad.textureName != skin) quad.SetTexture(skin);
  };
  if (!yesPressed && !noPressed) {
    const bool active = IsActive();
    if (active && overNo) {
      show(yesButton, L"Default\\yes1.dds");
      show(noButton, L"Default\\no2.dds");
    } else if (active && overYes) {
      show(yesButton, L"Default\\yes2.dds");
      show(noButton, L"Default\\no1.dds");
    } else {
      show(yesButton, L"Default\\yes1.dds");
      show(noButton, L"Default\\no1.dds");
    }
  }
  if (IsActive()) {
    if (overYes && keys[kKeyLeft].IsTriggered()) {
      show(yesButton, L"Default\\yes3.dds");
      yesPressed = true;
      pressTime = timeGetTime();
    }
    if (overNo && keys[kKeyLeft].IsTriggered()) {
      show(noButton, L"Default\\no3.dds");
      noPressed = true;
      pressTime = timeGetTime();
    }
  }
  const DWORD now = timeGetTime();
  if (yesPressed && now - pressTime >= 100) {
    QuitConfirmShown = false;
    PostMessageW(hwnd, WM_APP + 1, 0, 0);
    yesPressed = false;
    WriteSettingsFiles();
  }
  if (noPressed && now - pressTime >= 100) {
    QuitConfirmShown = false;
    quitGlideStarted = false;
    quitGlideDone = false;
    noPressed = false;
    show(noButton, L"Default\\no1.dds");
  }
}

// Evicts what the blocks' records name and what their texts rendered, so a
// later build loads and renders everything afresh.
void CTitle::ReleaseBlockTextures() {
  loggedBlocks.clear();
  ResetBacklog();
  CGame& game = GetGame();
  CDevice& device = game.device;
  auto evictText = [&](const std::wstring& key) {
    if (device.UnloadTexture(key)) game.textTextures.erase(key);
  };
  // The built-in splits, whatever the configured pattern says.
  static const std::wregex kSpeech(L"(.*)(「.*)");
  static const std::wregex kThought(L"(.*)(（.*)");
  for (const ScriptBlock& b : blocks) {
    for (const QuadCmd& q : b.images) {
      device.UnloadTexture(q.normalSkin);
      device.UnloadTexture(q.hoverSkin);
      device.UnloadTexture(q.pressedSkin);
      device.UnloadTexture(q.argument1);
    }
    for (const PosImage& p : b.posImages) device.UnloadTexture(p.texture);
    std::wstring glyphs;
    for (const MsgLine& m : b.messages) {
      std::wsmatch hit;
      if (std::regex_search(m.text, hit, kSpeech) || std::regex_search(m.text, hit, kThought)) {
        evictText(hit[1].str());
        glyphs += hit[2].str();
      } else {
        glyphs += m.text;
      }
    }
    for (wchar_t c : glyphs) evictText(std::wstring(1, c));
  }
}
