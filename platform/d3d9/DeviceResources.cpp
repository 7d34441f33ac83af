// Textures, depth surfaces and vertex declarations made by the device.
#include <vector>

#include "D3D9Impl.h"

namespace plat::d3d9 {

namespace {

// Maps a depth format to a GL renderbuffer format. D16 and its lockable form share 16-bit storage,
// D24S8 is the only one given a stencil part, and every other format, D32 included, falls to
// 32-bit float depth.
GLenum DepthInternalFormat(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    default: return GL_DEPTH_COMPONENT32F;
  }
}

}  // namespace

// Makes a single-level RGBA8 texture of width by height, filled with zeros, and returns its name.
// If GL reports an error anywhere in the setup, the texture is deleted and 0 is returned. On
// success the texture is left bound to GL_TEXTURE_2D.
GLuint NewColourTexture(GlFunctions& f, UINT width, UINT height, bool opaque) {
  // Drains errors left by earlier calls, so the check after the upload sees only errors raised
  // here.
  while (f.GetError() != GL_NO_ERROR) {
  }
  GLuint t = 0;
  f.GenTextures(1, &t);
  f.BindTexture(GL_TEXTURE_2D, t);
  // With base and max level both 0 the texture is complete with one level, so the GL_LINEAR min
  // filter samples it without mipmaps.
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // For opaque formats the alpha channel always reads as one, whatever bytes are stored.
  if (opaque) f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  // Four bytes per texel, multiplied in size_t so width times height does not wrap in 32 bits; for
  // example 256 by 128 gives 131072 zero bytes. Uploading zeros gives the texture defined starting
  // content.
  std::vector<std::uint8_t> zeros(std::size_t(width) * height * 4, 0);
  // Rows of four-byte texels are always 4-byte aligned, so this alignment matches the tightly
  // packed buffer.
  f.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, zeros.data());
  if (f.GetError() != GL_NO_ERROR) {
    f.DeleteTextures(1, &t);
    return 0;
  }
  return t;
}

// Follows the same drain, create, check and delete steps as NewColourTexture, for a renderbuffer
// whose format comes from DepthInternalFormat. Returns 0 on a GL error; otherwise the renderbuffer
// is left bound.
GLuint NewDepthBuffer(GlFunctions& f, UINT width, UINT height, D3DFORMAT format) {
  while (f.GetError() != GL_NO_ERROR) {
  }
  GLuint rb = 0;
  f.GenRenderbuffers(1, &rb);
  f.BindRenderbuffer(GL_RENDERBUFFER, rb);
  f.RenderbufferStorage(GL_RENDERBUFFER, DepthInternalFormat(format), static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height));
  if (f.GetError() != GL_NO_ERROR) {
    f.DeleteRenderbuffers(1, &rb);
    return 0;
  }
  return rb;
}

