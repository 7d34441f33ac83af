/*
 * Carries out the D3DX texture helpers using the image decoder and the device's own CreateTexture.
 * A load reads the picture's header and decodes it to RGBA8 bytes (red, green, blue, alpha),
 * clears colour-keyed pixels, picks the size from the request and the device caps, then copies or
 * resamples the texels and uploads them. The requested format is mapped by HeldFormat to the 8-bit
 * kind the device keeps. The MipLevels and MipFilter arguments are ignored: every texture here is
 * made with one level.
 */
#include <algorithm>
#include <cstring>

#include "D3D9Impl.h"
#include "D3DX9.h"
#include "Image.h"

using plat::image::SourceFormat;

namespace {

// A value not listed in the switch falls through to A8R8G8B8 below.
D3DFORMAT ToD3D(SourceFormat f) {
  switch (f) {
    case SourceFormat::R8G8B8: return D3DFMT_R8G8B8;
    case SourceFormat::A8R8G8B8: return D3DFMT_A8R8G8B8;
    case SourceFormat::X8R8G8B8: return D3DFMT_X8R8G8B8;
    case SourceFormat::R5G6B5: return D3DFMT_R5G6B5;
    case SourceFormat::X1R5G5B5: return D3DFMT_X1R5G5B5;
    case SourceFormat::A1R5G5B5: return D3DFMT_A1R5G5B5;
    case SourceFormat::A4R4G4B4: return D3DFMT_A4R4G4B4;
    case SourceFormat::X4R4G4B4: return D3DFMT_X4R4G4B4;
    case SourceFormat::A8B8G8R8: return D3DFMT_A8B8G8R8;
    case SourceFormat::X8B8G8R8: return D3DFMT_X8B8G8R8;
    case SourceFormat::L8: return D3DFMT_L8;
    case SourceFormat::A8L8: return D3DFMT_A8L8;
    case SourceFormat::A8: return D3DFMT_A8;
    case SourceFormat::P8: return D3DFMT_P8;
    case SourceFormat::Dxt1: return D3DFMT_DXT1;
    case SourceFormat::Dxt3: return D3DFMT_DXT3;
    case SourceFormat::Dxt5: return D3DFMT_DXT5;
  }
  return D3DFMT_A8R8G8B8;
}

// The texture format the device holds in place of a wanted one: every
// texel is 8-bit RGBA, and a format without alpha becomes the X8 kind.
D3DFORMAT HeldFormat(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_X8B8G8R8:
    // L8 has no alpha and so ends up X8; A8L8 and A8 carry alpha and take the default.
    case D3DFMT_L8: return D3DFMT_X8R8G8B8;
    default: return D3DFMT_A8R8G8B8;
  }
}

// Smallest power of two not below v, for example 300 gives 512; 0 and 1 give 1. The loop stops at
// 2^31 so the shift can never wrap to 0.
UINT Pow2(UINT v) {
  UINT p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

// Sizes limited by what the device can hold, as D3DX limits them.
void FitToDevice(IDirect3DDevice9* device, UINT& width, UINT& height) {
  D3DCAPS9 caps{};
  // If the caps cannot be read, the sizes are kept as chosen.
  if (FAILED(device->GetDeviceCaps(&caps))) return;
  // The order matters. Take 300x100 on a device with POW2 and SQUAREONLY and a maximum of 256:
  // powers of two give 512x128, squaring gives 512x512, and the limits give 256x256. A maximum of
  // 0 counts as no limit.
  if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
    width = Pow2(width);
    height = Pow2(height);
  }
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) width = height = std::max(width, height);
  if (caps.MaxTextureWidth) width = std::min<UINT>(width, caps.MaxTextureWidth);
  if (caps.MaxTextureHeight) height = std::min<UINT>(height, caps.MaxTextureHeight);
}

// For example an image 640 wide asked for at 0 or D3DX_DEFAULT gets 1024; NONPOW2 or FROM_FILE
// gets 640; any other value is used as given, even if smaller than the image.
UINT ChooseSize(UINT wanted, UINT image) {
  if (wanted == 0 || wanted == D3DX_DEFAULT) return Pow2(image);
  if (wanted == D3DX_DEFAULT_NONPOW2 || wanted == D3DX_FROM_FILE) return image;
  return wanted;
}

