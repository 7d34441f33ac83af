// Windows, devices and encoded pictures for the graphics tests.
#pragma once

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "D3D9.h"
#include "D3D9Test.h"
#include "Window.h"

namespace gfxtest {

// Answers WM_CLOSE with 0 and so keeps the window alive when something asks it to close; every
// other message gets the default handling. Tests can still end it with DestroyWindow.
inline LRESULT QuietWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A shown window of a class of its own.
class TestWindow {
 public:
  // EXPECT_ macros only record a failure, so construction goes on after a failed registration or
  // creation and leaves hwnd null in the second case.
  explicit TestWindow(int width = 64, int height = 32, WNDPROC proc = QuietWndProc) {
    // Counts windows across the whole binary, so each TestWindow registers its own class name
    // ("OrvoTestWindow1", "OrvoTestWindow2"...) and never meets a class that is still registered.
    static int serial = 0;
    className_ = L"OrvoTestWindow" + std::to_wstring(++serial);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className_.c_str();
    EXPECT_NE(RegisterClassExW(&wc), 0);
    // WS_CAPTION alone leaves the window hidden, so the SetWindowPos below is what shows it, with
    // the asked size and no move.
    hwnd = CreateWindowExW(0, className_.c_str(), className_.c_str(), WS_CAPTION, 0, 0, width, height, nullptr,
                           nullptr, wc.hInstance, nullptr);
    EXPECT_NE(hwnd, nullptr);
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOZORDER);
  }
  // Destroys before unregistering, because Windows refuses to unregister a class that still has
  // windows. IsWindow covers a test that already destroyed the window itself.
  ~TestWindow() {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    UnregisterClassW(className_.c_str(), GetModuleHandleW(nullptr));
    int code = 0;
    // Whatever code TakeQuitMessage yields is discarded.
    plat::TakeQuitMessage(code);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND hwnd = nullptr;
  const std::wstring& className() const { return className_; }

 private:
  std::wstring className_;
};

// Windowed present parameters for one X8R8G8B8 back buffer that presents without waiting. A depth
// buffer is D24X8 only when `depth` is set, and otherwise D3DFMT_UNKNOWN with auto depth off.
inline D3DPRESENT_PARAMETERS WindowedParams(HWND hwnd, UINT width, UINT height, bool depth = false) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = hwnd;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
  pp.AutoDepthStencilFormat = depth ? D3DFMT_D24X8 : D3DFMT_UNKNOWN;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return pp;
}

// The Direct3D object of one kind and a windowed device on a window.
class TestDevice {
 public:
  // The window member is declared first, so it exists with the requested client size before the
  // body hands its hwnd to the device.
  TestDevice(bool ex, UINT width = 64, UINT height = 32, bool depth = false) : window(int(width), int(height)) {
    plat::d3d9::SetPresentPacing(false);
    D3DPRESENT_PARAMETERS pp = WindowedParams(window.hwnd, width, height, depth);
    // With `ex` the object and device come from the Ex entry points and are stored through their
    // base interfaces, which is what lets ex() cast back later.
    if (ex) {
      IDirect3D9Ex* d3dEx = nullptr;
      EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3dEx), S_OK);
      d3d = d3dEx;
      IDirect3DDevice9Ex* dev = nullptr;
      EXPECT_EQ(d3dEx->CreateDeviceEx(0, D3DDEVTYPE_HAL, window.hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                      nullptr, &dev),
                S_OK);
      device = dev;
    } else {
      d3d = Direct3DCreate9(D3D_SDK_VERSION);
      EXPECT_NE(d3d, nullptr);
      EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                S_OK);
    }
  }
  // The device is released before the Direct3D object that created it, and test state is reset
  // only after both are gone.
  ~TestDevice() {
    if (device) device->Release();
    if (d3d) d3d->Release();
    plat::d3d9::ResetTestState();
  }
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  // Valid only on a TestDevice built with ex true. Otherwise the object behind `device` is not an
  // Ex device.
  IDirect3DDevice9Ex* ex() const { return static_cast<IDirect3DDevice9Ex*>(device); }

  // Copies the back buffer into D3DCOLOR pixels and reports its size through the optional out
  // parameters; callers who pass nothing get just the pixels.
  std::vector<D3DCOLOR> BackBuffer(UINT* width = nullptr, UINT* height = nullptr) const {
    IDirect3DSurface9* bb = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), S_OK);
    std::vector<D3DCOLOR> pixels;
    UINT w = 0, h = 0;
    EXPECT_EQ(plat::d3d9::ReadSurface(bb, pixels, w, h), S_OK);
    bb->Release();
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
  }

  TestWindow window;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
};

