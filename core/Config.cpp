/*
 * Holds the start-up configuration as process-wide values and fills them, by position, from the
 * kept lines of Txt\config.txt. ReadStartupConfig widens the first 17 lines and parses each
 * numeric line into its global. It puts each text line into one of five shared strings, then
 * refuses values that would break sizing. ResetStartupConfig returns everything to zero and empty,
 * so a later read starts from the same presets.
 */
#include "Config.h"

#include "ErrorLog.h"
#include "NumberRead.h"
#include "TextLines.h"

std::int32_t ScreenWidth = 0;
std::int32_t ScreenHeight = 0;
std::uint32_t FontHeight = 0;
std::uint32_t TextColor = 0;
std::uint32_t CharsPerLine = 0;
float TextOffsetX = 0;
float TextOffsetY = 0;
float NameOffsetX = 0;
float NameOffsetY = 0;
std::uint32_t DefaultTransitionMs = 0;
std::uint32_t BacklogPageBlocks = 0;
std::uint32_t TextDelayMax = 0;
std::uint32_t AutoWaitMax = 0;

int ClientWidth = 0;
int ClientHeight = 0;
int MouseWheelDelta = 0;
bool QuitConfirmShown = false;

namespace {
// Made on first use and kept until exit.
std::wstring& SharedText(int which) {
  // Indices 0 to 4 belong to the five getters below; the array is never freed, so references stay
  // valid during exit.
  static std::wstring* texts = new std::wstring[5];
  return texts[which];
}

template <class T, class R>
void Assign(T& target, const R& read) {
  // A line with no readable number leaves the target at its preset, which is zero after
  // ResetStartupConfig; the checks in ReadStartupConfig then catch this for the screen and font
  // values.
  if (read) target = *read;
}

// The log line, and the same words for the caller to tell the user.
bool Refuse(const wchar_t* reason, std::wstring* refusal) {
  WriteErr(reason);
  // The refusal pointer may be null; the log line is written either way.
  if (refusal) *refusal = reason;
  return false;
}
}  // namespace

std::wstring& GetTitleName() { return SharedText(0); }
std::wstring& GetGameId() { return SharedText(1); }
std::wstring& GetStartLabel() { return SharedText(2); }
std::wstring& GetMessageWindowImage() { return SharedText(3); }
std::wstring& GetSpeakerPattern() { return SharedText(4); }

void ResetStartupConfig() {
  ScreenWidth = ScreenHeight = 0;
  FontHeight = TextColor = CharsPerLine = 0;
  TextOffsetX = TextOffsetY = NameOffsetX = NameOffsetY = 0;
  DefaultTransitionMs = BacklogPageBlocks = TextDelayMax = AutoWaitMax = 0;
  ClientWidth = ClientHeight = 0;
  MouseWheelDelta = 0;
  QuitConfirmShown = false;
  for (int i = 0; i < 5; ++i) SharedText(i).clear();
}

bool ReadStartupConfig(const std::vector<std::string>& lines, std::wstring* refusal) {
  if (lines.size() < kConfigValueCount) {
    return Refuse(L"Txt\\config.txt: fewer than 17 configuration lines", refusal);
  }
  std::wstring v[kConfigValueCount];
  // A line that fails to widen becomes empty, so its number reads as none and its word as empty.
  for (std::size_t i = 0; i < kConfigValueCount; ++i) v[i] = WidenLine(lines[i]);

  GetTitleName() = v[0];
  Assign(ScreenWidth, ReadInt32(v[1]));
  Assign(ScreenHeight, ReadInt32(v[2]));
  Assign(FontHeight, ReadUInt32(v[3]));
  Assign(TextColor, ReadHex32(v[4]));
  Assign(CharsPerLine, ReadUInt32(v[5]));
  Assign(TextOffsetX, ReadFloat(v[6]));
  Assign(TextOffsetY, ReadFloat(v[7]));
  Assign(NameOffsetX, ReadFloat(v[8]));
  Assign(NameOffsetY, ReadFloat(v[9]));
  Assign(DefaultTransitionMs, ReadUInt32(v[10]));
  Assign(BacklogPageBlocks, ReadUInt32(v[11]));
  // Only the first blank-separated word is kept: "  a.png rest" gives "a.png".
  GetMessageWindowImage() = ReadWord(v[12]);
  Assign(TextDelayMax, ReadUInt32(v[13]));
  Assign(AutoWaitMax, ReadUInt32(v[14]));
  GetStartLabel() = ReadWord(v[15]);
  GetSpeakerPattern() = ReadWord(v[16]);

  // Each of these later divides by the value or sizes memory from it.
  if (ScreenWidth <= 0 || ScreenHeight <= 0) {
    return Refuse(L"Txt\\config.txt: the screen size must be positive", refusal);
  }
  // The backlog shows ScreenHeight / FontHeight whole lines; a font taller
  // than the screen leaves it none.
  if (FontHeight == 0 || FontHeight > static_cast<std::uint32_t>(ScreenHeight)) {
    return Refuse(L"Txt\\config.txt: the font height must be from 1 to the screen height", refusal);
  }
  if (CharsPerLine == 0 || CharsPerLine > 4096) {
    return Refuse(L"Txt\\config.txt: characters per line must be from 1 to 4096", refusal);
  }
  return true;
}
