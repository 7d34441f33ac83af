// Text rendered into a texture: drawn with a GDI font at several times the
// size as a filled and outlined path, then averaged down so each texel mixes
// the fill, outline and background colours by their coverage. The texture
// sits in the device's table under `name` and is rebuilt after a reset.
#pragma once

#include <cstdint>
#include <string>

#include "Device.h"
#include "Restore.h"
#include "D3D9.h"
#include "Gdi.h"

class CTexString : public CRestore {
 public:
  CTexString() = default;
  ~CTexString() override;
  CTexString(const CTexString&) = delete;
  CTexString& operator=(const CTexString&) = delete;

  bool Create(const std::wstring& text, const LOGFONTW& logFont, CDevice* device, const std::wstring& name,
              const D3DCOLOR* outline, const D3DCOLOR* fill, const D3DCOLOR* background);
  bool Restore() override;
  // Nothing to do: the device's reset drops the texture itself.
  bool Invalidate() override;

  // One texel from the supersample x supersample block at texel (x, y) of a
  // 24-bit B, G, R bitmap with `stride` bytes per row: out = A, R, G, B.
  void SampleTextBlock(const BYTE* bits, int stride, int x, int y, BYTE out[4]) const;

  CDevice* device = nullptr;
  std::wstring name;
  std::wstring text;
  RECT rect{0, 0, 0, 0};
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t penWidth = 0;
  std::int32_t penStyle = -1;
  std::int32_t fillHatch = -1;
  std::int32_t backgroundHatch = -1;
  std::int32_t supersample = 4;
  D3DCOLOR fillColor = 0xFFFFFFFFu;
  D3DCOLOR outlineColor = 0xFF000000u;
  D3DCOLOR backgroundColor = 0;
  HFONT font = nullptr;

 private:
  // Makes `font` from logFont at the given height and measures the text
  // into `rect`; false (logged) on a GDI failure.
  bool MeasureAt(const LOGFONTW& logFont, LONG fontHeight);
  bool ReplaceFont(const LOGFONTW& logFont, LONG fontHeight);
};

bool DrawTextOutlined(CTexString& t);
bool DrawTextPlain(CTexString& t);

WORD PackA1R5G5B5(BYTE a, BYTE r, BYTE g, BYTE b);
WORD PackA4R4G4B4(BYTE a, BYTE r, BYTE g, BYTE b);
