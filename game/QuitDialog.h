// The quit confirmation's state: the glide of the cursor onto Yes, the two
// buttons' presses and the dialog's quads.
#pragma once

#include <cstdint>

#include "FloatPoint.h"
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

  // Both buttons as `situation` shows them.
  void ShowSkins(QuitDialogSituation situation);
};
