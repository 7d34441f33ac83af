// orvo_mkimages OUTPUT_DIR
//
// Draws the demo game's pictures and writes them below OUTPUT_DIR, keeping
// their folders ("Default/close.dds" becomes OUTPUT_DIR/Default/close.dds).
// Everything is drawn here from simple shapes, so the build needs no image
// files, and the same build always writes the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "Art.h"
#include "ImageWriters.h"

namespace fs = std::filesystem;

namespace {

bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    std::fprintf(stderr, "orvo_mkimages: cannot create %s: %s\n", path.parent_path().c_str(), ec.message().c_str());
    return false;
  }
  // Written beside the target and renamed over it, so an interrupted build
  // never leaves a half-written picture behind.
  fs::path temp = path;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "orvo_mkimages: cannot write %s\n", temp.c_str());
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    std::fprintf(stderr, "orvo_mkimages: cannot rename %s: %s\n", temp.c_str(), ec.message().c_str());
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvo_mkimages OUTPUT_DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  for (const mkimages::ImageSpec& spec : mkimages::AllImages()) {
    mkimages::Canvas canvas(spec.width, spec.height);
    spec.draw(canvas);
    const std::vector<std::uint8_t> rgba = canvas.ToRgba8();
    std::vector<std::uint8_t> file;
    if (spec.format == mkimages::FileFormat::Dds) {
      file = mkimages::EncodeDds(spec.width, spec.height, rgba);
    } else {
      std::string error;
      file = mkimages::EncodePng(spec.width, spec.height, rgba, spec.format == mkimages::FileFormat::PngRgba, error);
      if (file.empty()) {
        std::fprintf(stderr, "orvo_mkimages: %s: %s\n", spec.path.c_str(), error.c_str());
        return 1;
      }
    }
    if (!WriteFile(root / fs::path(spec.path), file)) return 1;
  }
  return 0;
}
