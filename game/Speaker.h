// The speaker split of message lines: the configured pattern, compiled once
// at start-up, splits a line into the speaker's name and the speech; and
// the join of a block's lines into the text it shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct MsgLine;

// Compiles `pattern` (ECMAScript grammar). An invalid pattern is logged once
// and then splits nothing. False when it did not compile.
bool CompileSpeakerPattern(const std::wstring& pattern);
// A full match of the compiled pattern: group 1 the name, group 2 the
// speech (a group the pattern lacks is empty). False without a match.
bool SplitSpeaker(const std::wstring& text, std::wstring& name, std::wstring& speech);
// Appends to `text` the message text a block shows: the speech of each of
// its message lines in order (the parser has cut every msg line into
// CharsPerLine chunks, so the name comes off a chunk, not off the whole
// line), joined without a separator; a line that is no speaker's line goes
// in whole. `name`, when given, sees each speaker's name before its speech
// is added.
void AppendMessageText(const std::vector<MsgLine>& messages, std::wstring& text,
                       const std::function<void(const std::wstring&)>& name = {});
