#include "TexString.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "ErrorLog.h"

namespace {

bool OutlinedFormat(D3DFORMAT f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4;
}

// Puts back what was selected into a DC, deletes it, and then deletes the
// objects made for it: an object still selected into a DC cannot be
// deleted, so they must go after the DC (a bitmap left behind would keep
// the whole supersampled surface for good).
class TextDcGuard {
 public:
  explicit TextDcGuard(HDC dc) : dc_(dc) {}
  ~TextDcGuard() {
    if (dc_) {
      for (HGDIOBJ old : {oldFont, oldBitmap, oldPen, oldBrush}) {
        if (old) SelectObject(dc_, old);
      }
      DeleteDC(dc_);
    }
    for (HGDIOBJ object : made_) {
      if (object) DeleteObject(object);
    }
  }
  TextDcGuard(const TextDcGuard&) = delete;
  TextDcGuard& operator=(const TextDcGuard&) = delete;
  // Takes `object` (null allowed) to delete after the DC; returns it.
  HGDIOBJ Own(HGDIOBJ object) {
    made_[count_++] = object;
    return object;
  }
  HGDIOBJ oldFont = nullptr, oldBitmap = nullptr, oldPen = nullptr, oldBrush = nullptr;

 private:
  HDC dc_;
  HGDIOBJ made_[4] = {};
  int count_ = 0;
};

// The text's texture with its top level described; null (logged) when the
// texture is missing or cannot be described.
IDirect3DTexture9* DescribedTexture(const CTexString& t, D3DSURFACE_DESC& desc) {
  IDirect3DTexture9* texture = t.device ? t.device->GetTexture(t.name) : nullptr;
  HRESULT hr = texture ? texture->GetLevelDesc(0, &desc) : E_FAIL;
  if (FAILED(hr)) {
    WriteHrErr(hr, L"GetLevelDesc");
    return nullptr;
  }
  return texture;
}

BYTE Channel(D3DCOLOR c, int shift) { return static_cast<BYTE>((c >> shift) & 0xFF); }

constexpr int kShifts[4] = {24, 16, 8, 0};  // A, R, G, B

}  // namespace

WORD PackA1R5G5B5(BYTE a, BYTE r, BYTE g, BYTE b) {
  auto five = [](BYTE v) { return static_cast<unsigned>(((v + 4u) * 7972u) >> 16); };
  return static_cast<WORD>(((a >> 7) << 15) | (five(r) << 10) | (five(g) << 5) | five(b));
}

WORD PackA4R4G4B4(BYTE a, BYTE r, BYTE g, BYTE b) {
  auto four = [](BYTE v) { return static_cast<unsigned>(((v + 8u) * 3856u) >> 16); };
  return static_cast<WORD>((four(a) << 12) | (four(r) << 8) | (four(g) << 4) | four(b));
}

CTexString::~CTexString() {
  if (font) DeleteObject(font);
}

bool CTexString::Invalidate() { return true; }

bool CTexString::Restore() {
  if (!device || !device->CreateTexture(name, static_cast<UINT>(width), static_cast<UINT>(height), D3DUSAGE_DYNAMIC))
    return false;
  return DrawTextOutlined(*this);
}

bool CTexString::ReplaceFont(const LOGFONTW& logFont, LONG fontHeight) {
  LOGFONTW lf = logFont;
  lf.lfHeight = fontHeight;
  HFONT made = CreateFontIndirectW(&lf);
  if (!made) {
    WriteLastErr();
    return false;
  }
  if (font) DeleteObject(font);
  font = made;
  return true;
}

bool CTexString::MeasureAt(const LOGFONTW& logFont, LONG fontHeight) {
  if (!ReplaceFont(logFont, fontHeight)) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    WriteLastErr();
    return false;
  }
  TextDcGuard guard(dc);
  guard.oldFont = SelectObject(dc, font);
  rect = RECT{0, 0, 0, 0};
  if (!guard.oldFont || DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT) == 0) {
    WriteLastErr();
    return false;
  }
  return true;
}

