// Window icons: pictures loaded from .ico files, and the one each window
// shows.
#include <SDL.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "WindowInternal.h"
#include "Image.h"
#include "Shell.h"
#include "Text.h"

using namespace plat::window_detail;

namespace {

// Each icon handle is this bit OR'd with a running counter, so the first is 0x20000001; g_icons is
// keyed by that value.
constexpr std::uintptr_t kIconTag = 0x20000000u;

struct Icon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
std::map<std::uintptr_t, Icon> g_icons;
// Filled only by LR_SHARED loads: maps the exact wide file name to the handle made for it.
std::map<std::wstring, std::uintptr_t> g_iconFiles;
std::uintptr_t g_nextIcon = 1;

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  // tellg returns -1 on failure, which the size <= 0 check then rejects.
  std::streamoff size = in.tellg();
  // An icon file is small; anything this large is not one.
  if (size <= 0 || size > (64 << 20)) return false;
  in.seekg(0);
  out.resize(static_cast<std::size_t>(size));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

}  // namespace

namespace plat::window_detail {

void ApplyIcon(Window& w, HICON icon) {
  auto it = g_icons.find(reinterpret_cast<std::uintptr_t>(icon));
  if (it == g_icons.end()) return;
  Icon& ic = it->second;
  // The surface only wraps the icon's pixels (pitch width * 4), so freeing it right after setting
  // the icon leaves g_icons' data intact.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(ic.rgba.data(), ic.width, ic.height, 32, ic.width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(w.sdl.get(), s);
  SDL_FreeSurface(s);
  w.icon = icon;
}

HANDLE LoadIconFile(const std::wstring& file, UINT flags) {
  // With LR_SHARED, a file loaded before returns its handle again without being read or decoded.
  if (flags & LR_SHARED) {
    auto it = g_iconFiles.find(file);
    if (it != g_iconFiles.end()) return reinterpret_cast<HANDLE>(it->second);
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(plat::WideToUtf8(file), bytes)) {
    // Every read failure, including an empty or oversized file, is reported as ENOENT.
    plat::SetLastErrorFromErrno(ENOENT);
    return nullptr;
  }
  plat::image::Image img;
  if (!plat::image::DecodeIco(bytes.data(), bytes.size(), img)) {
    plat::SetLastErrorText(0x7E, L"The file is not an icon.");
    return nullptr;
  }
  std::uintptr_t handle = kIconTag | g_nextIcon++;
  Icon& icon = g_icons[handle];
  icon.width = static_cast<int>(img.width);
  icon.height = static_cast<int>(img.height);
  icon.rgba = std::move(img.rgba);
  // A load without LR_SHARED always gets a fresh handle, even for a file already loaded.
  if (flags & LR_SHARED) g_iconFiles[file] = handle;
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace plat::window_detail

// ---- Seams for the other layers and tests -------------------------------

namespace plat {

bool WindowIcon(HWND hwnd, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  Window* w = Find(hwnd);
  // Outputs are cleared first, so a false result leaves zero sizes and no pixels; on success the
  // pixels are copied.
  width = height = 0;
  rgba.clear();
  if (!w) return false;
  auto it = g_icons.find(reinterpret_cast<std::uintptr_t>(w->icon));
  if (it == g_icons.end()) return false;
  width = it->second.width;
  height = it->second.height;
  rgba = it->second.rgba;
  return true;
}

}  // namespace plat