// A picture whose every pixel differs from its neighbours.
inline std::vector<std::uint8_t> Pattern(std::uint32_t width, std::uint32_t height, bool alpha) {
  // Interleaved RGBA rows, top row first, four bytes per pixel.
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
      // For x = 1, y = 2 this gives red 8, green 29, blue (3 + 14) ^ 0x5A = 75, and with alpha on
      // 255 - 3 * 20 = 195.
      p[0] = static_cast<std::uint8_t>(x * 5 + 3);
      p[1] = static_cast<std::uint8_t>(y * 11 + 7);
      p[2] = static_cast<std::uint8_t>((x * 3 + y * 7) ^ 0x5A);
      p[3] = alpha ? static_cast<std::uint8_t>(255 - ((x + y) % 7) * 20) : 255;
    }
  }
  return rgba;
}

// Reorders the four RGBA bytes into D3DCOLOR's alpha, red, green, blue order.
inline D3DCOLOR Argb(const std::uint8_t* rgba) { return D3DCOLOR_ARGB(rgba[3], rgba[0], rgba[1], rgba[2]); }

// PNG of RGBA rows; `format` is a libpng simplified format (PNG_FORMAT_RGB...).
inline std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height,
                                           const std::vector<std::uint8_t>& rgba, png_uint_32 format = PNG_FORMAT_RGBA) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = width;
  img.height = height;
  img.format = format;
  // Convert from RGBA to the requested layout.
  std::size_t channels = PNG_IMAGE_PIXEL_CHANNELS(format);
  // The source buffer is built in the layout of `format`. One channel keeps red only, two keep red
  // and alpha, three drop alpha, and four copy RGBA as it is.
  std::vector<std::uint8_t> src(std::size_t(width) * height * channels);
  for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    std::uint8_t* d = &src[i * channels];
    if (channels == 1) d[0] = p[0];
    else if (channels == 2) d[0] = p[0], d[1] = p[3];
    else if (channels == 3) d[0] = p[0], d[1] = p[1], d[2] = p[2];
    else std::memcpy(d, p, 4);
  }
  // The first call only measures the encoded size and the second writes into a buffer of that
  // size. The final resize trims to what the second call reports.
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_get_memory_size(img, size, 0, src.data(), 0, nullptr));
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, src.data(), 0, nullptr));
  out.resize(size);
  return out;
}

// A PNG written through libpng's classic writer, sample by sample, for what
// the simplified writer cannot make: every colour type and bit depth,
// Adam7 interlacing, and gAMA, sRGB and tRNS chunks as asked.
struct PngSpec {
  std::uint32_t width = 1, height = 1;
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  bool interlaced = false;
  // Both this and the flag below are written only when set, so a default spec carries neither
  // chunk.
  double gamma = 0;  // written as a gAMA chunk when above 0
  bool srgb = false;
  std::vector<png_color> palette;
  // When this is non-empty it takes precedence, and the grey or RGB transparent colour below is
  // then ignored.
  std::vector<png_byte> paletteAlpha;  // tRNS of a palette file
  bool transparentColour = false;      // tRNS of a grey or RGB file
  png_color_16 transparent{};
  // One entry per sample and not packed: a palette index or grey value at low depths, and up to
  // 65535 at depth 16.
  std::vector<std::uint16_t> samples;  // the stored samples, channel by channel, rows top first
};

// Samples per pixel for a PNG colour type; the default case also covers palette files, which store
// a single index.
inline int PngChannels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey, palette index
  }
}

