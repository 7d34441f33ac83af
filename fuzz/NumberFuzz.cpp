// The number and word readers every script and configuration field goes
// through. The input is read as one wide text: a first byte with its low bit
// set makes each following 4 bytes one character (so any code point can
// appear), otherwise each byte is one character.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "NumberRead.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::wstring text;
  if (size > 0 && (data[0] & 1)) {
    for (std::size_t i = 1; i + 4 <= size; i += 4) {
      std::uint32_t u;
      std::memcpy(&u, data + i, 4);
      text.push_back(static_cast<wchar_t>(u & 0x1FFFFF));
    }
  } else {
    for (std::size_t i = size > 0 ? 1 : 0; i < size; ++i) text.push_back(static_cast<wchar_t>(data[i]));
  }
  ReadInt32(text);
  ReadInt64(text);
  ReadUInt32(text);
  ReadHex32(text);
  if (auto f = ReadFloat(text); f && std::isnan(*f) && text.find(L'n') == std::wstring::npos &&
                                 text.find(L'N') == std::wstring::npos) {
    __builtin_trap();
  }
  const std::wstring word = ReadWord(text);
  if (word.size() > text.size()) __builtin_trap();
  return 0;
}