// Describes the file, not the texture made from it: Depth is always 1 and the type is always a 2D
// texture.
void FillImageInfo(const plat::image::Info& i, D3DXIMAGE_INFO* info) {
  info->Width = i.width;
  info->Height = i.height;
  info->Depth = 1;
  info->MipLevels = i.mipLevels;
  info->Format = ToD3D(i.format);
  info->ResourceType = D3DRTYPE_TEXTURE;
  info->ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(i.file);
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  // Null data, an empty buffer or a null info pointer is a call error; content the decoder does
  // not recognise is INVALIDDATA.
  if (!data || size == 0 || !info) return D3DERR_INVALIDCALL;
  plat::image::Info i;
  if (!plat::image::ReadInfo(static_cast<const std::uint8_t*>(data), size, i)) return D3DXERR_INVALIDDATA;
  FillImageInfo(i, info);
  return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY*, IDirect3DTexture9** out) {
  // *out is cleared before any later failure, so every error return leaves it null.
  if (!device || !data || size == 0 || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  plat::image::Info info;
  plat::image::Image src;
  // Both must succeed: info gives the source format and mip count reported back, and src gives the
  // pixels.
  if (!plat::image::ReadInfo(bytes, size, info) || !plat::image::Decode(bytes, size, src)) return D3DXERR_INVALIDDATA;

  // The decoder's bytes run R, G, B, A, so each pixel is rebuilt as ARGB to compare with the key.
  // Alpha takes part in the comparison: with a key of 0xFFFF00FF, only fully opaque magenta pixels
  // match.
  if (colorKey) {
    for (std::size_t i = 0; i < src.rgba.size(); i += 4) {
      std::uint8_t* p = &src.rgba[i];
      D3DCOLOR c = D3DCOLOR_ARGB(p[3], p[0], p[1], p[2]);
      if (c == colorKey) p[0] = p[1] = p[2] = p[3] = 0;
    }
  }

  UINT w = ChooseSize(width, src.width), h = ChooseSize(height, src.height);
  FitToDevice(device, w, h);
  // Either D3DFMT_UNKNOWN or FROM_FILE takes the image's own format before the mapping to what the
  // device holds.
  D3DFORMAT wanted = (format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_FROM_FILE))
                         ? ToD3D(info.format)
                         : format;
  D3DFORMAT held = HeldFormat(wanted);

  plat::image::Image texels;
  // Only the low byte picks the filter kind, so flags such as D3DX_FILTER_DITHER have no effect.
  // D3DX_DEFAULT counts as triangle filtering, which is smooth.
  DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : (filter & 0xFF);
  // A size that already matches is copied without resampling, whatever the filter. With
  // FILTER_NONE a larger texture is padded and a smaller one crops the image to cw by ch.
  if (kind == D3DX_FILTER_NONE || (w == src.width && h == src.height)) {
    // Unscaled in the top-left corner; what the picture does not cover
    // stays transparent black.
    texels.width = w;
    texels.height = h;
    texels.rgba.assign(std::size_t(w) * h * 4, 0);
    UINT cw = std::min(w, src.width), ch = std::min(h, src.height);
    for (UINT y = 0; y < ch; ++y) std::memcpy(texels.Pixel(0, y), src.Pixel(0, y), std::size_t(cw) * 4);
  } else {
    // Point filtering takes the nearest texel; every other kind uses Smooth.
    texels = plat::image::Resize(src, w, h,
                                 kind == D3DX_FILTER_POINT ? plat::image::Filter::Point : plat::image::Filter::Smooth);
  }

  IDirect3DTexture9* texture = nullptr;
  // texels is exactly w by h RGBA8, matching the single level made here.
  HRESULT hr = device->CreateTexture(w, h, 1, usage, held, pool, &texture, nullptr);
  // On failure the decoded pixels are dropped and *out stays null.
  if (FAILED(hr)) return hr;
  static_cast<plat::d3d9::Texture*>(texture)->Upload(texels.rgba.data());
  if (srcInfo) FillImageInfo(info, srcInfo);
  *out = texture;
  return D3D_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** out) {
  if (!device || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // A width or height of 0 becomes 1 before fitting, so the device is never asked for an empty
  // texture.
  UINT w = std::max<UINT>(width, 1), h = std::max<UINT>(height, 1);
  FitToDevice(device, w, h);
  return device->CreateTexture(w, h, 1, usage, HeldFormat(format), pool, out, nullptr);
}
