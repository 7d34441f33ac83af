/*
 * A CQuad holds a rectangle in virtual-screen pixels plus scale, rotation, position, matrix and uv
 * transforms. Update folds these into drawState, scaled to the back buffer, and Draw sends only
 * that state as two indexed triangles. Draw takes the shader path when Init found high enough
 * shader versions and a QUAD_DEFAULT vertex shader; otherwise it sends pretransformed
 * fixed-function vertices. Each state change Draw makes is checked against the device's
 * render-state cache first.
 */
#include "Quad.h"

#include <cmath>
#include <cstring>

#include "Device.h"
#include "Effects.h"
#include "ErrorLog.h"
#include "Tween.h"

namespace {

// The triangles are 0-2-1 and 1-2-3 over the corner order, and both wind the same way.
constexpr WORD kIndices[6] = {0, 2, 1, 1, 2, 3};
constexpr DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Shader-path vertex: clip-space position, diffuse and specular, stage 0 uvs, then a second pair
// for stage 1.
struct ShaderVertex {
  float x, y, z;
  D3DCOLOR diffuse, specular;
  float u0, v0, u1, v1;
};
static_assert(sizeof(ShaderVertex) == 36);

// Fixed-function vertex: a pretransformed back-buffer position with rhw 1.
struct FvfVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
  float u, v;
};
static_assert(sizeof(FvfVertex) == 32);

template <class T>
T* Lookup(const ComTable<T>& table, const std::wstring& name) {
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second.get();
}

// A null or undescribable texture gives false and leaves w and h untouched, and every caller then
// skips its division.
bool LevelSize(IDirect3DTexture9* t, float& w, float& h) {
  D3DSURFACE_DESC desc{};
  if (!t || FAILED(t->GetLevelDesc(0, &desc))) return false;
  w = static_cast<float>(desc.Width);
  h = static_cast<float>(desc.Height);
  return true;
}

// (x0, y0) top-left to (x1, y1) bottom-right, in corner order.
void SetRectangle(float out[4][2], float x0, float y0, float x1, float y1) {
  out[0][0] = x0, out[0][1] = y0;
  out[1][0] = x1, out[1][1] = y0;
  out[2][0] = x0, out[2][1] = y1;
  out[3][0] = x1, out[3][1] = y1;
}

// Binds a stage when its name or the object behind the name changed.
void BindStage(CDevice& d, DWORD stage, const TextureLookup& found) {
  RenderStateCache& c = d.renderStateCache;
  IDirect3DTexture9* t = found.texture;
  // A null texture is bound too, once, so a missing image clears the stage instead of keeping the
  // previous texture.
  if (t == c.stageTexture[stage] && found.name == c.stageTextureName[stage]) return;
  d.device->SetTexture(stage, t);
  c.stageTextureName[stage] = found.name;
  c.stageTexture[stage] = t;
}

}  // namespace

void _CQuad::SetCorners(float x0, float y0, float x1, float y1) { SetRectangle(corners, x0, y0, x1, y1); }

void _CQuad::SetMatrix(const float m[16]) { std::memcpy(matrix, m, sizeof(matrix)); }

void _CQuad::SetTexture(const std::wstring& name) {
  textureName = name;
  FitToTexture();
}

bool CQuad::Init(const std::wstring& name, CDevice* d) {
  device = d;
  // An empty name leaves textureName, corners and uvs as they were.
  if (!name.empty()) {
    textureName = name;
    FitToTexture();
  }
  // This is reset first, so a later Init on a weaker device falls back to fixed function.
  shadersUsable = false;
  if (d && d->caps.VertexShaderVersion >= 0xFFFE0101u && d->caps.PixelShaderVersion >= 0xFFFF0200u) {
    // Without the quad effects (no source in the archive) a shader draw
    // would show nothing; such a device draws quads fixed-function.
    shadersUsable = d->vertexShaders.count(L"QUAD_DEFAULT") != 0;
    // The flag lives on the device, so the message is logged once per device, not once per quad.
    if (!shadersUsable && !d->quadEffectsMissingLogged) {
      d->quadEffectsMissingLogged = true;
      WriteErr(L"QUAD_DEFAULT.hlsl not compiled: quads draw without shaders");
    }
  }
  return true;
}

// Example: a 512x256 level with used size 300x200 gives uvs 0,0 to about 0.586,0.781, and the
// corners span the image size. Nothing changes without a device or a describable texture.
void CQuad::FitToTexture() {
  if (!device) return;
  IDirect3DTexture9* t = device->GetTexture(textureName);
  float w = 0, h = 0;
  if (!LevelSize(t, w, h)) return;
  TextureInfo info;
  if (const TextureInfo* i = device->GetTextureInfo(textureName)) info = *i;
  SetCorners(0, 0, info.imageWidth, info.imageHeight);
  SetRectangle(uvs, 0, 0, info.usedWidth / w, info.usedHeight / h);
}

