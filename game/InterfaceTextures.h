// The interface's own textures, loaded once at start-up and kept for the
// whole run: the skins of the backlog view, the quit dialog and the mode
// indicator, the options panel's control atlas and the screen-size render
// target.
#pragma once

#include <string_view>

#include "BacklogView.h"
#include "DefaultRenderState.h"
#include "Modes.h"
#include "PlainColour.h"
#include "QuitDialog.h"

// The skins in the order start-up loads them; each name stands in its
// owner's table.
inline constexpr const wchar_t* kInterfaceSkins[] = {
    kPlainColourSkin,
    kBacklogSkins[kSkinTrack].normal,
    kBacklogSkins[kSkinThumb].normal,
    kBacklogSkins[kSkinThumb].hover,
    kBacklogSkins[kSkinThumb].pressed,
    kBacklogSkins[kSkinVoiceIcon].normal,
    kBacklogSkins[kSkinVoiceIcon].hover,
    kBacklogSkins[kSkinVoiceIcon].pressed,
    kBacklogSkins[kSkinJumpIcon].normal,
    kBacklogSkins[kSkinJumpIcon].hover,
    kBacklogSkins[kSkinJumpIcon].pressed,
    kBacklogSkins[kSkinUp].normal,
    kBacklogSkins[kSkinUp].hover,
    kBacklogSkins[kSkinUp].pressed,
    kBacklogSkins[kSkinDown].normal,
    kBacklogSkins[kSkinDown].hover,
    kBacklogSkins[kSkinDown].pressed,
    kModeIndicatorSkin,
    kBacklogSkins[kSkinNewerPage].normal,
    kBacklogSkins[kSkinNewerPage].hover,
    kBacklogSkins[kSkinNewerPage].pressed,
    kBacklogSkins[kSkinOlderPage].normal,
    kBacklogSkins[kSkinOlderPage].hover,
    kBacklogSkins[kSkinOlderPage].pressed,
    kQuitYesSkins[0],
    kQuitNoSkins[0],
    kQuitYesSkins[1],
    kQuitNoSkins[1],
    kQuitYesSkins[2],
    kQuitNoSkins[2],
    kQuitDialogSkin,
};

inline constexpr const wchar_t* kControlAtlasName = L"DefaultGUI";

// Whether `name` is one of the textures above.
inline bool IsInterfaceTexture(std::wstring_view name) {
  if (name == kControlAtlasName || name == kRenderTargetName) return true;
  for (const wchar_t* skin : kInterfaceSkins) {
    if (name == skin) return true;
  }
  return false;
}
