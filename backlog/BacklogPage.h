// One page of the message history: rendered lines, with a jump-back icon per
// block and a voice-replay icon per voiced block. Pages are values; their
// sprites and icons are shared between copies.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Font.h"
#include "Quad.h"

// The texture key of a message line in the backlog; lines with equal texts
// share one texture.
inline std::wstring BacklogLineKey(const std::wstring& text) { return text + L"Backlog"; }

// The separator line's key. It begins with a line break, which no message
// line holds, so no line's key can ever equal it.
inline constexpr const wchar_t* kBacklogSeparatorKey = L"\n----Backlog";

struct BacklogPage {
  std::vector<std::shared_ptr<CFont>> lines;
  std::vector<std::shared_ptr<CQuad>> voiceIcons;
  std::vector<std::int32_t> voiceIconLine;
  std::vector<std::wstring> voiceName;
  std::vector<std::int32_t> jumpIconLine;
  std::vector<std::shared_ptr<CQuad>> jumpIcons;
  std::vector<std::int32_t> jumpIconBlock;
  std::vector<std::int32_t> voiceIconBlock;
  std::int32_t scroll = 0;
  // Each message-line sprite by its block; separator lines are not entered.
  std::multimap<std::int32_t, std::shared_ptr<CFont>> linesByBlock;
};
