// Txt\config.txt as start-up reads it: its kept lines, then the values by
// position.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Config.h"
#include "FuzzSupport.h"
#include "TextLines.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ChooseCodePage(data, size);
  std::vector<std::string> lines;
  SplitLines(data, size, lines);
  if (ReadStartupConfig(lines)) {
    // What start-up goes on to size the window and the text by.
    if (ScreenWidth <= 0 || ScreenHeight <= 0 || FontHeight == 0 ||
        FontHeight > static_cast<std::uint32_t>(ScreenHeight) || CharsPerLine == 0 || CharsPerLine > 4096) {
      __builtin_trap();
    }
  }
  ResetStartupConfig();
  fuzz::AfterInput();
  return 0;
}
