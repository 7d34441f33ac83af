// The quit confirmation's state: the glide of the cursor onto Yes, the two
// buttons' presses and the dialog's quads; and its life: set-up, reset for a
// new showing, one frame and the draw.
#pragma once

#include <array>
#include <cstdint>

#include "Config.h"
#include "FloatPoint.h"
#include "Key.h"
#include "Quad.h"
#include "Tween.h"

// The skins of the dialog's two buttons in each situation; a null skin
// leaves that button as it is.
struct QuitDialogSkins {
  const wchar_t* yes;
  const wchar_t* no;
};
enum QuitDialogSituation : int { kQuitNormal, kQuitYesHovered, kQuitNoHovered, kQuitYesPressed, kQuitNoPressed };
inline constexpr const wchar_t* kQuitDialogSkin = L"Default\\close.dds";
// Each button's skins: normal, hover, pressed.
inline constexpr const wchar_t* kQuitYesSkins[] = {L"Default\\yes1.dds", L"Default\\yes2.dds", L"Default\\yes3.dds"};
inline constexpr const wchar_t* kQuitNoSkins[] = {L"Default\\no1.dds", L"Default\\no2.dds", L"Default\\no3.dds"};
inline constexpr QuitDialogSkins kQuitButtonSkins[] = {
    {kQuitYesSkins[0], kQuitNoSkins[0]},  // normal
    {kQuitYesSkins[1], kQuitNoSkins[0]},  // Yes hovered
    {kQuitYesSkins[0], kQuitNoSkins[1]},  // No hovered
    {kQuitYesSkins[2], nullptr},          // Yes pressed
    {nullptr, kQuitNoSkins[2]},           // No pressed
};

struct QuitDialog {
  // Set up once per showing; done once the cursor has arrived.
  bool quitGlideStarted = false;
  bool quitGlideDone = false;
  Tween quitCursorGlide;
  // Where Init placed Yes: the glide's target.
  FloatPoint yesButtonPos;
  // One press time for both buttons: a second press restarts the delay.
  std::uint32_t pressTime = 0;
  bool yesPressed = false;
  bool noPressed = false;
  CQuad quitDialog;
  CQuad yesButton;
  CQuad noButton;

  // Whether the dialog is up. The flag is process-wide: the window
  // procedure raises it on a close request, below the scene.
  static bool Shown() { return QuitConfirmShown; }
  static void SetShown(bool shown) { QuitConfirmShown = shown; }

  // Loads the three quads, centres the dialog on the screen and places the
  // buttons along its foot.
  void Init(CDevice* device);
  // The dialog as a new showing finds it: no glide, no press, normal skins.
  void Reset();
  // One frame while the dialog is up: the glide, the hover and pressed
  // skins and the presses of `left` that are due. True when Yes acted: the
  // quit message is posted and the caller keeps the settings.
  bool Run(FloatPoint cursor, CKey& left);
  void Draw();
  // The quads the layout refresh brings up to date.
  std::array<CQuad*, 3> Quads() { return {&quitDialog, &yesButton, &noButton}; }
  // Both buttons as `situation` shows them.
  void ShowSkins(QuitDialogSituation situation);
};
