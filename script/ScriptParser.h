// The script line parser: one line of a scene file into records of the
// block being loaded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptRecords.h"

// False only for the token text "-1" exactly: the script's way of saying
// "not given" for the fields that allow it.
bool IsFieldSet(std::wstring_view token);

// Parses lines[lineIndex] (a widened line with its "\n") into `block`.
// `imageSets` are the sets loaded so far, which com lines copy from. A line
// with no keyword adds nothing. On an error (too many tokens, a com line
// naming a set that does not exist, exhausted memory) the line is logged as
// "Line: " + the line and the exception goes on to the caller.
void ParseScriptLine(ScriptBlock& block, std::size_t lineIndex, const std::vector<ImageSet>& imageSets,
                     const std::vector<std::wstring>& lines);
// The same for one line held elsewhere, as the scene loader holds a file's
// lines: views into one widened copy of the file.
void ParseScriptLine(ScriptBlock& block, std::wstring_view line, const std::vector<ImageSet>& imageSets);

// How many records a block's lists receive from its lines, so that the
// loader can give each list its exact room before the lines are parsed.
struct ScriptLineCounts {
  std::size_t messages = 0;
  std::size_t images = 0;
  std::size_t posImages = 0;
  std::size_t sounds = 0;
  std::size_t effects = 0;
  std::size_t moves = 0;
  std::size_t colourChanges = 0;
  std::size_t groupNames = 0;
};

// Adds to `counts` what ParseScriptLine would add to a block for `line`. A
// line that would fail counts what it can; the parse reports the failure.
void CountScriptLine(std::wstring_view line, const std::vector<ImageSet>& imageSets, ScriptLineCounts& counts);
