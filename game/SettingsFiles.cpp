// The game's settings file and read-block file: read once while the scene
// starts, written when quitting is confirmed.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "Config.h"
#include "InputLimits.h"
#include "ErrorLog.h"
#include "Holders.h"
#include "SettingsFiles.h"
#include "Title.h"
#include "UserFiles.h"
#include "Shell.h"
#include "Text.h"
#include "Window.h"

namespace {

std::wstring SettingsFileName() { return GetTitleName() + L"Config.dat"; }
std::wstring UnlockedFileName() { return GetTitleName() + L"Unlocked.dat"; }

SettingsRecord SettingsOf(const CTitle& t) {
  SettingsRecord r;
  for (int i = 0; i < 3; ++i) {
    r.channelVolume[i] = t.channelVolume[i];
    r.volumeKnobX[i] = t.blockSliders.volumeKnobX[i];
  }
  r.textDelay = t.textDelay;
  r.autoWait = t.autoWait;
  r.noFadeMode = t.noFadeMode;
  r.skipUnread = t.skipUnread;
  r.windowOpacity = t.windowOpacity;
  r.textDelayKnobX = t.blockSliders.textDelayKnobX;
  r.autoWaitKnobX = t.blockSliders.autoWaitKnobX;
  r.windowOffset[0] = t.windowOffset.x;
  r.windowOffset[1] = t.windowOffset.y;
  r.windowOffsetLive[0] = t.windowOffsetLive.x;
  r.windowOffsetLive[1] = t.windowOffsetLive.y;
  const OptionsPanel& panel = t.optionsPanel;
  r.effects = panel.effects;
  r.contrast = panel.contrast;
  r.saturation = panel.saturation;
  r.addColour = panel.addColour;
  // In full screen the window keeps the virtual size for the next start.
  const bool windowed = GetGame().device.presentParams.Windowed != FALSE;
  r.windowWidth = windowed ? ClientWidth : ScreenWidth;
  r.windowHeight = windowed ? ClientHeight : ScreenHeight;
  for (int i = 0; i < 3; ++i) r.colourMod[i] = panel.display.c28[i];
  return r;
}

void ApplySettings(CTitle& t, SettingsRecord r) {
  const SettingsRecord defaults = DefaultSettingsRecord(TextDelayMax, AutoWaitMax, ClientWidth, ClientHeight);
  ValidateSettingsRecord(
      r, defaults,
      SettingsLimits{GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN), ClientWidth, ClientHeight});
  for (int i = 0; i < 3; ++i) {
    t.channelVolume[i] = r.channelVolume[i];
    t.blockSliders.volumeKnobX[i] = r.volumeKnobX[i];
  }
  t.textDelay = r.textDelay;
  t.autoWait = r.autoWait;
  t.noFadeMode = r.noFadeMode;
  t.skipUnread = r.skipUnread;
  t.windowOpacity = r.windowOpacity;
  t.blockSliders.textDelayKnobX = r.textDelayKnobX;
  t.blockSliders.autoWaitKnobX = r.autoWaitKnobX;
  t.windowOffset = FloatPoint{r.windowOffset[0], r.windowOffset[1]};
  t.windowOffsetLive = FloatPoint{r.windowOffsetLive[0], r.windowOffsetLive[1]};
  OptionsPanel& panel = t.optionsPanel;
  panel.effects = r.effects;
  panel.contrast = r.contrast;
  panel.saturation = r.saturation;
  panel.addColour = r.addColour;

  ClientWidth = r.windowWidth;
  ClientHeight = r.windowHeight;
  panel.windowWidth = r.windowWidth;
  panel.windowHeight = r.windowHeight;
  CGame& game = GetGame();
  if (!game.ResizeWindow(static_cast<UINT>(ClientWidth), static_cast<UINT>(ClientHeight))) {
    // The window kept another size: the layout must scale by what is shown.
    const D3DPRESENT_PARAMETERS& pp = game.device.presentParams;
    if (pp.Windowed && pp.BackBufferWidth > 0 && pp.BackBufferHeight > 0) {
      ClientWidth = static_cast<int>(pp.BackBufferWidth);
      ClientHeight = static_cast<int>(pp.BackBufferHeight);
      panel.windowWidth = ClientWidth;
      panel.windowHeight = ClientHeight;
    }
  }
  for (int i = 0; i < 3; ++i) panel.display.c28[i] = r.colourMod[i];
}

// A play-list row for `block`, labelled with the start of its text.
void AddPlayListEntry(CTitle& t, std::int32_t block) {
  CGame& game = GetGame();
  std::wstring text;
  for (const MsgLine& m : t.blocks[static_cast<std::size_t>(block)].messages) text += m.text;
  const std::wstring label = PlayListLabel(text);
  const std::wstring key = label + L"edit";
  game.CreateTextTexture(key, label, -13, 0xFFFFFFFFu, 0xFFFFFFFFu, 0);
  auto entry = std::make_unique<PlayListEntry>();
  entry->label.Create(key, &game.device);
  if (entry->label.quad) SetDiffuse(*entry->label.quad, 0xAA000000u);
  entry->background.Init(L"Default\\color.dds", &game.device);
  SetDiffuse(entry->background, 0xAAFFFFFFu);
  entry->block = block;
  t.optionsPanel.playList.push_back(std::move(entry));
  t.optionsPanel.lastAddedBlock = block;
}

void LogWriteFailure(const std::wstring& path) {
  WriteErr(L"Cannot write " + path + L": " + plat::LastErrorText());
}

void WriteUserFile(const std::wstring& name, const std::vector<std::uint8_t>& bytes) {
  std::wstring path;
  if (!UserFilePath(name, path)) {
    WriteErr(L"No per-user folder to keep " + name + L" in");
    return;
  }
  if (!WriteFileAtomically(path, bytes.data(), bytes.size())) LogWriteFailure(path);
}

}  // namespace

void CTitle::ReadSettingsFiles() {
  std::wstring path;
  if (UserFilePath(SettingsFileName(), path)) {
    FileHolder file(_wfopen(path.c_str(), L"rb"));
    if (file.get() && FileWithinLimit(file.get(), path, limits::kMaxSettingsFileBytes)) {
      const SettingsFileContents contents =
          ReadSettingsFile(file.get(), static_cast<std::int32_t>(std::min<std::size_t>(blocks.size(), INT32_MAX)));
      if (contents.hasRecord) {
        ApplySettings(*this, contents.record);
        for (std::int32_t block : contents.playList) AddPlayListEntry(*this, block);
      }
    }
  }
  if (UserFilePath(UnlockedFileName(), path)) {
    FileHolder file(_wfopen(path.c_str(), L"rb"));
    if (file.get() && FileWithinLimit(file.get(), path, limits::kMaxSettingsFileBytes)) {
      ReadUnlockedFile(file.get(), unlockedBlocks);
    }
  }
}

void CTitle::WriteSettingsFiles() {
  std::vector<std::int32_t> list;
  list.reserve(optionsPanel.playList.size());
  for (const auto& entry : optionsPanel.playList) {
    if (entry) list.push_back(entry->block);
  }
  WriteUserFile(SettingsFileName(), EncodeSettingsFile(SettingsOf(*this), list));
  WriteUserFile(UnlockedFileName(), EncodeUnlockedFile(unlockedBlocks));
}
