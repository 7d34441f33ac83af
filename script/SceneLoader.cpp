#include "SceneLoader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

#include "ErrorLog.h"
#include "HeapPages.h"
#include "InputLimits.h"
#include "LineViews.h"
#include "NumberRead.h"
#include "ScriptParser.h"
#include "ScriptTokens.h"
#include "TextLines.h"
#include "Text.h"
#include "Window.h"

namespace {

constexpr std::size_t kHeaderTokens = 7;
// Roughly what a loaded script holds per byte of its text.
constexpr std::size_t kHeldPerTextByte = 16;

void ReadHeader(ScriptBlock& block, std::wstring_view line);

void GetHeaderWord(std::wstring& field, std::wstring_view tok) {
  if (!IsFieldSet(tok)) return;
  std::wstring w = ReadWord(tok);
  if (!w.empty()) field = std::move(w);
}

void GetHeaderFlag(bool& field, std::wstring_view tok) {
  auto v = ReadInt32(tok);
  if (v && (*v == 0 || *v == 1)) field = *v == 1;
}

// A file's kept lines, widened, each with the "\n" the parser expects; a
// line that does not convert becomes just the "\n". All of them live in one
// buffer, reused from file to file, and `lines` views into it: a long script
// costs a handful of allocations instead of one per line.
class WideLines {
 public:
  const std::vector<std::wstring_view>& Lines() const { return lines_; }

  void Read(const BYTE* data, UINT32 size) {
    KeptLineViews(data, size, narrow_);
    std::size_t room = 0;
    for (std::string_view text : narrow_) room += text.size() + 1;  // never more units than bytes
    if (buffer_.size() < room) buffer_.resize(room);
    ends_.clear();
    ends_.reserve(narrow_.size());
    const bool utf8 = plat::CurrentCodePage() == plat::CodePage::Utf8;
    wchar_t* out = buffer_.data();
    for (std::string_view text : narrow_) {
      if (utf8) {
        WidenUtf8(text, out);
      } else if (plat::NarrowToWide(text, scratch_) && scratch_.size() <= text.size()) {
        out = std::copy(scratch_.begin(), scratch_.end(), out);
      }
      *out++ = L'\n';
      ends_.push_back(static_cast<std::size_t>(out - buffer_.data()));
    }
    lines_.clear();
    lines_.reserve(ends_.size());
    std::size_t from = 0;
    for (std::size_t to : ends_) {
      lines_.emplace_back(buffer_.data() + from, to - from);
      from = to;
    }
  }

 private:
  // Strict UTF-8, as the platform's conversion: a line with a stray or
  // missing continuation byte, an overlong form, a surrogate or a value past
  // U+10FFFF converts to nothing (`out` stays where it was). Decoded here
  // straight into the buffer; most script lines are plain ASCII.
  static void WidenUtf8(std::string_view text, wchar_t*& out) {
    wchar_t* at = out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
      const unsigned b0 = *p;
      if (b0 < 0x80) {
        *at++ = static_cast<wchar_t>(b0);
        ++p;
        continue;
      }
      std::size_t len;
      char32_t cp;
      char32_t min;
      if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
      else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
      else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
      else return;
      if (static_cast<std::size_t>(end - p) < len) return;
      for (std::size_t k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return;
        cp = (cp << 6) | (p[k] & 0x3F);
      }
      if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
      *at++ = static_cast<wchar_t>(cp);
      p += len;
    }
    out = at;
  }

  std::vector<std::string_view> narrow_;
  std::vector<wchar_t> buffer_;
  std::vector<std::size_t> ends_;
  std::vector<std::wstring_view> lines_;
  std::wstring scratch_;
};

template <class T>
std::vector<T> Tight(std::vector<T>& from) {
  std::vector<T> to;
  to.reserve(from.size());
  for (T& item : from) to.push_back(std::move(item));
  from.clear();
  return to;
}

// Makes room for every block the files can hold (one per line that begins
// with "{"), so that a long script is neither moved while its list grows
// nor left with spare capacity. Files that are missing are left to the load.
// Returns the size of the files' text.
std::size_t ReserveBlocks(const CPac& txtPac, const std::vector<std::string>& names,
                          std::vector<ScriptBlock>& blocks) {
  std::size_t openers = 0;
  std::size_t text = 0;
  for (const std::string& name : names) {
    const BYTE* data = nullptr;
    UINT32 size = 0;
    if (!txtPac.Get(L"Txt\\" + WidenLine(name), &data, &size)) continue;
    text += size;
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    for (const char* line = begin; line < end;) {
      if (*line == '{') ++openers;
      const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
      if (!lf) break;
      line = static_cast<const char*>(lf) + 1;
    }
  }
  blocks.reserve(blocks.size() + openers);
  return text;
}

