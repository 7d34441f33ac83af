// Outlined text end to end: rendered into a texture, shown by a sprite's
// quad and read back from the back buffer.
#include <gtest/gtest.h>

#include <vector>

#include "Font.h"
#include "TexString.h"
#include "TextTestSupport.h"

namespace {

TEST(TextOnScreen, OutlinedJapaneseAndLatinReachTheBackBuffer) {
  // A 256 by 64 back buffer, so the pixel loop below walks 256 × 64 texels and has room for the
  // text drawn from (10,10).
  texttest::DeviceFixture f(256, 64);
  ASSERT_TRUE(f.created);
  IDirect3DDevice9* d = f.device->device;
  // Culling is off so the quad shows whatever its winding. Source-alpha blending lets transparent
  // texels leave the clear colour untouched.
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // The texture's alpha is multiplied by the diffuse alpha, so the texture's transparency reaches
  // the blend.
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

  const LOGFONTW lf = texttest::MeiryoFont(-24);
  // A background of 0 has zero alpha, so only fill and outline texels can cover the blue clear.
  const D3DCOLOR fill = 0xFFFFFFFF, outline = 0xFF000000, background = 0;

  for (const std::wstring text : {L"縁取りの文字", L"Outlined"}) {
    SCOPED_TRACE(plat::WideToUtf8(text));
    CTexString t;
    // The same string serves as the texture's name and as the name the sprite is created from
    // below.
    ASSERT_TRUE(t.Create(text, lf, f.device.get(), text, &outline, &fill, &background)) << f.Log();
    CFont sprite;
    ASSERT_TRUE(sprite.Create(text, f.device.get()));
    sprite.quad->shadersUsable = false;
    sprite.quad->position[0] = 10;
    sprite.quad->position[1] = 10;
    sprite.quad->Update();

    // Cleared to opaque blue, so every pixel the quad leaves alone reads exactly 0x0000FF in its
    // RGB bits.
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), S_OK);
    ASSERT_EQ(d->BeginScene(), S_OK);
    sprite.quad->Draw();
    ASSERT_EQ(d->EndScene(), S_OK);
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), S_OK);
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    ASSERT_EQ(plat::d3d9::ReadSurface(bb, px, w, h), S_OK);
    bb->Release();

    int fillPixels = 0, outlinePixels = 0;
    bool outsideUntouched = true;
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        const D3DCOLOR c = px[y * w + x];
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // The text box starts at (10,10) and spans width+1 by height+1; a 100-wide text covers x
        // from 10 to 110.
        const bool inside = int(x) >= 10 && int(x) < 10 + t.width + 1 && int(y) >= 10 && int(y) < 10 + t.height + 1;
        if (!inside) {
          if ((c & 0xFFFFFF) != 0x0000FF) outsideUntouched = false;
          continue;
        }
        // Near-white pixels count as fill and near-black ones as outline; a blend of the two
        // counts as neither.
        if (r > 200 && g > 200 && b > 200) ++fillPixels;
        if (r < 40 && g < 40 && b < 40) ++outlinePixels;  // black over the blue
      }
    EXPECT_GT(fillPixels, 0);
    EXPECT_GT(outlinePixels, 0);
    EXPECT_TRUE(outsideUntouched);
  }
}

}  // namespace
