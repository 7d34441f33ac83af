/*
 * Reports message rows the player would end inside a word. CheckArchive loads, in order, the
 * archive, its configuration, the speaker pattern and the scenes. CheckBlocks then takes each
 * block's shown text, and FindBrokenWords tests every row boundary in it.
 */
#include "WrapCheck.h"

#include "Config.h"
#include "Pac.h"
#include "SceneLoader.h"
#include "Speaker.h"
#include "Text.h"
#include "TextLines.h"

namespace msgwrap {

namespace {

// Blanks are the space, the tab and the ideographic space U+3000.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\x3000'; }

// Scripts that set no blanks between words: a row may end after any of them.
bool BreaksAnywhere(wchar_t c) {
  const auto u = static_cast<std::uint32_t>(c);
  // These ranges cover CJK punctuation and kana, ideographs, compatibility ideographs, and half-
  // and full-width forms.
  return (u >= 0x3001 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFF00 && u <= 0xFFEF);
}

bool InWord(wchar_t c) { return !IsBlank(c) && !BreaksAnywhere(c); }

// substr stops at the end of the text, so the last row may be short.
std::wstring Row(std::wstring_view text, std::size_t row, std::uint32_t perRow) {
  const std::size_t start = row * perRow;
  return std::wstring(text.substr(start, perRow));
}

std::string BlockName(const ScriptBlock& b, std::size_t index) {
  std::string name = "block " + std::to_string(index);
  if (!b.label.empty()) name += " '" + plat::WideToUtf8(b.label) + "'";
  return name;
}

}  // namespace

std::wstring ShownText(const ScriptBlock& block) {
  std::wstring shown;
  AppendMessageText(block.messages, shown);
  return shown;
}

std::vector<BrokenWord> FindBrokenWords(std::wstring_view text, std::uint32_t perRow) {
  std::vector<BrokenWord> broken;
  if (perRow == 0) return broken;  // one row: nothing breaks
  // A boundary at the very end of the text is not a break. A word longer than a row is reported
  // once for each boundary it crosses.
  for (std::size_t end = perRow; end < text.size(); end += perRow) {
    // With perRow 10, "hello world again" breaks "world" between "hello worl" and "d again".
    if (!InWord(text[end - 1]) || !InWord(text[end])) continue;
    std::size_t first = end - 1, last = end;
    while (first > 0 && InWord(text[first - 1])) --first;
    while (last + 1 < text.size() && InWord(text[last + 1])) ++last;
    BrokenWord w;
    w.row = first / perRow;
    w.word = std::wstring(text.substr(first, last + 1 - first));
    w.before = Row(text, end / perRow - 1, perRow);
    w.after = Row(text, end / perRow, perRow);
    broken.push_back(std::move(w));
  }
  return broken;
}

bool CheckBlocks(const std::vector<ScriptBlock>& blocks, std::uint32_t perRow, std::ostream& out) {
  bool clean = true;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // Checking continues past failures, so one run lists every broken word.
    for (const BrokenWord& w : FindBrokenWords(ShownText(blocks[i]), perRow)) {
      clean = false;
      out << BlockName(blocks[i], i) << ": the word \"" << plat::WideToUtf8(w.word) << "\" is broken at the end of row "
          << (w.row + 1) << " of " << perRow << " characters: \"" << plat::WideToUtf8(w.before) << "\" / \""
          << plat::WideToUtf8(w.after) << "\"\n";
    }
  }
  return clean;
}

int CheckArchive(const std::wstring& txtPac, std::ostream& out) {
  CPac pac;
  if (!pac.Load(txtPac)) {
    out << plat::WideToUtf8(txtPac) << " does not load\n";
    return 2;
  }
  const BYTE* data = nullptr;
  UINT32 size = 0;
  if (!pac.Get(L"Txt\\config.txt", &data, &size)) {
    out << "Txt\\config.txt is missing\n";
    return 2;
  }
  std::vector<std::string> lines;
  SplitLines(data, size, lines);
  if (!ReadStartupConfig(lines)) {
    out << "Txt\\config.txt is not a valid configuration\n";
    return 2;
  }
  // The pattern must be compiled before ShownText runs.
  if (!CompileSpeakerPattern(GetSpeakerPattern())) {
    out << "the speaker pattern does not compile\n";
    return 2;
  }
  std::vector<ScriptBlock> blocks;
  std::vector<ImageSet> imageSets;
  if (!LoadScenes(blocks, imageSets, pac, nullptr)) {
    out << "the script does not load\n";
    return 2;
  }
  return CheckBlocks(blocks, CharsPerLine, out) ? 0 : 1;
}

}  // namespace msgwrap
