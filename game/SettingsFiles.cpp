// The game's settings file and read-block file: read once while the scene
// starts, written when quitting is confirmed.
#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "Config.h"
#include "InputLimits.h"
#include "ErrorLog.h"
#include "Holders.h"
#include "OptionsPanelCommands.h"
#include "SettingsFiles.h"
#include "Title.h"
#include "UserFiles.h"
#include "Shell.h"
#include "Text.h"
#include "Window.h"

namespace {

std::wstring SettingsFileName() { return GetTitleName() + L"Config.dat"; }
std::wstring UnlockedFileName() { return GetTitleName() + L"Unlocked.dat"; }

// The scene's and the panel's members the settings record keeps, each with
// its field: f(field, member), in the record's order. The window size is not
// among them: it is written from the window and read back into it.
template <class Record, class Title, class F>
void ForEachKeptSetting(Record& r, Title& t, F&& f) {
  for (int i = 0; i < 3; ++i) f(r.channelVolume[i], t.channelVolume[i]);
  f(r.textDelay, t.textDelay);
  f(r.autoWait, t.autoWait);
  f(r.noFadeMode, t.modes.noFadeMode);
  f(r.skipUnread, t.modes.skipUnread);
  f(r.windowOpacity, t.messageWindow.windowOpacity);
  for (int i = 0; i < 3; ++i) f(r.volumeKnobX[i], t.blockSliders.volumeKnobX[i]);
  f(r.textDelayKnobX, t.blockSliders.textDelayKnobX);
  f(r.autoWaitKnobX, t.blockSliders.autoWaitKnobX);
  f(r.windowOffset[0], t.messageWindow.windowOffset.x);
  f(r.windowOffset[1], t.messageWindow.windowOffset.y);
  f(r.windowOffsetLive[0], t.messageWindow.windowOffsetLive.x);
  f(r.windowOffsetLive[1], t.messageWindow.windowOffsetLive.y);
  auto& panel = t.optionsPanel;
  f(r.effects, panel.effects);
  f(r.contrast, panel.contrast);
  f(r.saturation, panel.saturation);
  f(r.addColour, panel.addColour);
  for (int i = 0; i < 3; ++i) f(r.colourMod[i], panel.display.c28[i]);
}

SettingsRecord SettingsOf(const CTitle& t) {
  SettingsRecord r;
  ForEachKeptSetting(r, t, [](auto& field, const auto& member) { field = member; });
  // In full screen the window keeps the virtual size for the next start.
  const bool windowed = GetGame().device.presentParams.Windowed != FALSE;
  r.windowWidth = windowed ? ClientWidth : ScreenWidth;
  r.windowHeight = windowed ? ClientHeight : ScreenHeight;
  return r;
}

void ApplySettings(CTitle& t, SettingsRecord r) {
  const SettingsRecord defaults = DefaultSettingsRecord(TextDelayMax, AutoWaitMax, ClientWidth, ClientHeight);
  const FullScreenSize full = AskFullScreenSize();
  ValidateSettingsRecord(r, defaults,
                         SettingsLimits{full.width, full.height, ClientWidth, ClientHeight, ScreenWidth, ScreenHeight});
  ForEachKeptSetting(std::as_const(r), t, [](const auto& field, auto& member) { member = field; });

  OptionsPanel& panel = t.optionsPanel;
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
        // A row that runs out of memory empties the list; the rest is not
        // tried, and the user learns why the list is gone.
        for (std::int32_t block : contents.playList) {
          if (AddPlayListEntry(*this, block)) continue;
          try {
            WriteErr(L"Out of memory while the saved play list was rebuilt: the play list is empty");
          } catch (const std::bad_alloc&) {
            // The log needs memory too; the start goes on without the line.
          }
          break;
        }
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
