// orvo_pac OUTPUT.pac ROOT DIR [DIR...]
//
// Packs every regular file below each DIR into OUTPUT.pac under the member
// name ROOT\relative\path. Folders that do not exist are skipped, so a build
// can always name the folder its generators write to. The same relative path
// under two DIRs is an error. Members are stored sorted by name, so the same
// input always gives the same archive.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "PacWriter.h"

namespace fs = std::filesystem;

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> ReadWholeFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw Failure("cannot open " + p.string() + ": " + std::strerror(errno));
  std::vector<std::uint8_t> data(fs::file_size(p));
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (in.gcount() != static_cast<std::streamsize>(data.size())) throw Failure("cannot read " + p.string());
  return data;
}

// Member name -> the file it comes from.
using Sources = std::map<std::string, fs::path>;

void Collect(const std::string& root, const fs::path& dir, Sources& sources) {
  std::error_code ec;
  if (!fs::exists(dir, ec)) return;
  if (!fs::is_directory(dir, ec)) throw Failure(dir.string() + " is not a folder");
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    std::string name = root;
    for (const fs::path& part : it->path().lexically_relative(dir)) {
      const std::string& s = part.native();
      // The archive's separator cannot also be part of a file name.
      if (s.find('\\') != std::string::npos) throw Failure(it->path().string() + ": a backslash in a file name");
      name += '\\';
      name += s;
    }
    auto [at, added] = sources.emplace(name, it->path());
    if (!added) {
      throw Failure(name + " comes from both " + at->second.string() + " and " + it->path().string());
    }
  }
}

void Pack(const fs::path& output, const std::string& root, const std::vector<fs::path>& dirs) {
  Sources sources;
  for (const fs::path& dir : dirs) Collect(root, dir, sources);

  PacLayout layout;
  layout.entries.reserve(sources.size());
  for (const auto& [name, file] : sources) {
    std::vector<std::uint8_t> data = ReadWholeFile(file);
    layout.entries.push_back(MakePacEntry(name, data, 9));
  }

  if (output.has_parent_path()) fs::create_directories(output.parent_path());
  // Written beside the target and renamed, so a failed run never leaves a
  // half-written archive that looks up to date.
  fs::path temp = output;
  temp += ".partial";
  if (!WritePacLayout(temp.string(), layout)) throw Failure("cannot write " + temp.string());
  fs::rename(temp, output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: orvo_pac OUTPUT.pac ROOT DIR [DIR...]\n");
    return 2;
  }
  std::string root = argv[2];
  if (root.empty() || root.find('\\') != std::string::npos) {
    std::fprintf(stderr, "orvo_pac: ROOT must be one folder name\n");
    return 2;
  }
  std::vector<fs::path> dirs(argv + 3, argv + argc);
  try {
    Pack(argv[1], root, dirs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvo_pac: %s\n", e.what());
    return 1;
  }
  return 0;
}
