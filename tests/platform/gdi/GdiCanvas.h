// Test helpers for the GDI text layer: fonts described as the game describes
// them, a memory DC over a 24-bit top-down bitmap, and the outlined drawing
// sequence text textures use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "Gdi.h"

namespace gditest {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// As the game builds its text fonts: Meiryo unless told otherwise.
inline LOGFONTW TextFont(LONG height, const wchar_t* face = L"Meiryo") {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

class Font {
 public:
  explicit Font(LONG height, const wchar_t* face = L"Meiryo") {
    LOGFONTW lf = TextFont(height, face);
    handle_ = CreateFontIndirectW(&lf);
  }
  ~Font() {
    if (handle_) DeleteObject(handle_);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  HFONT get() const { return handle_; }

 private:
  HFONT handle_ = nullptr;
};

// A memory DC, first with only its font (for measuring), then with a bitmap.
class Canvas {
 public:
  explicit Canvas(HFONT font) {
    dc_ = CreateCompatibleDC(nullptr);
    oldFont_ = SelectObject(dc_, font);
  }
  ~Canvas() {
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
    SelectObject(dc_, oldFont_);
    DeleteDC(dc_);
    if (bitmap_) DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }

  TEXTMETRICW Metrics() const {
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(dc_, &tm));
    return tm;
  }

  RECT Measure(const std::wstring& text, UINT extra = 0) const {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | extra);
    return r;
  }

  // A 24-bit top-down bitmap of w x h pixels.
  void MakeBitmap(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    ASSERT_NE(bitmap_, nullptr);
    ASSERT_NE(bits_, nullptr);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    width_ = w;
    height_ = h;
    stride_ = (3 * w + 3) & ~3;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  const BYTE* Bytes(int x, int y) const { return static_cast<const BYTE*>(bits_) + y * stride_ + x * 3; }
  // Reads the B, G, R bytes back as a COLORREF.
  COLORREF At(int x, int y) const {
    const BYTE* p = Bytes(x, y);
    return RGB(p[2], p[1], p[0]);
  }

  // The text texture's drawing: background brush over the whole bitmap, then
  // the text as a path, outlined with a one-pixel pen and filled.
  void DrawOutlined(const std::wstring& text, COLORREF background = kBlue, COLORREF outline = kGreen,
                    COLORREF fill = kRed, RECT at = {0, 0, 0, 0}) {
    RECT full{0, 0, width_, height_};
    if (at.right == 0) at = full;
    SetBkColor(dc_, 0);
    HBRUSH bg = CreateSolidBrush(background);
    ASSERT_TRUE(FillRect(dc_, &full, bg));
    HPEN pen = CreatePen(PS_SOLID, 0, outline);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    SetBkMode(dc_, TRANSPARENT);
    ASSERT_TRUE(BeginPath(dc_));
    EXPECT_GT(DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &at, DT_NOCLIP), 0);
    ASSERT_TRUE(EndPath(dc_));
    ASSERT_TRUE(StrokeAndFillPath(dc_));
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bg));
  }

  // Measures the text, makes a bitmap of that size and draws it outlined.
  void RenderOutlined(const std::wstring& text, COLORREF background = kBlue, COLORREF outline = kGreen,
                      COLORREF fill = kRed) {
    RECT r = Measure(text);
    ASSERT_GT(r.right, 0);
    ASSERT_GT(r.bottom, 0);
    MakeBitmap(r.right, r.bottom);
    DrawOutlined(text, background, outline, fill);
  }

  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) n += At(x, y) == c;
    return n;
  }

  // Bounding box of every pixel that is not `background`; empty when none.
  RECT InkBox(COLORREF background, int x0 = 0, int x1 = -1) const {
    if (x1 < 0) x1 = width_;
    RECT box{x1, height_, x0, 0};
    for (int y = 0; y < height_; ++y)
      for (int x = x0; x < x1; ++x) {
        if (At(x, y) == background) continue;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    return box;
  }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
};

}  // namespace gditest
