// The speaker split of message lines: the configured pattern, compiled once
// at start-up, splits a line into the speaker's name and the speech.
#pragma once

#include <string>

// Compiles `pattern` (ECMAScript grammar). An invalid pattern is logged once
// and then splits nothing. False when it did not compile.
bool CompileSpeakerPattern(const std::wstring& pattern);
// A full match of the compiled pattern: group 1 the name, group 2 the
// speech (a group the pattern lacks is empty). False without a match.
bool SplitSpeaker(const std::wstring& text, std::wstring& name, std::wstring& speech);
