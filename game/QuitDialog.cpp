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

// Where the quad draws its picture, measured with its corner 0 at (0, 0).
void MeasureAtOrigin(CQuad& quad, float& width, float& height) {
  quad.position[0] = 0.0f;
  quad.position[1] = 0.0f;
  quad.Update();
  float c[8];
  quad.GetScreenCorners(c);
  width = c[2] - c[0];
  height = c[5] - c[1];
}
}  // namespace

void QuitDialog::ShowSkins(QuitDialogSituation situation) {
  const QuitDialogSkins& skins = kQuitButtonSkins[situation];
  if (skins.yes) ShowSkin(yesButton, skins.yes);
  if (skins.no) ShowSkin(noButton, skins.no);
}

void QuitDialog::Init(CDevice* device) {
  quitDialog.Init(kQuitDialogSkin, device);
  yesButton.Init(kQuitButtonSkins[kQuitNormal].yes, device);
  noButton.Init(kQuitButtonSkins[kQuitNormal].no, device);
  float dw = 0, dh = 0, yw = 0, yh = 0, nw = 0, nh = 0;
  MeasureAtOrigin(quitDialog, dw, dh);
  const float X = (static_cast<float>(ScreenWidth) - dw) * 0.5f;
  const float Y = (static_cast<float>(ScreenHeight) - dh) * 0.5f;
  quitDialog.position[0] = X;
  quitDialog.position[1] = Y;
  MeasureAtOrigin(yesButton, yw, yh);
  yesButton.position[0] = X + yw * 0.5f - 16.0f;
  yesButton.position[1] = Y + dh - yh - 16.0f;
  yesButtonPos = FloatPoint{yesButton.position[0], yesButton.position[1]};
  MeasureAtOrigin(noButton, nw, nh);
  noButton.position[0] = X + (dw + nw) * 0.5f - 16.0f;
  noButton.position[1] = Y + dh - nh - 16.0f;
}

void QuitDialog::Reset() {
  quitGlideStarted = false;
  quitGlideDone = false;
  // A press left over from the last showing must not act on the next one.
  yesPressed = false;
  noPressed = false;
  ShowSkins(kQuitNormal);
}

void QuitDialog::Draw() {
  quitDialog.Draw();
  yesButton.Draw();
  noButton.Draw();
}

bool QuitDialog::Run(FloatPoint cursor, CKey& left) {
  HWND hwnd = GetGame().hwnd;
  if (!quitGlideStarted) {
    Reset();
    // The glide brings the cursor onto Yes: a button held since before the
    // dialog appeared must not count as a click there.
    if (left.IsDown()) left.flags |= 1u;
    const FloatPoint scale = CTitle::ClientScale();
    const FloatPoint yes = yesButtonPos;
    POINT target{TruncateToInt((yes.x + 8.0f) * scale.x), TruncateToInt((yes.y + 8.0f) * scale.y)};
    ClientToScreen(hwnd, &target);
    POINT start{};
    GetCursorPos(&start);
    quitCursorGlide = MoveTween(static_cast<float>(start.x), static_cast<float>(start.y),
                                static_cast<float>(target.x), static_cast<float>(target.y), 200);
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
    const bool active = CTitle::IsActive();
    // Over both, No wins.
    QuitDialogSituation hover = kQuitNormal;
    if (active && overNo) {
      hover = kQuitNoHovered;
    } else if (active && overYes) {
      hover = kQuitYesHovered;
    }
    ShowSkins(hover);
  }
  if (CTitle::IsActive()) {
    if (overYes && left.IsTriggered()) {
      ShowSkins(kQuitYesPressed);
      yesPressed = true;
      pressTime = timeGetTime();
    }
    if (overNo && left.IsTriggered()) {
      ShowSkins(kQuitNoPressed);
      noPressed = true;
      pressTime = timeGetTime();
    }
  }
  const DWORD now = timeGetTime();
  bool quitting = false;
  if (yesPressed && now - pressTime >= kPressDelayMs) {
    SetShown(false);
    PostMessageW(hwnd, kQuitMessage, 0, 0);
    yesPressed = false;
    quitting = true;
  }
  if (noPressed && now - pressTime >= kPressDelayMs) {
    SetShown(false);
    quitGlideStarted = false;
    quitGlideDone = false;
    noPressed = false;
    ShowSkin(noButton, kQuitButtonSkins[kQuitNormal].no);
  }
  return quitting;
}

void CTitle::RunQuitDialog(FloatPoint cursor) {
  if (quit.Run(cursor, keys[kKeyLeft])) WriteSettingsFiles();
}
