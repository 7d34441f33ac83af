// GDI text drawing over FreeType and fontconfig: memory device contexts,
// DIB sections, pens, brushes, paths and fonts, as far as rendering text
// into a bitmap needs them, with the Windows names and behaviour.
//
// What is there:
// - Fonts from a LOGFONTW: a negative lfHeight is the em height in pixels, a
//   positive one the cell height (ascent + descent). The face name goes
//   through fontconfig, with the usual Windows Japanese faces aliased to
//   installed Japanese fonts. A character the face lacks comes from another
//   face that has it, drawn at the same em size on the same baseline; the
//   line height is always the selected face's. Weight and italic steer the
//   choice of face but are not synthesised; lfWidth, lfEscapement,
//   lfOrientation, lfUnderline and lfStrikeOut are not applied.
// - Memory DCs (CreateCompatibleDC) holding a 24- or 32-bit DIB section,
//   a font, a pen and a brush; background colour and mode; text colour.
// - DrawTextW with DT_CALCRECT, DT_NOCLIP, DT_SINGLELINE and DT_NOPREFIX,
//   text always top-left aligned; TextOutW at a top-left point.
// - Paths: BeginPath / text / EndPath / StrokeAndFillPath, filled with the
//   even-odd (ALTERNATE) rule and outlined with the pen, all aliased.
// Ampersands are always drawn as they are: no mnemonic prefixes.
// Failing calls return what the Windows call returns on failure and leave
// the reason in the last error (GetLastError, plat::LastErrorText).
// All calls may be made from any thread; they run one at a time.
#pragma once

#include <cstddef>
#include <string>

#include "WinTypes.h"

using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct HDC__;
using HDC = HDC__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HPEN__;
using HPEN = HPEN__*;

// Font description.
constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;

constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;

constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// Metrics of the font selected into a DC.
struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// Set in tmPitchAndFamily: TMPF_FIXED_PITCH means a variable-pitch font.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

// Device-independent bitmaps.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows run top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Hatch styles.
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// DrawTextW formats (text is always top-left aligned).
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

// Fonts, pens, brushes, bitmaps.
HFONT CreateFontIndirectW(const LOGFONTW* lf);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// 24 or 32 bits per pixel, BI_RGB. The pixels start zeroed; `bits` receives
// them (rows of ((width x bits + 31) / 32) x 4 bytes, B, G, R order).
// `section` must be null.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// Fails for an object still selected into a DC; stock objects stay.
BOOL DeleteObject(HGDIOBJ object);

// Memory DCs. A new one holds a 1 x 1 bitmap, a black one-pixel pen, a white
// brush and a default font; background white and opaque, text black.
HDC CreateCompatibleDC(HDC dc);
// Objects still selected stay alive; only the DC goes.
BOOL DeleteDC(HDC dc);
// The previously selected object of that kind; null on failure. A bitmap
// can be selected into one DC at a time.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

// Fills [left, right) x [top, bottom) with the brush; hatch gaps take the
// background colour when the background mode is OPAQUE.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// Lines break at CR, LF and CR LF (not with DT_SINGLELINE); a break at the
// very end starts no new line. Each line is the sum of its characters' hinted
// advances wide and the font's tmHeight high, the first baseline tmAscent
// below rect->top. DT_CALCRECT only sets rect->right and rect->bottom. The
// result is the text's height; 0 on failure (an empty text counts as one).
// Inside an open path the glyph outlines join the path; otherwise the glyphs
// are filled with the text colour over, when OPAQUE, background-coloured
// line boxes, clipped to the rectangle unless DT_NOCLIP.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
// One line with its top-left corner at (x, y); line breaks are not applied.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);

// Path bracket: BeginPath discards any earlier path; text drawn until
// EndPath becomes closed figures at whole-pixel points; StrokeAndFillPath
// fills them with the brush (even-odd), outlines them with the pen and
// discards the path.
BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);

namespace plat {

// A memory DC drawing straight into 32-bit B, G, R, X pixels the caller owns
// (`pitch` bytes between rows, top row first), as a surface's DC does. The
// memory must outlive the DC.
HDC CreateDCForBits(void* bits, int width, int height, int pitch);

// What a font resolved to: the file of the face that draws `c` (the
// selected face, or the fallback face that has it; empty for a bad handle),
// and whether the selected face itself has `c`.
std::string FontFileForChar(HFONT font, char32_t c);
bool FontFaceHasChar(HFONT font, char32_t c);

// Test seams. Fonts created from now on come from only the fonts in
// `fontDir` (no folder at all: none), with the player's aliases; an empty
// string goes back to the system's fonts.
void SetFontDirForTest(const std::string& fontDir);
// DIB sections larger than this many bytes fail as an allocation failure
// would; 0 restores the default limit.
void SetDibByteLimitForTest(std::size_t bytes);
// Objects and DCs alive now, the stock objects left out.
std::size_t GdiHandleCountForTest();

}  // namespace plat