// Example: on a 256x256 level, rect 0,0,128,64 gives uvs 0,0 to 0.5,0.25.
void CQuad::SetSourceRect(const RECT& r) {
  if (!device) return;
  float w = 0, h = 0;
  if (!LevelSize(device->GetTexture(textureName), w, h)) return;
  SetRectangle(uvs, static_cast<float>(r.left) / w, static_cast<float>(r.top) / h, static_cast<float>(r.right) / w,
               static_cast<float>(r.bottom) / h);
}

void CQuad::Update() {
  QuadDrawState& s = drawState;
  s.textureName = textureName;
  s.contrast = contrast;
  s.saturation = saturation;
  s.display = display;
  std::memcpy(s.diffuse, diffuse, sizeof(diffuse));
  std::memcpy(s.specular, specular, sizeof(specular));
  s.vertexShaderName = L"QUAD_DEFAULT";
  // Negative or too-large filters use entry 0, so the index stays within 0..12.
  s.pixelShaderName = kQuadPixelShaderNames[postEffect >= 0 && postEffect <= 12 ? postEffect : 0];

  // Roll about z, then pitch about x, then yaw about y, row vectors.
  const float cx = std::cos(angle[0]), sx = std::sin(angle[0]);
  const float cy = std::cos(angle[1]), sy = std::sin(angle[1]);
  const float cz = std::cos(angle[2]), sz = std::sin(angle[2]);
  const float r[3][3] = {
      {cz * cy + sz * sx * sy, sz * cx, -cz * sy + sz * sx * cy},
      {-sz * cy + cz * sx * sy, cz * cx, sz * sy + cz * sx * cy},
      {cx * sy, -sx, cx * cy},
  };
  // Example: base 800x600 with a 1600x900 back buffer gives fx 2 and fy 1.5. A zero base size
  // keeps 1.
  float fx = 1.0f, fy = 1.0f;
  if (device && device->baseWidth && device->baseHeight) {
    fx = static_cast<float>(device->presentParams.BackBufferWidth) / static_cast<float>(device->baseWidth);
    fy = static_cast<float>(device->presentParams.BackBufferHeight) / static_cast<float>(device->baseHeight);
  }
  const float* m = matrix;
  for (int i = 0; i < 4; ++i) {
    // The corner is scaled about scalePivot and then moved so the rotation pivot is the origin.
    // Example: x 100, pivot 50, scale 2 gives 150.
    float x = (corners[i][0] - scalePivot[0]) * scale[0] + scalePivot[0] - rotationPivot[0];
    float y = (corners[i][1] - scalePivot[1]) * scale[1] + scalePivot[1] - rotationPivot[1];
    // The corner's z is 0, so only rows 0 and 1 of r contribute. The pivot and position are added
    // back after rotation.
    float rx = x * r[0][0] + y * r[1][0] + rotationPivot[0] + position[0];
    float ry = x * r[0][1] + y * r[1][1] + rotationPivot[1] + position[1];
    float rz = x * r[0][2] + y * r[1][2];
    // Row vector times matrix, with translation in elements 12 and 13. The resulting z and w are
    // dropped.
    float ox = rx * m[0] + ry * m[4] + rz * m[8] + m[12];
    float oy = rx * m[1] + ry * m[5] + rz * m[9] + m[13];
    s.corners[i][0] = ox * fx;
    s.corners[i][1] = oy * fy;
  }

  const float cu = std::cos(uvAngle), su = std::sin(uvAngle);
  for (int i = 0; i < 4; ++i) {
    // The uvs are scaled about uvScalePivot, rotated by uvAngle about uvRotationPivot, then
    // offset.
    float u = (uvs[i][0] - uvScalePivot[0]) * uvScale[0] + uvScalePivot[0] - uvRotationPivot[0];
    float v = (uvs[i][1] - uvScalePivot[1]) * uvScale[1] + uvScalePivot[1] - uvRotationPivot[1];
    s.uvs[i][0] = u * cu - v * su + uvRotationPivot[0] + uvOffset[0];
    s.uvs[i][1] = u * su + v * cu + uvRotationPivot[1] + uvOffset[1];
  }
}

