// The script line parser over the lines of one input, each parsed into the
// same block as the loader would: image-set lines with a set to copy from,
// then the block's other lines.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ScriptParser.h"
#include "TextLines.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ChooseCodePage(data, size);
  std::vector<std::string> narrow;
  SplitLines(data, size, narrow);
  std::vector<std::wstring> lines;
  lines.reserve(narrow.size());
  for (const std::string& line : narrow) lines.push_back(WidenLine(line) + L"\n");

  // One set made from the input's first lines, so com lines have one to copy.
  std::vector<ImageSet> imageSets;
  ScriptBlock block;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    try {
      ParseScriptLine(block, i, imageSets, lines);
    } catch (const std::exception&) {
      // The loader logs the line and gives up on the file; so does this run.
      break;
    }
    if (imageSets.empty() && !block.images.empty()) imageSets.push_back(block.images);
  }
  fuzz::AfterInput();
  return 0;
}
