// The game scene over a test script, with direct steps from block to block:
// each step clears the current block and builds the next one, as an advance
// does, without the rest of the advance (logging, layout, skins).
#pragma once

#include <string>
#include <vector>

#include "TitleFixture.h"

namespace buildtest {

class BuildFixture : public titletest::TitleFixture {
 protected:
  // Leaves the current block for block `index`.
  void Go(std::int32_t index) {
    title->previousBlock = title->currentBlock;
    title->ClearBlock(title->currentBlock);
    title->currentBlock = index;
    title->BuildBlock();
  }
  ScriptBlock& Block(std::size_t index) { return title->blocks.at(index); }
  ScriptBlock& Current() { return title->Current(); }

  // The sound commands recorded since RecordSounds, without the unloads of
  // an empty name (a channel that was idle already), which change nothing.
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    for (const std::string& line : soundLog) {
      if (line != "UnloadSound ") out.push_back(line);
    }
    return out;
  }

  static bool HasTextTexture(const std::wstring& key) {
    return GetGame().textTextures.count(key) != 0 && Texture(key) != nullptr;
  }
};

// The first block of a test script, carrying the start label of the demo
// configuration.
inline std::string StartHeader() { return "{-1 1 0 -1 -1 start 0\n"; }
inline std::string Header() { return "{-1 1 0 -1 -1 -1 0\n"; }

}  // namespace buildtest
