// The quit confirmation: the cursor glides onto Yes, the buttons show their
// hover and pressed skins, and a press acts once it is 100 ms old. Yes ends
// the program and keeps the settings; No only closes the dialog.
#include "Config.h"
#include "Title.h"
#include "Timer.h"
#include "Window.h"

namespace {
constexpr DWORD kPressDelayMs = 100;
constexpr UINT kQuitMessage = WM_APP + 1;
}  // namespace

void CTitle::ResetQuitDialog() {
  quitGlideStarted = false;
  quitGlideDone = false;
  // A press left over from the last showing must not act on the next one.
  yesPressed = false;
  noPressed = false;
  ShowSkin(yesButton, L"Default\\yes1.dds");
  ShowSkin(noButton, L"Default\\no1.dds");
}

void CTitle::RunQuitDialog(FloatPoint cursor) {
  HWND hwnd = GetGame().hwnd;
  if (!quitGlideStarted) {
    ResetQuitDialog();
    // The glide brings the cursor onto Yes: a button held since before the
    // dialog appeared must not count as a click there.
    if (keys.size() > kKeyLeft && keys[kKeyLeft].IsDown()) keys[kKeyLeft].flags |= 1u;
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
  if (yesPressed && now - pressTime >= kPressDelayMs) {
    QuitConfirmShown = false;
    PostMessageW(hwnd, kQuitMessage, 0, 0);
    yesPressed = false;
    WriteSettingsFiles();
  }
  if (noPressed && now - pressTime >= kPressDelayMs) {
    QuitConfirmShown = false;
    quitGlideStarted = false;
    quitGlideDone = false;
    noPressed = false;
    ShowSkin(noButton, L"Default\\no1.dds");
  }
}