namespace detail {
// The io pointer is the output vector that WritePngGuarded registers with png_set_write_fn, so
// each write appends to it.
inline void AppendPngBytes(png_structp png, png_bytep data, std::size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Nothing is buffered in memory, so libpng's flush requests need no action.
inline void FlushPng(png_structp) {}

// libpng reports a writer error by longjmp to here; nothing in this frame
// has a destructor to skip.
inline bool WritePngGuarded(png_structp png, png_infop info, const PngSpec& s, png_bytepp rows,
                            std::vector<std::uint8_t>* out) {
  // A libpng error jumps back here with a nonzero value, and the whole write then reports false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendPngBytes, FlushPng);
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // PLTE and tRNS are set before png_write_info, because that call emits every chunk that goes
  // ahead of the image data.
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (!s.paletteAlpha.empty()) {
    png_set_tRNS(png, info, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
  } else if (s.transparentColour) {
    png_set_tRNS(png, info, nullptr, 0, &s.transparent);
  }
  if (s.gamma > 0) png_set_gAMA(png, info, s.gamma);
  if (s.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}
}  // namespace detail

inline std::vector<std::uint8_t> WritePng(const PngSpec& s) {
  // perRow counts samples and rowBytes rounds their bits up to whole bytes. At width 5, grey,
  // depth 2 that is 5 samples and (10 + 7) / 8 = 2 bytes.
  const std::size_t perRow = std::size_t(s.width) * PngChannels(s.colourType);
  EXPECT_EQ(s.samples.size(), perRow * s.height);
  const std::size_t rowBytes = (perRow * s.bitDepth + 7) / 8;
  // Zero-filled because narrow samples are ORed into place instead of stored.
  std::vector<std::uint8_t> packed(rowBytes * s.height, 0);
  for (std::uint32_t y = 0; y < s.height; ++y) {
    std::uint8_t* row = &packed[y * rowBytes];
    for (std::size_t i = 0; i < perRow; ++i) {
      const unsigned v = s.samples[y * perRow + i];
      if (s.bitDepth == 16) {
        // Sixteen-bit samples go high byte first, so 0x1234 is stored as 0x12 then 0x34.
        row[i * 2] = std::uint8_t(v >> 8), row[i * 2 + 1] = std::uint8_t(v);
      } else {
        // Narrow samples fill each byte from its high bits down.
        const std::size_t bit = i * s.bitDepth;
        // At depth 2, sample 3 sits at bit 6 and is shifted by 8 - 2 - 6 = 0 into byte 0, while
        // sample 4 starts byte 1 with a shift of 6.
        row[bit / 8] |= std::uint8_t(v << (8 - s.bitDepth - bit % 8));
      }
    }
  }
  std::vector<png_bytep> rows(s.height);
  for (std::uint32_t y = 0; y < s.height; ++y) rows[y] = &packed[y * rowBytes];
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The && skips the write when either libpng struct could not be made, and leaves `out` empty.
  EXPECT_TRUE(png && info && detail::WritePngGuarded(png, info, s, rows.data(), &out));
  png_destroy_write_struct(&png, &info);
  return out;
}

inline std::vector<std::uint8_t> EncodeJpeg(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint8_t>& rgba, bool grey = false) {
  // Baseline JPEG at quality 100 from the RGB bytes of the RGBA input. Grey output takes the red
  // channel alone.
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates `buffer` and sets `size` once compression finishes. The bytes are copied out
  // before the struct is destroyed, and the buffer is then freed.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  // Sized for three channels so one row buffer serves both modes; grey uses only its first `width`
  // bytes.
  std::vector<std::uint8_t> row(std::size_t(width) * 3);
  while (c.next_scanline < height) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(std::size_t(c.next_scanline) * width + x) * 4];
      if (grey) row[x] = p[0];
      else row[x * 3] = p[0], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[2];
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  free(buffer);
  return out;
}

// Little-endian: Put32(v, 0x12345678) appends 78 56 34 12.
inline void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(std::uint8_t(x));
  v.push_back(std::uint8_t(x >> 8));
}
inline void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// Uncompressed bitmap, 24 or 32 bits, bottom-up unless `topDown`.
inline std::vector<std::uint8_t> EncodeBmp(std::uint32_t width, std::uint32_t height,
                                           const std::vector<std::uint8_t>& rgba, int bits, bool topDown = false) {
  // Rows pad to a multiple of four bytes. Width 3 at 24 bits gives ((72 + 31) / 32) * 4 = 12,
  // which is nine bytes of pixels and three of padding.
  std::uint32_t rowBytes = ((width * bits + 31) / 32) * 4;
  std::vector<std::uint8_t> v = {'B', 'M'};
  // The offset 54 is the 14 bytes written up to and including the next field, plus the 40-byte
  // header that begins with the value 40.
  Put32(v, 54 + rowBytes * height);
  Put32(v, 0);
  Put32(v, 54);
  Put32(v, 40);
  Put32(v, width);
  // A negative height marks a top-down bitmap, and the loop below then writes rows in source
  // order.
  Put32(v, topDown ? std::uint32_t(-std::int32_t(height)) : height);
  Put16(v, 1);
  Put16(v, std::uint32_t(bits));
  for (int i = 0; i < 6; ++i) Put32(v, 0);
  for (std::uint32_t r = 0; r < height; ++r) {
    std::uint32_t y = topDown ? r : height - 1 - r;
    std::size_t start = v.size();
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
      // Pixels are written blue, green, red, followed by alpha only at 32 bits.
      v.push_back(p[2]);
      v.push_back(p[1]);
      v.push_back(p[0]);
      if (bits == 32) v.push_back(p[3]);
    }
    while (v.size() - start < rowBytes) v.push_back(0);
  }
  return v;
}

