/*
 * Keeps one compiled speaker pattern in a function-local static, replaced by each
 * CompileSpeakerPattern call, and uses it to split message lines. Until a compile succeeds,
 * SplitSpeaker reports no match, so AppendMessageText appends every line whole.
 */
#include "Speaker.h"

#include <memory>
#include <regex>

#include "ErrorLog.h"
#include "ScriptRecords.h"
#include "Text.h"

namespace {
std::unique_ptr<std::wregex>& Pattern() {
  static std::unique_ptr<std::wregex> pattern;
  return pattern;
}
}  // namespace

bool CompileSpeakerPattern(const std::wstring& pattern) {
  // Cleared first so that a failed compile leaves no pattern rather than the previous one.
  Pattern().reset();
  try {
    Pattern() = std::make_unique<std::wregex>(pattern, std::regex::ECMAScript);
    return true;
  } catch (const std::regex_error& e) {
    WriteErrA("SpeakerPattern: " + plat::WideToUtf8(pattern) + ": " + e.what());
    return false;
  }
}

bool SplitSpeaker(const std::wstring& text, std::wstring& name, std::wstring& speech) {
  const std::wregex* pattern = Pattern().get();
  if (!pattern) return false;
  std::wsmatch m;
  // A pathological pattern can exhaust the matcher's stack; that line then
  // has no speaker.
  try {
    if (!std::regex_match(text, m, *pattern)) return false;
  } catch (const std::regex_error&) {
    return false;
  }
  // With a one-group pattern, speech comes out empty, so a matching line passes its name to the
  // callback but adds no text.
  name = m.size() > 1 ? m[1].str() : std::wstring();
  speech = m.size() > 2 ? m[2].str() : std::wstring();
  return true;
}

void AppendMessageText(const std::vector<MsgLine>& messages, std::wstring& text,
                       const std::function<void(const std::wstring&)>& name) {
  for (const MsgLine& m : messages) {
    // Empty lines reach neither the pattern nor the name callback.
    if (m.text.empty()) continue;
    std::wstring speaker, speech;
    if (SplitSpeaker(m.text, speaker, speech)) {
      if (name) name(speaker);
      text += speech;
    } else {
      text += m.text;
    }
  }
}