void CQuad::Draw() {
  if (!device || !device->device) return;
  CDevice& d = *device;
  IDirect3DDevice9* dev = d.device;
  RenderStateCache& c = d.renderStateCache;
  const QuadDrawState& s = drawState;

  const TextureLookup& image = d.Lookup(stageLookups_[0], s.textureName);
  BindStage(d, 0, image);

  // This path binds only stage 0 and ignores the post effect, contrast, saturation and display
  // parameters.
  if (!shadersUsable) {
    if (c.fvf != kQuadFvf) {
      dev->SetFVF(kQuadFvf);
      c.fvf = kQuadFvf;
    }
    FvfVertex v[4];
    for (int i = 0; i < 4; ++i) {
      // The half-pixel shift puts texel centres on pixel centres under Direct3D 9 rasterisation.
      v[i] = FvfVertex{s.corners[i][0] - 0.5f, s.corners[i][1] - 0.5f, 0.0f, 1.0f, s.diffuse[i], s.specular[i],
                       s.uvs[i][0], s.uvs[i][1]};
    }
    dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, v, sizeof(FvfVertex));
    return;
  }

  // The views compare by contents, so equal names skip the set.
  if (s.vertexShaderName != c.vertexShaderName) {
    const std::wstring name(s.vertexShaderName);
    dev->SetVertexShader(Lookup(d.vertexShaders, name));
    dev->SetVertexDeclaration(Lookup(d.vertexDecls, name));
    c.vertexShaderName = s.vertexShaderName;
    // The declaration replaced any FVF.
    c.fvf = 0;
  }
  if (s.pixelShaderName != c.pixelShaderName) {
    dev->SetPixelShader(Lookup(d.pixelShaders, std::wstring(s.pixelShaderName)));
    c.pixelShaderName = s.pixelShaderName;
  }
  // The cache keeps only x, so y, z and w of c30 and c31 are always written as 0.
  if (s.contrast != c.c30x) {
    const float reg[4] = {s.contrast, 0, 0, 0};
    dev->SetPixelShaderConstantF(30, reg, 1);
    c.c30x = s.contrast;
  }
  if (s.saturation != c.c31x) {
    const float reg[4] = {s.saturation, 0, 0, 0};
    dev->SetPixelShaderConstantF(31, reg, 1);
    c.c31x = s.saturation;
  }
  const TextureLookup& second = d.Lookup(stageLookups_[1], s.display.texture1);
  BindStage(d, 1, second);
  BindStage(d, 2, d.Lookup(stageLookups_[2], s.display.texture2));
  if (!Float4Equal(s.display.c28, c.c28)) {
    dev->SetPixelShaderConstantF(28, s.display.c28, 1);
    std::memcpy(c.c28, s.display.c28, sizeof(c.c28));
  }
  if (!Float4Equal(s.display.c27, c.c27)) {
    dev->SetPixelShaderConstantF(27, s.display.c27, 1);
    std::memcpy(c.c27, s.display.c27, sizeof(c.c27));
  }
  // Without device information for the image, c29 keeps whatever an earlier draw set.
  if (const TextureInfo* info = image.info) {
    if (info->usedWidth != c.c29x || info->usedHeight != c.c29y) {
      const float reg[4] = {info->usedWidth, info->usedHeight, 0, 0};
      dev->SetPixelShaderConstantF(29, reg, 1);
      c.c29x = info->usedWidth;
      c.c29y = info->usedHeight;
    }
  }

  // The second uvs span texture1's used part; for example, 300 used of 512 gives 0.586. With no
  // texture1, level or info, they collapse to 0,0.
  float su = 0, sv = 0;
  if (!s.display.texture1.empty()) {
    float w = 0, h = 0;
    if (LevelSize(second.texture, w, h)) {
      if (const TextureInfo* i1 = second.info) {
        su = i1->usedWidth / w;
        sv = i1->usedHeight / h;
      }
    }
  }
  const float secondUv[4][2] = {{0, 0}, {su, 0}, {0, sv}, {su, sv}};
  // Back-buffer pixels become clip space with y up. Example: width 800 gives halfW 400, so x 0.5
  // maps to -1 and 800.5 to 1.
  const float halfW = static_cast<float>(d.presentParams.BackBufferWidth) / 2.0f;
  const float halfH = static_cast<float>(d.presentParams.BackBufferHeight) / 2.0f;
  ShaderVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = ShaderVertex{(s.corners[i][0] - 0.5f) / halfW - 1.0f,
                        1.0f - (s.corners[i][1] - 0.5f) / halfH,
                        0.0f,
                        s.diffuse[i],
                        s.specular[i],
                        s.uvs[i][0],
                        s.uvs[i][1],
                        secondUv[i][0],
                        secondUv[i][1]};
  }
  dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, v, sizeof(ShaderVertex));
}

// This reflects the last Update, not field changes made since.
void CQuad::GetScreenCorners(float out[8]) const { std::memcpy(out, drawState.corners, sizeof(drawState.corners)); }

bool HitTestQuad(const float corners[8], float x, float y) {
  // Example: corner 0 at 10.7,20 and corner 3 at 110.9,70 give rect 10..110 by 20..70. A point at
  // x 110.5 truncates to 110 and misses.
  RECT r{TruncateToInt(corners[0]), TruncateToInt(corners[1]), TruncateToInt(corners[6]), TruncateToInt(corners[7])};
  LONG px = TruncateToInt(x), py = TruncateToInt(y);
  return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
}

// Example: 0.5 gives 127.5, truncated to 127 (0x7F), and 1.0 gives 0xFF.
D3DCOLOR ColorArgb(float a, float r, float g, float b) {
  auto ch = [](float v) {
    return static_cast<D3DCOLOR>(static_cast<std::uint32_t>(TruncateToInt(v * 255.0f)) & 0xFFu);
  };
  return ch(a) << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
}

// Example: a byte of 0x80 gives 128/255, about 0.502.
void ColorChannels(D3DCOLOR c, float out[4]) {
  out[0] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[2] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[3] = static_cast<float>(c & 0xFF) / 255.0f;
}

// The comparison is exact: NaN never equals itself, so a NaN constant is sent again on every draw.
bool Float4Equal(const float a[4], const float b[4]) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}
