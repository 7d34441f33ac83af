// The quit confirmation: the cursor glides onto Yes, the buttons show their
// hover and pressed skins, and a press acts once it is 100 ms old. Yes ends
// the program and keeps the settings; No only closes the dialog.
#include "Config.h"
#include "PressDelay.h"
#include "Title.h"
#include "Timer.h"
#include "Window.h"

namespace {
constexpr UINT kQuitMessage = WM_APP + 1;
}  // namespace

void QuitDialog::ShowSkins(QuitDialogSituation situation) {
  const QuitDialogSkins& skins = kQuitButtonSkins[situation];
  if (skins.yes) ShowSkin(yesButton, skins.yes);
  if (skins.no) ShowSkin(noButton, skins.no);
}

void CTitle::ResetQuitDialog() {
  quit.quitGlideStarted = false;
  quit.quitGlideDone = false;
  // A press left over from the last showing must not act on the next one.
  quit.yesPressed = false;
  quit.noPressed = false;
  quit.ShowSkins(kQuitNormal);
}

void CTitle::RunQuitDialog(FloatPoint cursor) {
  HWND hwnd = GetGame().hwnd;
  if (!quit.quitGlideStarted) {
    ResetQuitDialog();
    // The glide brings the cursor onto Yes: a button held since before the
    // dialog appeared must not count as a click there.
    if (keys.size() > kKeyLeft && keys[kKeyLeft].IsDown()) keys[kKeyLeft].flags |= 1u;
    const FloatPoint scale = ClientScale();
    const FloatPoint yes = quit.yesButtonPos;
    POINT target{TruncateToInt((yes.x + 8.0f) * scale.x), TruncateToInt((yes.y + 8.0f) * scale.y)};
    ClientToScreen(hwnd, &target);
    POINT start{};
    GetCursorPos(&start);
    quit.quitCursorGlide = MoveTween(static_cast<float>(start.x), static_cast<float>(start.y),
                                     static_cast<float>(target.x), static_cast<float>(target.y), 200);
    quit.quitGlideStarted = true;
  }
  if (!quit.quitGlideDone) {
    float p[4];
    const bool finished = quit.quitCursorGlide.Evaluate(p);
    SetCursorPos(TruncateToInt(p[0]), TruncateToInt(p[1]));
    if (finished) quit.quitGlideDone = true;
  }
  const bool overYes = CursorInside(quit.yesButton, cursor);
  const bool overNo = CursorInside(quit.noButton, cursor);
  if (!quit.yesPressed && !quit.noPressed) {
    const bool active = IsActive();
    // Over both, No wins.
    QuitDialogSituation hover = kQuitNormal;
    if (active && overNo) {
      hover = kQuitNoHovered;
    } else if (active && overYes) {
      hover = kQuitYesHovered;
    }
    quit.ShowSkins(hover);
  }
  if (IsActive()) {
    if (overYes && keys[kKeyLeft].IsTriggered()) {
      quit.ShowSkins(kQuitYesPressed);
      quit.yesPressed = true;
      quit.pressTime = timeGetTime();
    }
    if (overNo && keys[kKeyLeft].IsTriggered()) {
      quit.ShowSkins(kQuitNoPressed);
      quit.noPressed = true;
      quit.pressTime = timeGetTime();
    }
  }
  const DWORD now = timeGetTime();
  if (quit.yesPressed && now - quit.pressTime >= kPressDelayMs) {
    QuitConfirmShown = false;
    PostMessageW(hwnd, kQuitMessage, 0, 0);
    quit.yesPressed = false;
    WriteSettingsFiles();
  }
  if (quit.noPressed && now - quit.pressTime >= kPressDelayMs) {
    QuitConfirmShown = false;
    quit.quitGlideStarted = false;
    quit.quitGlideDone = false;
    quit.noPressed = false;
    ShowSkin(quit.noButton, kQuitButtonSkins[kQuitNormal].no);
  }
}