bool CTexString::Create(const std::wstring& textIn, const LOGFONTW& logFont, CDevice* deviceIn,
                        const std::wstring& nameIn, const D3DCOLOR* outline, const D3DCOLOR* fill,
                        const D3DCOLOR* background) {
  if (!deviceIn || !outline || !fill || !background) return false;
  try {
    device = deviceIn;
    text = textIn;  // measured below, then stored again with the rest of the record
    const LONG callerHeight = logFont.lfHeight;
    const LONG sign = callerHeight < 0 ? -1 : 1;
    const LONG magnitude = callerHeight < 0 ? -callerHeight : callerHeight;
    UINT texW = 0, texH = 0;

    // Measures at `m` pixels of the caller's scale; `fits` says whether the
    // texture of that size is within the device's limits.
    LONG measured = 0;
    auto probe = [&](LONG m, bool& fits) {
      measured = m;
      if (!MeasureAt(logFont, sign * m * supersample)) return false;
      texW = static_cast<UINT>(rect.right / supersample);
      texH = static_cast<UINT>(rect.bottom / supersample);
      RoundUpPow2(texW, texH);
      fits = texW <= device->caps.MaxTextureWidth && texH <= device->caps.MaxTextureHeight;
      return true;
    };

    // The text shrinks one pixel of the caller's scale at a time until it
    // fits. The measured size grows with the font height, so the largest
    // fitting height is found by halving the range instead of walking it.
    if (magnitude == 0) return false;
    bool fits = false;
    if (!probe(magnitude, fits)) return false;
    if (!fits) {
      LONG lo = 0, hi = magnitude;  // lo fits (0 stands for "none"), hi does not
      while (hi - lo > 1) {
        LONG mid = lo + (hi - lo) / 2;
        if (!probe(mid, fits)) return false;
        (fits ? lo : hi) = mid;
      }
      if (lo == 0) return false;
      if (measured != lo && (!probe(lo, fits) || !fits)) return false;
    }

    width = rect.right / supersample;
    height = rect.bottom / supersample;
    name = nameIn;
    text = textIn;
    outlineColor = *outline;
    fillColor = *fill;
    backgroundColor = *background;
    fillHatch = -1;
    backgroundHatch = -1;
    penStyle = PS_SOLID;
    penWidth = 0;

    if (!device->CreateTexture(name, static_cast<UINT>(width), static_cast<UINT>(height), D3DUSAGE_DYNAMIC))
      return false;

    if (device->caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) texW = texH = std::max(texW, texH);
    rect = RECT{0, 0, static_cast<LONG>(supersample * texW), static_cast<LONG>(supersample * texH)};

    D3DSURFACE_DESC desc{};
    if (!DescribedTexture(*this, desc)) return false;
    if (!OutlinedFormat(desc.Format) && !ReplaceFont(logFont, sign * measured)) return false;
    return DrawTextOutlined(*this);
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
}

void CTexString::SampleTextBlock(const BYTE* bits, int stride, int x, int y, BYTE out[4]) const {
  const int s = supersample;
  unsigned sumB = 0, sumG = 0, sumR = 0;
  for (int row = y * s; row < y * s + s; ++row) {
    const BYTE* p = bits + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride) +
                    static_cast<std::size_t>(x * s) * 3;
    for (int col = 0; col < s; ++col, p += 3) {
      sumB += p[0];
      sumG += p[1];
      sumR += p[2];
    }
  }
  const unsigned area = static_cast<unsigned>(s * s);
  const unsigned bg = sumB / area, ol = sumG / area, fi = sumR / area;
  if (bg == 0 || backgroundColor != 0) {
    for (int c = 0; c < 4; ++c) {
      unsigned v = fi * Channel(fillColor, kShifts[c]) / 256 + ol * Channel(outlineColor, kShifts[c]) / 256 +
                   bg * Channel(backgroundColor, kShifts[c]) / 256;
      out[c] = static_cast<BYTE>(std::min(v, 255u));
    }
  } else {
    // Edge texels fade out in the outline colour rather than toward black.
    out[0] = static_cast<BYTE>(Channel(outlineColor, 24) * (255 - bg) / 256);
    out[1] = Channel(outlineColor, 16);
    out[2] = Channel(outlineColor, 8);
    out[3] = Channel(outlineColor, 0);
  }
}

// Fills the locked texture with the drawing averaged down, block by block,
// in the texture's format; texels past the drawing stay transparent.
static void WriteSampledTexels(const CTexString& t, const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& locked,
                               const BYTE* src, int w, int h, int stride) {
  BYTE* dst = static_cast<BYTE*>(locked.pBits);
  std::memset(dst, 0, static_cast<std::size_t>(desc.Height) * static_cast<std::size_t>(locked.Pitch));
  for (int y = 0; y < h; ++y) {
    BYTE* row = dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(locked.Pitch);
    for (int x = 0; x < w; ++x) {
      BYTE c[4];
      t.SampleTextBlock(src, stride, x, y, c);
      if (desc.Format == D3DFMT_A8R8G8B8) {
        const DWORD v = (DWORD(c[0]) << 24) | (DWORD(c[1]) << 16) | (DWORD(c[2]) << 8) | DWORD(c[3]);
        std::memcpy(row + x * 4, &v, 4);
      } else {
        const WORD v = desc.Format == D3DFMT_A1R5G5B5 ? PackA1R5G5B5(c[0], c[1], c[2], c[3])
                                                     : PackA4R4G4B4(c[0], c[1], c[2], c[3]);
        std::memcpy(row + x * 2, &v, 2);
      }
    }
  }
}