enum class PassResult { Done, NestedOpener };

// Image sets: "[" opens (the opener itself is not parsed), a line beginning
// with "]" closes after it has been parsed. Only the images are kept.
PassResult CollectImageSets(const std::vector<std::wstring_view>& lines, std::vector<ImageSet>& imageSets,
                            heappages::BulkHeap& heap) {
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
    ParseScriptLine(scratch, lines[v], imageSets);
    if (lines[v][0] == L']') {
      imageSets.push_back(Tight(scratch.images));
      scratch.Reset();
      open = false;
      heap.Grown();
    }
  }
  return PassResult::Done;
}

// Gives each of a block's lists the room its lines will fill, so the loaded
// script holds no spare capacity and no record is moved while a list grows.
void ReserveLists(ScriptBlock& block, const std::vector<std::wstring_view>& lines, std::size_t first,
                  const std::vector<ImageSet>& imageSets) {
  ScriptLineCounts n;
  for (std::size_t i = first; i < lines.size() && lines[i][0] != L'{'; ++i) {
    CountScriptLine(lines[i], imageSets, n);
    if (lines[i][0] == L'}') break;
  }
  block.messages.reserve(n.messages);
  block.images.reserve(n.images);
  block.posImages.reserve(n.posImages);
  block.sounds.reserve(n.sounds);
  block.effects.reserve(n.effects);
  block.moves.reserve(n.moves);
  block.colourChanges.reserve(n.colourChanges);
  block.groupNames.reserve(n.groupNames);
}

// Blocks: "{" is the header, a line beginning with "}" closes after it has
// been parsed. Each block is parsed where it will stay, at the end of
// `blocks`; one that is not closed (or whose load fails) is taken off again.
PassResult CollectBlocks(const std::vector<std::wstring_view>& lines, const std::vector<ImageSet>& imageSets,
                         std::vector<ScriptBlock>& blocks, heappages::BulkHeap& heap) {
  bool open = false;
  try {
    for (std::size_t c = 0; c < lines.size(); ++c) {
      if (lines[c][0] == L'{') {
        if (open) {
          blocks.pop_back();
          return PassResult::NestedOpener;
        }
        ScriptBlock& opened = blocks.emplace_back();
        open = true;
        ReadHeader(opened, lines[c]);
        if (c + 1 >= lines.size()) break;  // the block's first line does not exist
        ++c;
        ReserveLists(opened, lines, c, imageSets);
      } else if (!open) {
        continue;
      }
      ParseScriptLine(blocks.back(), lines[c], imageSets);
      if (lines[c][0] == L'}') {
        open = false;
        heap.Grown();
      }
    }
  } catch (...) {
    if (open) blocks.pop_back();
    throw;
  }
  if (open) blocks.pop_back();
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

void ReadBlockHeader(ScriptBlock& block, const std::wstring& line) { ReadHeader(block, line); }

namespace {

void ReadHeader(ScriptBlock& block, std::wstring_view line) {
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

}  // namespace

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

    const std::size_t kept = blocks.size();
    const std::size_t textBytes = ReserveBlocks(txtPac, names, blocks);
    // The records about to be made are many and small, together about
    // sixteen times the text (wide characters, fixed-size records): the heap
    // they go to is prepared as it grows, and so is the block list.
    heappages::BulkHeap heap(textBytes * kHeldPerTextByte);
    heap.Prepare(blocks.data() + kept, (blocks.capacity() - kept) * sizeof(ScriptBlock));
    WideLines lines;
    for (std::size_t k = 0; k < names.size(); ++k) {
      current = LineText(names[k]);
      if (!txtPac.Get(L"Txt\\" + WidenLine(names[k]), &data, &size)) return false;
      if (!ScriptSizeAccepted(L"Txt\\" + WidenLine(names[k]), size)) return false;
      lines.Read(data, size);
      heap.Grown();
      // Every set of a file is known before its blocks, so a block may copy
      // a set written further down.
      if (CollectImageSets(lines.Lines(), imageSets, heap) != PassResult::Done) return false;
      if (CollectBlocks(lines.Lines(), imageSets, blocks, heap) != PassResult::Done) return false;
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
