/*
 * Reads the start-up texts out of the loaded archives and prepares the device once the window
 * exists. Member texts pass through MemberLines, which refuses one over the player's size limit
 * with a log line and leaves that text for the caller; LoadStartupConfig and CheckGameId turn any
 * refusal into the start-up failure note.
 */
#include "Startup.h"

#include <vector>

#include "Config.h"
#include "DefaultRenderState.h"
#include "ErrorLog.h"
#include "Game.h"
#include "InputLimits.h"
#include "Pac.h"
#include "TextLines.h"
#include "D3DXCheck.h"
#include "Shell.h"
#include "StartupCheck.h"
#include "Text.h"

namespace {
// Where a user learns to install the system's OpenGL drivers.
constexpr const wchar_t* kDriverPage = L"https://wiki.debian.org/GraphicsCard";

// The log line, and the same words for the caller to tell the user.
bool Refuse(const std::wstring& reason, std::wstring* refusal) {
  WriteErr(reason);
  if (refusal) *refusal = reason;
  return false;
}

// Start-up's line on standard error names what the log names.
void NoteRefusal(const std::wstring& refusal) {
  // An empty refusal means a failure that logged nothing, so no note replaces the caller's own
  // reason.
  if (!refusal.empty()) plat::NoteStartupFailure(plat::WideToUtf8(refusal));
}

bool MemberLines(const CPac& pac, const std::wstring& name, std::vector<std::string>& lines,
                 std::wstring* refusal) {
  const BYTE* data = nullptr;
  UINT32 size = 0;
  if (!pac.Get(name, &data, &size)) return false;
  if (size > limits::kMaxScriptFileBytes) {
    return Refuse(name + L": larger than the player accepts (" + std::to_wstring(size) + L" bytes)", refusal);
  }
  SplitLines(data, size, lines);
  return true;
}
}  // namespace

bool CheckDirectX() {
  // When the check fails the user is asked, and answering yes opens kDriverPage; start-up fails
  // either way.
  if (D3DXCheckVersion(0x80000020, 43)) return true;
  if (MessageBoxW(nullptr,
                  L"最新のDirectXが見つからなかったため起動できません。\nDirectXをインストールしますか？",
                  nullptr, MB_YESNO | MB_ICONERROR) == IDYES) {
    ShellExecuteW(nullptr, nullptr, kDriverPage, nullptr, nullptr, SW_SHOWNORMAL);
  }
  return false;
}

bool LoadStartupConfig() {
  std::vector<std::string> lines;
  std::wstring refusal;
  // The config is parsed only when the member was read; a refusal from either step is noted.
  const bool read = MemberLines(GetTxtPac(), L"Txt\\config.txt", lines, &refusal) &&
                    ReadStartupConfig(lines, &refusal);
  if (!read) NoteRefusal(refusal);
  return read;
}

bool CheckGameId() {
  std::wstring refusal;
  const bool agree = AgreeGameIds(GetTxtPac(), ResPac, GetIdPac(), GetGameId(), &refusal);
  if (!agree) NoteRefusal(refusal);
  return agree;
}

bool AgreeGameIds(const CPac& txtPac, const CPac& resPac, const CPac& idPac, std::wstring& gameId,
                  std::wstring* refusal) {
  std::vector<std::string> txt, res, id;
  if (!MemberLines(txtPac, L"Txt\\id.txt", txt, refusal)) return false;
  if (txt.empty()) return Refuse(L"Txt\\id.txt: no game id line", refusal);
  // Res\id.txt and ID\id.txt must hold exactly one line and Txt\id.txt at least one; a wrong line
  // count, like a missing member, leaves no refusal.
  if (!MemberLines(resPac, L"Res\\id.txt", res, refusal) || res.size() != 1) return false;
  if (!MemberLines(idPac, L"ID\\id.txt", id, refusal) || id.size() != 1) return false;
  std::wstring txtId = WidenLine(txt[0]);
  std::wstring resId = WidenLine(res[0]);
  std::wstring idId = WidenLine(id[0]);
  if (resId != txtId || idId != txtId || idId != resId) return false;
  gameId = txtId;
  return true;
}

void PrepareGameDevice() {
  CGame& game = GetGame();
  SetWindowTextW(game.hwnd, L"Now Loading .0%");
  SetDefaultRenderStates();
  CreateDefaultRenderTarget();
  // As the reset callback, this remakes the target after every reset, and on a plain device the
  // default states too.
  game.SetResetCallback([] { return CreateDefaultRenderTarget(); });
  game.device.clearFlags = D3DCLEAR_TARGET;
  game.device.clearColor = 0;
  game.device.clearZ = 1.0f;
  game.device.clearStencil = 0;
}
