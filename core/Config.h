// The 17 start-up configuration values, the game id and the other
// process-wide values written by start-up and the window procedure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern std::int32_t ScreenWidth;
extern std::int32_t ScreenHeight;
extern std::uint32_t FontHeight;
extern std::uint32_t TextColor;
extern std::uint32_t CharsPerLine;
extern float TextOffsetX;
extern float TextOffsetY;
extern float NameOffsetX;
extern float NameOffsetY;
extern std::uint32_t DefaultTransitionMs;
extern std::uint32_t BacklogPageBlocks;
extern std::uint32_t TextDelayMax;
extern std::uint32_t AutoWaitMax;

// Current client size; start as the virtual screen size.
extern int ClientWidth;
extern int ClientHeight;
// Last wheel delta (120 per notch, positive away from the user); cleared by its reader.
extern int MouseWheelDelta;
// The quit confirmation is showing.
extern bool QuitConfirmShown;

std::wstring& GetTitleName();
std::wstring& GetGameId();
std::wstring& GetStartLabel();
std::wstring& GetMessageWindowImage();
std::wstring& GetSpeakerPattern();

constexpr std::size_t kConfigValueCount = 17;

// Reads the values by position from the kept lines of Txt\config.txt.
// False (with one log line) when the file is too short or a value would
// break the program: a non-positive screen size, a font height of 0 or over
// the screen height, or a characters-per-line of 0 or over 4096. The log
// line's text is also left in `refusal` when one is given.
bool ReadStartupConfig(const std::vector<std::string>& lines, std::wstring* refusal = nullptr);

// Puts every value back to its initial state (for tests).
void ResetStartupConfig();