bool DrawTextOutlined(CTexString& t) {
  D3DSURFACE_DESC desc{};
  IDirect3DTexture9* texture = DescribedTexture(t, desc);
  if (!texture) return false;
  if (!OutlinedFormat(desc.Format)) return DrawTextPlain(t);

  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    WriteLastErr();
    return false;
  }
  TextDcGuard guard(dc);
  guard.oldFont = SelectObject(dc, t.font);
  if (!guard.oldFont) {
    WriteLastErr();
    return false;
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = t.rect.right;
  info.bmiHeader.biHeight = -t.rect.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HGDIOBJ bitmap = guard.Own(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) {
    WriteLastErr();
    return false;
  }
  guard.oldBitmap = SelectObject(dc, bitmap);
  if (!guard.oldBitmap) {
    WriteLastErr();
    return false;
  }

  SetBkColor(dc, 0);
  const COLORREF blue = RGB(0, 0, 255), green = RGB(0, 255, 0), red = RGB(255, 0, 0);
  HGDIOBJ background =
      guard.Own(t.backgroundHatch == -1 ? CreateSolidBrush(blue) : CreateHatchBrush(t.backgroundHatch, blue));
  if (!background || !FillRect(dc, &t.rect, static_cast<HBRUSH>(background))) {
    WriteLastErr();
    return false;
  }
  HGDIOBJ pen = guard.Own(CreatePen(t.penStyle, t.penWidth, green));
  HGDIOBJ brush = guard.Own(t.fillHatch == -1 ? CreateSolidBrush(red) : CreateHatchBrush(t.fillHatch, red));
  if (!pen || !brush) {
    WriteLastErr();
    return false;
  }
  guard.oldPen = SelectObject(dc, pen);
  guard.oldBrush = SelectObject(dc, brush);
  if (!guard.oldPen || !guard.oldBrush) {
    WriteLastErr();
    return false;
  }
  SetBkMode(dc, TRANSPARENT);
  RECT drawRect = t.rect;
  if (!BeginPath(dc) || DrawTextW(dc, t.text.c_str(), static_cast<int>(t.text.size()), &drawRect, DT_NOCLIP) == 0 ||
      !EndPath(dc) || !StrokeAndFillPath(dc)) {
    WriteLastErr();
    return false;
  }

  const int s = t.supersample;
  const int w = std::min<int>(t.rect.right / s, static_cast<int>(desc.Width));
  const int h = std::min<int>(t.rect.bottom / s, static_cast<int>(desc.Height));
  const int stride = (3 * t.rect.right + 3) & ~3;

  D3DLOCKED_RECT locked{};
  HRESULT hr = texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"LockRect");
    return false;
  }
  WriteSampledTexels(t, desc, locked, static_cast<const BYTE*>(bits), w, h, stride);
  hr = texture->UnlockRect(0);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"UnlockRect");
    return false;
  }
  return true;
}

bool DrawTextPlain(CTexString& t) {
  IDirect3DTexture9* texture = t.device ? t.device->GetTexture(t.name) : nullptr;
  IDirect3DSurface9* surface = nullptr;
  HRESULT hr = texture ? texture->GetSurfaceLevel(0, &surface) : E_FAIL;
  if (FAILED(hr)) {
    WriteHrErr(hr, L"GetSurfaceLevel");
    return false;
  }
  D3DSURFACE_DESC desc{};
  hr = surface->GetDesc(&desc);
  surface->Release();
  // Our Direct3D layer has no surface DCs: a 32-bit level is locked and
  // drawn into through a DC over its memory, which is what a surface DC is.
  if (SUCCEEDED(hr) && desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8) hr = E_FAIL;
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(hr)) hr = texture->LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"GetDC");
    return false;
  }
  bool ok = false;
  HDC dc = plat::CreateDCForBits(locked.pBits, static_cast<int>(desc.Width), static_cast<int>(desc.Height),
                                 locked.Pitch);
  if (dc) {
    HGDIOBJ oldFont = SelectObject(dc, t.font);
    ok = oldFont && TextOutW(dc, 0, 0, t.text.c_str(), static_cast<int>(t.text.size()));
    if (!ok) WriteLastErr();
    if (oldFont) SelectObject(dc, oldFont);
    DeleteDC(dc);
  } else {
    WriteLastErr();
  }
  texture->UnlockRect(0);
  return ok;
}
