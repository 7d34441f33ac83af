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
