// The archive reader as start-up uses it: load a .pac file, then read every
// member it handed out.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "Pac.h"
#include "Text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ChooseCodePage(data, size);
  if (!fuzz::WriteFile(fuzz::ScratchFile(), data, size)) return 0;
  CPac pac;
  pac.Load(plat::Utf8ToWide(fuzz::ScratchFile()));
  volatile std::uint8_t sum = 0;
  pac.ForEachMember([&](const std::wstring& name, const PacMember& member) {
    const BYTE* bytes = nullptr;
    UINT32 length = 0;
    if (!pac.Get(name, &bytes, &length) || length != member.size) __builtin_trap();
    for (UINT32 i = 0; i < length; ++i) sum = sum + bytes[i];
  });
  fuzz::AfterInput();
  return 0;
}
