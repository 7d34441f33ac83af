#include "SceneLoader.h"

#include <cstring>
#include <exception>
#include <string_view>

#include "ErrorLog.h"
#include "InputLimits.h"
#include "LineViews.h"
#include "NumberRead.h"
#include "ScriptParser.h"
#include "ScriptTokens.h"
#include "TextLines.h"
#include "text.h"
#include "window.h"

namespace {

constexpr std::size_t kHeaderTokens = 7;

void GetHeaderWord(std::wstring& field, std::wstring_view tok) {
  if (!IsFieldSet(tok)) return;
  std::wstring w = ReadWord(tok);
  if (!w.empty()) field = std::move(w);
}

void GetHeaderFlag(bool& field, std::wstring_view tok) {
  auto v = ReadInt32(tok);
  if (v && (*v == 0 || *v == 1)) field = *v == 1;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The member's kept lines, widened, each with the "\n" the parser expects;
// a line that does not convert becomes empty. The line strings of the
// previous file are reused, so a long script costs few allocations.
void WideLines(const BYTE* data, UINT32 size, std::vector<std::string_view>& narrow,
               std::vector<std::wstring>& wide) {
  KeptLineViews(data, size, narrow);
  wide.resize(narrow.size());
  const bool utf8 = plat::CurrentCodePage() == plat::CodePage::Utf8;
  for (std::size_t i = 0; i < narrow.size(); ++i) {
    std::wstring& line = wide[i];
    const std::string_view text = narrow[i];
    line.reserve(text.size() + 1);  // room for the "\n" without a second allocation
    if (utf8 && IsAscii(text)) {
      line.assign(text.begin(), text.end());  // ASCII is its own UTF-8
    } else if (!plat::NarrowToWide(text, line)) {
      line.clear();
    }
    line.push_back(L'\n');
  }
}

template <class T>
std::vector<T> Tight(std::vector<T>& from) {
  std::vector<T> to;
  to.reserve(from.size());
  for (T& item : from) to.push_back(std::move(item));
  from.clear();
  return to;
}

// Moves the closed scratch block into `b` with every list sized to its
// records, so the loaded script holds no spare capacity, while the scratch
// keeps its storage for the next block.
void TakeBlock(ScriptBlock& scratch, ScriptBlock& b) {
  b.messages = Tight(scratch.messages);
  b.images = Tight(scratch.images);
  b.posImages = Tight(scratch.posImages);
  b.sounds = Tight(scratch.sounds);
  b.effects = Tight(scratch.effects);
  b.moves = Tight(scratch.moves);
  b.colourChanges = Tight(scratch.colourChanges);
  b.next = std::move(scratch.next);
  b.transition = scratch.transition;
  b.rightClickBack = scratch.rightClickBack;
  b.stopSkip = scratch.stopSkip;
  b.backTarget = std::move(scratch.backTarget);
  b.altNext = std::move(scratch.altNext);
  b.label = std::move(scratch.label);
  b.groupNames = Tight(scratch.groupNames);
  scratch.Reset();
}

// Makes room for every block the files can hold (one per line that begins
// with "{"), so that a long script is neither moved while its list grows
// nor left with spare capacity. Files that are missing are left to the load.
void ReserveBlocks(const CPac& txtPac, const std::vector<std::string>& names, std::vector<ScriptBlock>& blocks) {
  std::size_t openers = 0;
  for (const std::string& name : names) {
    const BYTE* data = nullptr;
    UINT32 size = 0;
    if (!txtPac.Get(L"Txt\\" + WidenLine(name), &data, &size)) continue;
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    for (const char* line = text; line < end;) {
      if (*line == '{') ++openers;
      const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
      if (!lf) break;
      line = static_cast<const char*>(lf) + 1;
    }
  }
  blocks.reserve(blocks.size() + openers);
}

enum class PassResult { Done, NestedOpener };

// Image sets: "[" opens (the opener itself is not parsed), a line beginning
// with "]" closes after it has been parsed. Only the images are kept.
PassResult CollectImageSets(const std::vector<std::wstring>& lines, std::vector<ImageSet>& imageSets) {
  ScriptBlock scratch;
  bool open = false;
  for (std::size_t v = 0; v < lines.size(); ++v) {
    if (lines[v][0] == L'[') {
      if (open) return PassResult::NestedOpener;
      open = true;
      if (v + 1 >= lines.size()) break;  // the set's first line does not exist
      ++v;
    } else if (!open) {
      continue;
    }
    ParseScriptLine(scratch, v, imageSets, lines);
    if (lines[v][0] == L']') {
      imageSets.push_back(Tight(scratch.images));
      scratch.Reset();
      open = false;
    }
  }
  return PassResult::Done;
}

// Blocks: "{" is the header, a line beginning with "}" closes after it has
// been parsed. Unclosed blocks are dropped.
PassResult CollectBlocks(const std::vector<std::wstring>& lines, const std::vector<ImageSet>& imageSets,
                         std::vector<ScriptBlock>& blocks) {
  ScriptBlock scratch;
  bool open = false;
  for (std::size_t c = 0; c < lines.size(); ++c) {
    if (lines[c][0] == L'{') {
      if (open) return PassResult::NestedOpener;
      ReadBlockHeader(scratch, lines[c]);
      open = true;
      if (c + 1 >= lines.size()) break;  // the block's first line does not exist
      ++c;
    } else if (!open) {
      continue;
    }
    ParseScriptLine(scratch, c, imageSets, lines);
    if (lines[c][0] == L'}') {
      ScriptBlock closed;
      TakeBlock(scratch, closed);
      blocks.push_back(std::move(closed));
      open = false;
    }
  }
  return PassResult::Done;
}

// A script file beyond the limit is refused before its lines are split.
bool ScriptSizeAccepted(const std::wstring& member, UINT32 size) {
  if (size <= limits::kMaxScriptFileBytes) return true;
  WriteErr(member + L": larger than the player accepts (" + std::to_wstring(size) + L" bytes)");
  return false;
}

void ShowProgress(HWND window, std::size_t done, std::size_t total) {
  const double share = static_cast<double>(done) / static_cast<double>(total);
  const int percent = static_cast<int>(share * 100.0);
  const std::wstring title = L"Now Loading ." + std::to_wstring(percent) + L"%";
  SetWindowTextW(window, title.c_str());
}

}  // namespace

std::string MakeFileErrorText(const std::string& fileName) { return "File: " + fileName; }

void ReadBlockHeader(ScriptBlock& block, const std::wstring& line) {
  std::wstring_view t[kHeaderTokens];
  CutTokens(line, 1, [&](std::size_t slot, std::wstring_view tok) {
    if (slot < kHeaderTokens) t[slot] = tok;  // later tokens are ignored
  });
  GetHeaderWord(block.next, t[0]);
  GetHeaderFlag(block.transition, t[1]);
  GetHeaderFlag(block.rightClickBack, t[2]);
  GetHeaderWord(block.backTarget, t[3]);
  GetHeaderWord(block.altNext, t[4]);
  GetHeaderWord(block.label, t[5]);
  GetHeaderFlag(block.stopSkip, t[6]);
}

bool LoadScenes(std::vector<ScriptBlock>& blocks, std::vector<ImageSet>& imageSets, const CPac& txtPac,
                HWND window) {
  std::string current = "scene.txt";
  try {
    const BYTE* data = nullptr;
    UINT32 size = 0;
    if (!txtPac.Get(L"Txt\\scene.txt", &data, &size)) return false;
    if (!ScriptSizeAccepted(L"Txt\\scene.txt", size)) return false;
    std::vector<std::string> names;
    SplitLines(data, size, names);

    ReserveBlocks(txtPac, names, blocks);
    std::vector<std::string_view> narrow;
    std::vector<std::wstring> lines;
    for (std::size_t k = 0; k < names.size(); ++k) {
      current = LineText(names[k]);
      if (!txtPac.Get(L"Txt\\" + WidenLine(names[k]), &data, &size)) return false;
      if (!ScriptSizeAccepted(L"Txt\\" + WidenLine(names[k]), size)) return false;
      WideLines(data, size, narrow, lines);
      // Every set of a file is known before its blocks, so a block may copy
      // a set written further down.
      if (CollectImageSets(lines, imageSets) != PassResult::Done) return false;
      if (CollectBlocks(lines, imageSets, blocks) != PassResult::Done) return false;
      ShowProgress(window, k + 1, names.size());
    }
  } catch (const std::exception& e) {
    WriteErrA(MakeFileErrorText(current) + "\n" + e.what());
    return false;
  }
  // The game scene starts by indexing a block, so a script without one
  // cannot run.
  if (blocks.empty()) {
    WriteErr(L"Txt\\scene.txt: the script holds no block");
    return false;
  }
  return true;
}