// The checks run in a fixed order: the output pointer (shared handles are refused), any injected
// result, the size against caps, the square-only cap, the format, the usage mix and the pool. Only
// after all of them is the context made current and storage made. The level count is ignored, so
// one level is always made. A forced success result replaces D3D_OK once creation has succeeded.
HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
  CountCall(Call::CreateTexture);
  if (!ppTexture || pSharedHandle) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  bool forced;
  // A queued or steady injected failure is returned before any argument is checked.
  HRESULT hr = TakeInjected(Call::CreateTexture, forced);
  if (forced && FAILED(hr)) return hr;
  if (Width == 0 || Height == 0 || Width > caps_.MaxTextureWidth || Height > caps_.MaxTextureHeight) {
    return D3DERR_INVALIDCALL;
  }
  if ((caps_.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && Width != Height) return D3DERR_INVALIDCALL;
  if (!IsTextureFormat(Format)) return D3DERR_INVALIDCALL;
  // Render-target and dynamic usage exclude each other, and either one needs the default pool.
  bool rt = Usage & D3DUSAGE_RENDERTARGET, dynamic = Usage & D3DUSAGE_DYNAMIC;
  if (rt && dynamic) return D3DERR_INVALIDCALL;
  if ((rt || dynamic) && Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (Pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (!ctx_->MakeCurrent()) return D3DERR_DEVICELOST;
  GLuint tex = NewColourTexture(ctx_->f, Width, Height, IsOpaqueFormat(Format));
  // Any GL failure in NewColourTexture is reported as out of video memory.
  if (!tex) return D3DERR_OUTOFVIDEOMEMORY;
  // Only the render-target and dynamic bits of Usage are kept on the texture.
  auto* t = new Texture(ctx_, Width, Height, Format, Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC), Pool);
  t->texture = tex;
  // The CPU copy holds four bytes per texel and starts zeroed, matching the GL texture.
  if (t->KeepsCopy()) t->cpu.assign(std::size_t(Width) * Height * 4, 0);
  *ppTexture = t;
  return forced ? hr : D3D_OK;
}

// Depth surfaces are limited to 16384 on each side, independent of caps_, and must be
// single-sampled. The quality, discard and shared-handle arguments are otherwise unused; a
// non-null shared handle is refused.
HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                          DWORD, BOOL, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
  CountCall(Call::CreateDepthStencilSurface);
  if (!ppSurface || pSharedHandle) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  bool forced;
  HRESULT hr = TakeInjected(Call::CreateDepthStencilSurface, forced);
  if (forced && FAILED(hr)) return hr;
  if (Width == 0 || Height == 0 || Width > 16384 || Height > 16384 || !IsDepthFormat(Format) ||
      MultiSample != D3DMULTISAMPLE_NONE) {
    return D3DERR_INVALIDCALL;
  }
  if (!ctx_->MakeCurrent()) return D3DERR_DEVICELOST;
  GLuint rb = NewDepthBuffer(ctx_->f, Width, Height, Format);
  if (!rb) return D3DERR_OUTOFVIDEOMEMORY;
  auto* s = new Surface(Surface::Kind::Depth, ctx_, Width, Height, Format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
  s->renderbuffer = rb;
  *ppSurface = s;
  return forced ? hr : D3D_OK;
}

// Copies elements up to the end entry whose Stream is 0xFF. Only stream 0, in-range types and
// in-range usages are accepted, and an element at index MAXD3DDECLLENGTH or beyond is refused. On
// refusal the partly filled declaration is released, so *ppDecl stays null. Unlike the other
// creation calls, this one is neither counted nor subject to injected results.
HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** ppDecl) {
  if (!elements || !ppDecl) return D3DERR_INVALIDCALL;
  *ppDecl = nullptr;
  auto* d = new VertexDeclaration(ctx_);
  for (UINT i = 0;; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    if (e.Stream == 0xFF) break;
    bool typeOk = e.Type <= D3DDECLTYPE_USHORT4N;
    if (i >= MAXD3DDECLLENGTH || e.Stream != 0 || !typeOk || e.Usage > D3DDECLUSAGE_SAMPLE) {
      d->Release();
      return D3DERR_INVALIDCALL;
    }
    d->elements.push_back(e);
  }
  *ppDecl = d;
  return D3D_OK;
}

// Binding a declaration clears the FVF, and SetFVF drops the declaration, so at most one of the
// two describes the vertices. A null pDecl just unbinds.
HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) {
  CountCall(Call::SetVertexDeclaration);
  SetRef(bound_.declaration, static_cast<VertexDeclaration*>(pDecl));
  states_.fvf = 0;
  return D3D_OK;
}

// The caller receives its own reference, or null when nothing is bound.
HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) {
  if (!ppDecl) return D3DERR_INVALIDCALL;
  if (bound_.declaration) bound_.declaration->AddRef();
  *ppDecl = bound_.declaration;
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD FVF) {
  CountCall(Call::SetFVF);
  states_.fvf = FVF;
  SetRef(bound_.declaration, nullptr);
  return D3D_OK;
}

// Reads 0 after SetVertexDeclaration has run.
HRESULT Device::GetFVF(DWORD* pFVF) {
  if (!pFVF) return D3DERR_INVALIDCALL;
  *pFVF = states_.fvf;
  return D3D_OK;
}

}  // namespace plat::d3d9
