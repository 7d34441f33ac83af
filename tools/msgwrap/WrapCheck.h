// The demo build's check that no message row of the script ends inside a
// word. The player cuts every msg line into chunks of CharsPerLine
// characters, takes the speaker's name off each chunk that matches the
// speaker pattern, joins what is left and lays it out CharsPerLine glyphs a
// row; a word that straddles a row end is shown torn in two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptRecords.h"

namespace msgwrap {

// The glyphs the player shows for `block`: the speech of every message
// chunk in order, speaker names removed, joined without separator, by the
// player's own join (AppendMessageText). The speaker pattern must be
// compiled (CompileSpeakerPattern) first.
std::wstring ShownText(const ScriptBlock& block);

struct BrokenWord {
  std::size_t row = 0;  // the row the word starts on, from 0
  std::wstring word;    // the whole word, both parts
  std::wstring before;  // the row it starts on
  std::wstring after;   // the row it goes on in
};

// Every word of `text` that a row end (every `perRow` glyphs) splits. A
// word is a run of characters other than blanks; Japanese kana, ideographs
// and full-width forms may end a row anywhere, as they do in print.
std::vector<BrokenWord> FindBrokenWords(std::wstring_view text, std::uint32_t perRow);

// Checks every block with message text; writes one line per broken word to
// `out`, naming the block and the word. True when no word is broken.
bool CheckBlocks(const std::vector<ScriptBlock>& blocks, std::uint32_t perRow, std::ostream& out);

// The whole check on a packed text archive: its configuration, speaker
// pattern and scene files, read the way the player reads them. 0 when every
// row ends between words, 1 when a word is broken, 2 when the archive or its
// script does not load; the reasons go to `out`.
int CheckArchive(const std::wstring& txtPac, std::ostream& out);

}  // namespace msgwrap
