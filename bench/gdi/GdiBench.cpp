// What a text texture costs on the GDI side: choosing the font, measuring,
// and drawing the outlined path into the fourfold bitmap, for one message
// glyph and for a backlog-sized line.
#include <benchmark/benchmark.h>

#include <cwchar>
#include <string>

#include "Gdi.h"

namespace {

LOGFONTW TextFont(LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::wcscpy(lf.lfFaceName, L"Meiryo");
  return lf;
}

// Measure, then draw as the text texture does; the font is made once.
void DrawOutlined(HDC dc, const std::wstring& text) {
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = r.right;
  info.bmiHeader.biHeight = -r.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  SetBkColor(dc, 0);
  HBRUSH bg = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &r, bg);
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 255, 0));
  HBRUSH fill = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, fill);
  SetBkMode(dc, TRANSPARENT);
  BeginPath(dc);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_NOCLIP);
  EndPath(dc);
  StrokeAndFillPath(dc);
  benchmark::DoNotOptimize(bits);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldBitmap);
  DeleteObject(pen);
  DeleteObject(fill);
  DeleteObject(bg);
  DeleteObject(bitmap);
}

// The first font of its description: fontconfig's choice and the face.
void BM_CreateFontFirst(benchmark::State& state) {
  LOGFONTW lf = TextFont(-112);
  for (auto _ : state) {
    HFONT font = CreateFontIndirectW(&lf);
    benchmark::DoNotOptimize(font);
    DeleteObject(font);
  }
}
BENCHMARK(BM_CreateFontFirst);

// Another font like one a living text texture holds, the usual case.
void BM_CreateFontAgain(benchmark::State& state) {
  LOGFONTW lf = TextFont(-112);
  HFONT held = CreateFontIndirectW(&lf);
  for (auto _ : state) {
    HFONT font = CreateFontIndirectW(&lf);
    benchmark::DoNotOptimize(font);
    DeleteObject(font);
  }
  DeleteObject(held);
}
BENCHMARK(BM_CreateFontAgain);

void RunDraw(benchmark::State& state, const std::wstring& text, LONG height) {
  LOGFONTW lf = TextFont(height);
  HFONT font = CreateFontIndirectW(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font);
  for (auto _ : state) DrawOutlined(dc, text);
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  DeleteObject(font);
}

// A message glyph at the fourfold size of a 28-pixel font.
void BM_OutlinedGlyph(benchmark::State& state) { RunDraw(state, L"漢", -112); }
BENCHMARK(BM_OutlinedGlyph);

// A backlog line of 40 characters.
void BM_OutlinedLine(benchmark::State& state) {
  RunDraw(state, L"「今日はいい天気ですね。」と彼女は言った。The quick brown fox", -112);
}
BENCHMARK(BM_OutlinedLine)->Unit(benchmark::kMillisecond);

}  // namespace
