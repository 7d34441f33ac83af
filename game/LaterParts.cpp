// Operations of the options panel, the settings files and the block-placed
// sliders, in the small form the game scene needs until those parts are
// built: the story runs and can be quit. The quit dialog is complete.
#include <algorithm>

#include "Config.h"
#include "Title.h"
#include "XAudio2.h"
#include "timer.h"
#include "window.h"

void CTitle::BuildOptionsPanel() {}
void CTitle::UpdateOptionsPanel(FloatPoint) {}
void CTitle::ReadSettingsFiles() {}
void CTitle::WriteSettingsFiles() {}
void CTitle::DragSettingSlider(FloatPoint) {}

void CTitle::RunQuitDialog(FloatPoint cursor) {
  HWND hwnd = GetGame().hwnd;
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
    ShowSkin(noButton, L"Default\\no1.dds");
  }
}
