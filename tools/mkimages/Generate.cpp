/*
 * Turns each ImageSpec into a file: draw on a fresh canvas, convert to straight bytes, encode as
 * DDS or PNG, then write below the root. The first failure stops the loop, and files written
 * before it stay.
 */
#include "Generate.h"

#include <fstream>
#include <system_error>

#include "ImageWriters.h"
#include "PixelFont.h"

namespace mkimages {

namespace fs = std::filesystem;

namespace {

// Parent folders are created first. If the rename fails, the .part file is removed.
bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    error = "cannot create " + path.parent_path().string() + ": " + ec.message();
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
      error = "cannot write " + temp.string();
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    error = "cannot rename " + temp.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

bool WriteImages(const fs::path& root, const std::vector<ImageSpec>& images, std::string& error) {
  for (const ImageSpec& spec : images) {
    Canvas canvas(spec.width, spec.height);
    try {
      // Only MissingGlyph is caught here; any other exception leaves WriteImages.
      spec.draw(canvas);
    } catch (const MissingGlyph& e) {
      error = spec.path + ": " + e.what();
      return false;
    }
    const std::vector<std::uint8_t> rgba = canvas.ToRgba8();
    std::vector<std::uint8_t> file;
    if (spec.format == FileFormat::Dds) {
      file = EncodeDds(spec.width, spec.height, rgba);
    } else {
      file = EncodePng(spec.width, spec.height, rgba, spec.format == FileFormat::PngRgba, error);
      if (file.empty()) {
        // EncodePng has set error to the reason; the picture's path is put in front of it.
        error = spec.path + ": " + error;
        return false;
      }
    }
    if (!WriteFile(root / fs::path(spec.path), file, error)) return false;
  }
  return true;
}

}  // namespace mkimages
