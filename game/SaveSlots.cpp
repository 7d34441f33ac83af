// Save slots: a button's argument 1 names a file in the per-user folder
// that keeps the block to return to, the logged blocks and a caption the
// slot's buttons show.
#include "BacklogGeometry.h"
#include "Config.h"
#include "ErrorLog.h"
#include "NumberRead.h"
#include "SaveFile.h"
#include "Title.h"
#include "UserFiles.h"
#include "Shell.h"
#include "Timer.h"
#include "Window.h"

namespace {

// The slot number of a slot text, read the way the block build reads it
// for the captions, so a save and a build agree on the caption entry.
std::int32_t SlotNumber(const std::wstring& slot) { return ReadInt32(slot).value_or(0); }

// The slot's file; false when the name would not be a plain file name in
// the per-user folder.
bool SlotPath(const std::wstring& slot, std::wstring& path) {
  return UserFilePath(GetTitleName() + L"Save" + slot + L".dat", path);
}

}  // namespace

void CTitle::SaveToSlot(const std::wstring& slot, FloatPoint buttonPos) {
  saveSlot = SlotNumber(slot);
  std::wstring path;
  if (!SlotPath(slot, path)) {
    WriteErr(L"Not a usable save slot: " + slot);
    return;
  }
  ShowSystemCursor(IDC_WAIT);

  std::tm local{};
  if (!plat::LocalTimeNow(local)) local = std::tm{};
  const std::uint32_t length = CharsPerLine + 9;
  const std::vector<std::uint16_t> units = backlog::ComposeCaption(local, blockText, length);
  const std::vector<std::uint8_t> bytes = backlog::EncodeSaveFile(previousBlock, loggedBlocks, units);
  if (!WriteFileAtomically(path, bytes.data(), bytes.size())) {
    // The old save and its caption stay.
    WriteErr(L"Could not write " + path + L": " + plat::LastErrorText());
    ShowSystemCursor(IDC_ARROW);
    return;
  }

  const std::wstring caption = backlog::CaptionText(units);
  CGame& game = GetGame();
  if (!caption.empty()) game.CreateTextTexture(caption, caption, -static_cast<LONG>(FontHeight), 0xFFFFFFFFu,
                                               0xFFFFFFFFu, 0);
  if (saveSlot >= 0 && static_cast<std::size_t>(saveSlot) < saveCaptions.size()) {
    std::shared_ptr<CFont>& sprite = saveCaptions[static_cast<std::size_t>(saveSlot)];
    if (sprite && sprite->quad) {
      sprite->quad->SetTexture(caption);
    } else {
      sprite = MakeFont();
      sprite->Create(caption, &game.device);
    }
    if (sprite->quad) {
      sprite->quad->position[0] = buttonPos.x + 4.0f;
      sprite->quad->position[1] = buttonPos.y + 4.0f;
    }
  }
  RefreshLayout();
  ShowSystemCursor(IDC_ARROW);
}

bool CTitle::LoadFromSlot(const std::wstring& slot) {
  saveSlot = SlotNumber(slot);
  std::wstring path;
  if (!SlotPath(slot, path)) return false;
  backlog::SavedPosition saved;
  if (backlog::ReadSavedPosition(path, static_cast<std::int32_t>(blocks.size()), saved) != backlog::SaveRead::kOk)
    return false;

  HWND hwnd = GetGame().hwnd;
  SetWindowTextW(hwnd, L"Now Loading .");
  ShowSystemCursor(IDC_WAIT);
  loggedBlocks.clear();
  ResetBacklog();
  replayEndBlock = -1;
  pendingJump = saved.block;
  const auto n = static_cast<std::int64_t>(saved.logged.size());
  for (std::int64_t k = 1; k <= n; ++k) {
    const std::int32_t b = saved.logged[static_cast<std::size_t>(k - 1)];
    if (b != -1 && IsBlockIndex(b)) AddToBacklog(b);
    const std::wstring title = L"Now Loading ." + std::to_wstring(backlog::ProgressPercent(k, n)) + L"%";
    SetWindowTextW(hwnd, title.c_str());
  }
  ShowSystemCursor(IDC_ARROW);
  SetWindowTextW(hwnd, GetGameId().c_str());
  return true;
}