// True-colour TGA, optionally run-length coded, bottom-up unless `topDown`.
inline std::vector<std::uint8_t> EncodeTga(std::uint32_t width, std::uint32_t height,
                                           const std::vector<std::uint8_t>& rgba, int bits, bool rle,
                                           bool topDown = false) {
  // Byte 2 carries the image type and selects run-length coding or plain data. Twelve bytes
  // precede the size fields, and the header totals 18 bytes.
  std::vector<std::uint8_t> v = {0, 0, std::uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(v, width);
  Put16(v, height);
  v.push_back(std::uint8_t(bits));
  // At 32 bits the descriptor declares 8 alpha bits, and 0x20 flags rows stored top first.
  v.push_back(std::uint8_t((bits == 32 ? 8 : 0) | (topDown ? 0x20 : 0)));
  for (std::uint32_t r = 0; r < height; ++r) {
    std::uint32_t y = topDown ? r : height - 1 - r;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
      // Every pixel gets its own packet, so the coded file is one byte per pixel larger than the
      // plain one.
      if (rle) v.push_back(0);  // a raw packet of one pixel
      v.push_back(p[2]);
      v.push_back(p[1]);
      v.push_back(p[0]);
      if (bits == 32) v.push_back(p[3]);
    }
  }
  return v;
}

// DDS header for a 2D picture of one level.
inline std::vector<std::uint8_t> DdsHeader(std::uint32_t width, std::uint32_t height, std::uint32_t pfFlags,
                                           std::uint32_t fourcc, std::uint32_t bits, std::uint32_t r, std::uint32_t g,
                                           std::uint32_t b, std::uint32_t a) {
  // Returns 128 bytes, the magic followed by 31 words, which matches the 124 that follows the
  // magic. The caller appends the pixel data.
  std::vector<std::uint8_t> v = {'D', 'D', 'S', ' '};
  Put32(v, 124);
  Put32(v, 0x1007);
  Put32(v, height);
  Put32(v, width);
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, 1);
  // Eleven zero words sit between the fixed fields and the pixel format block.
  for (int i = 0; i < 11; ++i) Put32(v, 0);
  Put32(v, 32);
  // The pixel format follows: flags, fourcc, bit count, and the red, green, blue and alpha masks
  // in that order.
  Put32(v, pfFlags);
  Put32(v, fourcc);
  Put32(v, bits);
  Put32(v, r);
  Put32(v, g);
  Put32(v, b);
  Put32(v, a);
  Put32(v, 0x1000);
  for (int i = 0; i < 4; ++i) Put32(v, 0);
  return v;
}

}  // namespace gfxtest
