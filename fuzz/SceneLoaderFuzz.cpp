// The whole scene loader over a Txt.pac built from one input. The input is
// split at each 0x1E byte: the first part is Txt\scene.txt, and the k-th
// later part is the member named by scene.txt's k-th kept line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Pac.h"
#include "PacWriter.h"
#include "SceneLoader.h"
#include "TextLines.h"
#include "Text.h"

namespace {
constexpr std::uint8_t kSeparator = 0x1E;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ChooseCodePage(data, size);
  std::vector<std::vector<std::uint8_t>> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == kSeparator) parts.emplace_back();
    else parts.back().push_back(data[i]);
  }
  std::vector<std::string> names;
  SplitLines(parts[0].data(), parts[0].size(), names);

  std::vector<PacSourceMember> members;
  members.push_back({"Txt\\scene.txt", parts[0]});
  for (std::size_t k = 1; k < parts.size() && k - 1 < names.size(); ++k) {
    std::string name = "Txt\\" + LineText(names[k - 1]);
    bool taken = false;
    for (const PacSourceMember& m : members) taken = taken || m.name == name;
    if (!taken) members.push_back({std::move(name), parts[k]});
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = SerializePac(MakePacLayout(members, 1));
  } catch (const std::exception&) {
    return 0;
  }
  if (!fuzz::WriteFile(fuzz::ScratchFile(), bytes.data(), bytes.size())) return 0;

  CPac txtPac;
  if (txtPac.Load(plat::Utf8ToWide(fuzz::ScratchFile()))) {
    std::vector<ScriptBlock> blocks;
    std::vector<ImageSet> imageSets;
    LoadScenes(blocks, imageSets, txtPac, nullptr);
  }
  fuzz::AfterInput();
  return 0;
}
