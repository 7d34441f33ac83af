/*
 * Compiles vertex and pixel shaders with gltest::Compile, links them into GlProgram objects, draws
 * the harness's quad into its 16x16 target and reads pixels back. The tests cover constant
 * registers, sampler units, varyings matched by semantic, vertex inputs, viewport-dependent
 * offsets, VPOS and VFACE, and colour saturation. The GlProgramLink fixture creates a fresh
 * context in SetUp. Its Link helper compiles both stages, links them, makes the program current
 * and sets the viewport, in that order, before any upload or draw. The last test exercises
 * ProgramCache: reuse for each shader pair, cached failures, and forgetting by shader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GlHarness.h"
#include "GLProgram.h"

namespace {

using gltest::A;
using gltest::B;
using gltest::G;
using gltest::GlHarness;
using gltest::QuadVertex;
using gltest::R;
using plat::hlsl::GlProgram;
using plat::hlsl::ShaderBlob;

constexpr int kSize = GlHarness::kSize;

// Passes the quad vertex on unchanged.
const char kPassVs[] = R"(
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; float4 spec : COLOR1; float2 uv : TEXCOORD0; float2 uv1 : TEXCOORD1; };
VS_OUT VS(float3 pos : POSITION, float4 col : COLOR0, float4 spec : COLOR1, float2 uv : TEXCOORD0, float2 uv1 : TEXCOORD1)
{
    VS_OUT o; o.pos = float4(pos, 1); o.col = col; o.spec = spec; o.uv = uv; o.uv1 = uv1; return o;
}
)";

// Clamps to 0..1 and rounds to the nearest of 255 steps, as an RGBA8 target stores a value. For
// example, 0.3 gives 76.5, which rounds to 77, and 0.25 gives 63.75, which rounds to 64.
int ToByte(float v) { return static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); }

// The default tolerance of one step allows for rounding on the GPU. Tests that expect texels to
// pass through unchanged use 0. Every failure prints the whole pixel in hex.
void ExpectColor(std::uint32_t argb, int r, int g, int b, int a = 255, int tolerance = 1) {
  EXPECT_NEAR(R(argb), r, tolerance) << std::hex << argb;
  EXPECT_NEAR(G(argb), g, tolerance) << std::hex << argb;
  EXPECT_NEAR(B(argb), b, tolerance) << std::hex << argb;
  EXPECT_NEAR(A(argb), a, tolerance) << std::hex << argb;
}

class GlProgramLink : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test before any GL call when no context can be made, and error()
  // reports the SDL message.
  void SetUp() override { ASSERT_TRUE(gl_.Init()) << gl_.error(); }

  // A failed compile is only an EXPECT, so linking still runs with an empty blob and the test then
  // fails on the null program. Both blobs are stored in the fixture, so each call replaces the
  // previous pair. The errors string is shared by both compiles.
  std::unique_ptr<GlProgram> Link(const std::string& vsSource, const char* vsEntry, const std::string& psSource,
                                  const char* psEntry, const char* vsProfile = "vs_3_0",
                                  const char* psProfile = "ps_3_0") {
    std::string errors;
    vs_ = gltest::Compile(vsSource, vsEntry, vsProfile, &errors);
    EXPECT_NE(vs_.versionToken, 0u) << errors;
    ps_ = gltest::Compile(psSource, psEntry, psProfile, &errors);
    EXPECT_NE(ps_.versionToken, 0u) << errors;
    std::string log;
    auto p = GlProgram::Link(vs_, &ps_, &log);
    EXPECT_NE(p, nullptr) << log;
    // The new program is made current and told the full target's size, so a caller can draw at
    // once; a test drawing into a smaller viewport calls SetViewport again.
    if (p) {
      p->Use();
      p->SetViewport(kSize, kSize);
    }
    return p;
  }

  // Draws the full quad with the program and returns the pixel at (x, row).
  std::uint32_t DrawAndRead(GlProgram& p, int x = kSize / 2, int row = kSize / 2) {
    // Use is called again because another program may have been made current since linking.
    // Clearing to 0 makes every uncovered pixel read alpha 0.
    p.Use();
    gl_.Clear(0);
    QuadVertex v[4];
    GlHarness::FullQuad(v);
    gl_.DrawQuad(v);
    return gl_.Pixel(x, row);
  }

  GlHarness gl_;
  ShaderBlob vs_, ps_;
};

// Register r holds (r / 256, 1 - r / 256, (r % 4) / 4, 1).
std::vector<float> NumberedRegisters(int count) {
  // Worked example: register 28 holds (0.109375, 0.890625, 0, 1), which becomes the bytes 28, 227,
  // 0. Red and green move by about one byte per register, which is within the default tolerance,
  // so blue, stepping by 64, is what tells neighbouring registers apart.
  std::vector<float> regs(count * 4);
  for (int r = 0; r < count; ++r) {
    regs[r * 4 + 0] = r / 256.0f;
    regs[r * 4 + 1] = 1.0f - r / 256.0f;
    regs[r * 4 + 2] = (r % 4) / 4.0f;
    regs[r * 4 + 3] = 1.0f;
  }
  return regs;
}

TEST_F(GlProgramLink, PixelConstantsReachTheirRegisters) {
  struct C {
    const char* decl;
    const char* value;
    int reg;
    const char* profile;
  };
  const C kCases[] = {
      {"float4 k : register(c0);", "k", 0, "ps_2_0"},
      {"float4 k : register(c5);", "k", 5, "ps_2_0"},
      {"float4 k : register(c28);", "k", 28, "ps_2_0"},
      {"float4 pad : register(c0); float4 k : register(c31);", "k + pad * 0", 31, "ps_2_0"},
      {"float k : register(c30);", "float4(k, k, k, 1)", 30, "ps_2_0"},
      {"float2 k : register(c29);", "float4(k, 0, 1)", 29, "ps_2_0"},
      {"float4 k : register(c200);", "k", 200, "ps_3_0"},
      {"float4 k[4] : register(c10);", "k[2]", 12, "ps_3_0"},
      // Another stage's register far beyond this profile's range.
      {"float4 k : register(c3); float4 vsOnly : register(c250);", "k", 3, "ps_2_0"},
  };
  // 224 registers are uploaded, and the count check below requires each program to need no more
  // than that.
  const std::vector<float> regs = NumberedRegisters(224);
  for (const C& c : kCases) {
    SCOPED_TRACE(c.decl);
    const std::string ps = std::string(c.decl) + "\nfloat4 PS() : COLOR0 { return " + c.value + "; }\n";
    auto p = Link(kPassVs, "VS", ps, "PS", "vs_3_0", c.profile);
    ASSERT_NE(p, nullptr);
    // The pixel constant count must reach at least the register the case reads: for example, 29
    // for c28.
    EXPECT_GE(p->PixelConstantCount(), static_cast<std::uint32_t>(c.reg + 1));
    EXPECT_LE(p->PixelConstantCount(), 224u);
    p->UploadConstants(nullptr, regs.data());
    const std::uint32_t px = DrawAndRead(*p);
    const float* r = &regs[c.reg * 4];
    // rfind with position 0 tests for a prefix. "float k" matches only the scalar case, not
    // "float4 k", and "float2" matches only the pair case, which returns (x, y, 0).
    const bool scalar = std::string(c.decl).rfind("float k", 0) == 0;
    const bool pair = std::string(c.decl).rfind("float2", 0) == 0;
    if (scalar)
      ExpectColor(px, ToByte(r[0]), ToByte(r[0]), ToByte(r[0]));
    else if (pair)
      ExpectColor(px, ToByte(r[0]), ToByte(r[1]), 0);
    else
      ExpectColor(px, ToByte(r[0]), ToByte(r[1]), ToByte(r[2]));
  }
}

TEST_F(GlProgramLink, VertexConstantsPackMatricesColumnMajor) {
  // mul(row vector, matrix) with the matrix in c8..c11: component i of the
  // result is the dot product of the vector with register c(8 + i).
  const char vs[] = R"(
float4x4 m : register(c8);
float4 offset : register(c100);
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
VS_OUT VS(float3 pos : POSITION)
{
    VS_OUT o;
    o.pos = float4(pos, 1) + offset;
    o.col = mul(float4(1, 2, 3, 1), m);
    return o;
}
)";
  const char ps[] = "float4 PS(float4 c : COLOR0) : COLOR0 { return c; }";
  std::vector<float> regs(256 * 4, 0.0f);
  // Rows c8..c11 are (0.1,0.2,0,0), (0,0,0.1,0), (0,0,0,0.25) and (0,0,0,1). Dotting (1,2,3,1)
  // with each row gives 0.1+0.4 = 0.5, then 0.3, 0.25 and 1, which is the expected colour.
  const float m[16] = {0.1f, 0.2f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 1};
  std::copy(m, m + 16, regs.begin() + 8 * 4);
  auto p = Link(vs, "VS", ps, "PS", "vs_1_1", "ps_2_0");
  ASSERT_NE(p, nullptr);
  // The highest register used is c100, so 101 registers are needed.
  EXPECT_EQ(p->VertexConstantCount(), 101u);
  p->UploadConstants(regs.data(), nullptr);
  ExpectColor(DrawAndRead(*p), ToByte(0.5f), ToByte(0.3f), ToByte(0.25f), 255);

  // Register c100 moves the quad right by half the target.
  regs[100 * 4 + 0] = 1.0f;
  p->UploadConstants(regs.data(), nullptr);
  // A clip-space x offset of 1 is half of the 2-unit span. Column 4 is now uncovered and keeps the
  // cleared alpha of 0, while column 12 is still drawn.
  const std::uint32_t left = DrawAndRead(*p, kSize / 4, kSize / 2);
  const std::uint32_t right = DrawAndRead(*p, 3 * kSize / 4, kSize / 2);
  EXPECT_EQ(A(left), 0) << "the left half is no longer covered";
  EXPECT_EQ(A(right), 255);
}

TEST_F(GlProgramLink, SamplersUseTheUnitsOfTheirRegisters) {
  std::vector<GLuint> textures;
  for (int unit = 0; unit < 16; ++unit) {
    // Each unit gets a 1x1 texture whose colour is unique, so any uv reads it. For example, unit 7
    // is (112, 143, 64). The textures are made on the harness's scratch unit, so these bindings
    // stay in place for the whole test.
    const std::uint32_t colour = 0xFF000000u | (unit * 16u) << 16 | (255u - unit * 16u) << 8 | 0x40u;
    textures.push_back(gl_.Texture(1, 1, {colour}));
    gl_.Bind(unit, textures.back());
  }
  for (int reg : {0, 1, 2, 7, 15}) {
    SCOPED_TRACE(reg);
    const std::string ps = "sampler2D t : register(s" + std::to_string(reg) +
                           ");\nfloat4 PS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(t, uv); }\n";
    auto p = Link(kPassVs, "VS", ps, "PS");
    ASSERT_NE(p, nullptr);
    // The mask has one bit per sampler register the program uses.
    EXPECT_EQ(p->PixelSamplerMask(), 1u << reg);
    ExpectColor(DrawAndRead(*p), reg * 16, 255 - reg * 16, 0x40, 255, 0);
  }
  // Two samplers, declared in the opposite order of their registers.
  const char two[] = R"(
sampler2D late : register(s9);
sampler2D early : register(s3);
float4 PS(float2 uv : TEXCOORD0) : COLOR0 { return float4(tex2D(late, uv).r, tex2D(early, uv).r, 0, 1); }
)";
  // Red comes from the texture on unit 9 (144) and green from unit 3's red (48), which shows that
  // each sampler follows its register rather than its declaration order.
  auto p = Link(kPassVs, "VS", two, "PS");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->PixelSamplerMask(), (1u << 9) | (1u << 3));
  ExpectColor(DrawAndRead(*p), 9 * 16, 3 * 16, 0, 255, 0);
}

TEST_F(GlProgramLink, VaryingsLinkBySemanticNotByOrder) {
  const char vs[] = R"(
struct VS_OUT
{
    float4 pos : POSITION;
    float4 t3 : TEXCOORD3;
    float4 c1 : COLOR1;
    float2 t0 : TEXCOORD0;
    float4 c0 : COLOR0;
};
VS_OUT VS(float3 pos : POSITION)
{
    VS_OUT o;
    o.pos = float4(pos, 1);
    o.t3 = float4(0.1, 0.6, 0.9, 0.9);
    o.c1 = float4(1, 1, 1, 1);
    o.t0 = float2(0.3, 0.3);
    o.c0 = float4(0.2, 0.4, 0.8, 1);
    return o;
}
)";
  struct C {
    const char* name;
    const char* ps;
    int r, g, b;
  };
  // Traces with the vertex outputs above: the first case gives (t3.y, c0.b, t3.x) = (0.6, 0.8,
  // 0.1). The second case gets (0,0,0,1) for the unwritten TEXCOORD5, so m.w gives green 255. The
  // third case gives (0.3, 1 * 0.5, 0.9).
  const C kCases[] = {
      {"subset in another order, fewer components",
       "float4 PS(float2 t3 : TEXCOORD3, float4 c0 : COLOR0) : COLOR0 { return float4(t3.y, c0.b, t3.x, 1); }",
       ToByte(0.6f), ToByte(0.8f), ToByte(0.1f)},
      {"an input the vertex stage does not write reads (0, 0, 0, 1)",
       "float4 PS(float4 m : TEXCOORD5, float4 c0 : COLOR0) : COLOR0 { return float4(m.x, m.w, c0.r, 1); }",
       0, 255, ToByte(0.2f)},
      {"a pixel stage that shares the vertex output structure",
       "struct V { float4 pos : POSITION; float4 t3 : TEXCOORD3; float4 c1 : COLOR1; float2 t0 : TEXCOORD0; float4 c0 : COLOR0; };\n"
       "float4 PS(V v) : COLOR0 { return float4(v.t0.x, v.c1.g * 0.5, v.t3.z, 1); }",
       ToByte(0.3f), ToByte(0.5f), ToByte(0.9f)},
      {"reading nothing", "float4 PS() : COLOR { return float4(0, 0, 1, 1); }", 0, 0, 255},
  };
  for (const C& c : kCases) {
    SCOPED_TRACE(c.name);
    auto p = Link(vs, "VS", c.ps, "PS", "vs_3_0", "ps_3_0");
    ASSERT_NE(p, nullptr);
    ExpectColor(DrawAndRead(*p), c.r, c.g, c.b);
  }
}

TEST_F(GlProgramLink, ColourOutputsSaturateBeforeShaderModel3) {
  const char vs[] = R"(
struct VS_OUT { float4 pos : POSITION; float4 c : COLOR0; float4 t : TEXCOORD0; };
VS_OUT VS(float3 pos : POSITION)
{
    VS_OUT o; o.pos = float4(pos, 1); o.c = float4(2, -1, 0.5, 1); o.t = float4(2, 2, 2, 2); return o;
}
)";
  const char ps[] =
      "float4 PS(float4 c : COLOR0, float4 t : TEXCOORD0) : COLOR0"
      " { return float4(c.r * 0.25, c.g * -0.25, t.x * 0.25, 1); }";
  struct C {
    const char* vsProfile;
    const char* psProfile;
    float red, green;
  };
  // Before shader model 3, COLOR0 (2, -1, 0.5, 1) reaches the pixel stage clamped to (1, 0, 0.5,
  // 1), giving red 0.25 and green 0. With ps_3_0 it arrives unclamped, giving 0.5 and 0.25.
  // TEXCOORD0 is never clamped, so blue is 2 * 0.25 = 0.5 in all three cases.
  const C kCases[] = {{"vs_1_1", "ps_2_0", 0.25f, 0.0f}, {"vs_2_0", "ps_2_0", 0.25f, 0.0f},
                      {"vs_3_0", "ps_3_0", 0.5f, 0.25f}};
  for (const C& c : kCases) {
    SCOPED_TRACE(c.vsProfile);
    auto p = Link(vs, "VS", ps, "PS", c.vsProfile, c.psProfile);
    ASSERT_NE(p, nullptr);
    ExpectColor(DrawAndRead(*p), ToByte(c.red), ToByte(c.green), ToByte(0.5f));
  }
}

TEST_F(GlProgramLink, QuadPixelsHitTexelCentres) {
  // Each texel a different colour, sampled bilinearly: any half-pixel error
  // blends neighbours, any orientation error swaps rows or columns.
  std::vector<std::uint32_t> texels(kSize * kSize);
  // Texel (x, y) has red x*16, green y*16 and blue 0x80. For example, (3, 5) is 0xFF305080. Linear
  // filtering blends neighbours whenever a sample misses a texel centre.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) texels[y * kSize + x] = 0xFF000000u | (x * 16u) << 16 | (y * 16u) << 8 | 0x80u;
  gl_.Bind(0, gl_.Texture(kSize, kSize, texels, true));
  const char ps[] = "sampler2D t : register(s0);\nfloat4 PS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(t, uv); }";
  auto p = Link(kPassVs, "VS", ps, "PS");
  ASSERT_NE(p, nullptr);
  DrawAndRead(*p);
  // Exact equality is required for every pixel. Stored row y must hold texture row y, the row that
  // v = 0 starts at.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) EXPECT_EQ(gl_.Pixel(x, y), texels[y * kSize + x]) << x << "," << y;
}

TEST_F(GlProgramLink, HalfPixelOffsetFollowsTheViewport) {
  // An 8x8 viewport in the corner of the 16x16 target, and an 8x8 picture.
  constexpr int kView = 8;
  std::vector<std::uint32_t> texels(kView * kView);
  // Texel i has red i*4 and blue 255 - i*4, so every one of the 64 texels differs.
  for (int i = 0; i < kView * kView; ++i) texels[i] = 0xFF000000u | (i * 4u) << 16 | (255u - i * 4u);
  gl_.Bind(0, gl_.Texture(kView, kView, texels, true));
  const char ps[] = "sampler2D t : register(s0);\nfloat4 PS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(t, uv); }";
  auto p = Link(kPassVs, "VS", ps, "PS");
  ASSERT_NE(p, nullptr);
  glViewport(0, 0, kView, kView);
  // The program is told the 8x8 size after the GL viewport changes. The vertices are mapped like
  // FullQuad, but with the 8-pixel size in place of 16.
  p->SetViewport(kView, kView);
  gl_.Clear(0);
  QuadVertex v[4];
  const float xs[4] = {0, kView, 0, kView}, ys[4] = {0, 0, kView, kView};
  for (int i = 0; i < 4; ++i)
    v[i] = {(xs[i] - 0.5f) / (kView / 2.0f) - 1.0f, 1.0f - (ys[i] - 0.5f) / (kView / 2.0f), 0, 0xFFFFFFFFu, 0,
            xs[i] / kView, ys[i] / kView, 0, 0};
  gl_.DrawQuad(v);
  // The full viewport is restored so the target's state matches the rest of the tests. Reading is
  // not limited by the viewport.
  glViewport(0, 0, kSize, kSize);
  for (int y = 0; y < kView; ++y)
    for (int x = 0; x < kView; ++x) EXPECT_EQ(gl_.Pixel(x, y), texels[y * kView + x]) << x << "," << y;
  EXPECT_EQ(gl_.Pixel(kView, 0), 0u) << "nothing outside the viewport";
}

TEST_F(GlProgramLink, VposIsTopLeftWithIntegerCentresAndVfaceIsTheSide) {
  const char ps[] = R"(
float4 PS(float2 p : VPOS, float face : VFACE) : COLOR0
{
    return float4(p.x / 16.0, p.y / 16.0, face > 0 ? 1.0 : 0.0, 1);
}
)";
  auto p = Link(kPassVs, "VS", ps, "PS");
  ASSERT_NE(p, nullptr);
  QuadVertex v[4];
  GlHarness::FullQuad(v);
  // The winding that counts as front is set explicitly, so VFACE does not depend on earlier state.
  glFrontFace(GL_CCW);
  // Corners 0, 1, 2 (top-left, top-right, bottom-left) run clockwise on
  // the screen: a front face. The opposite order is a back face.
  for (bool clockwise : {true, false}) {
    SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
    gl_.Clear(0);
    gl_.Draw(v, 4, clockwise ? std::vector<std::uint16_t>{0, 1, 2} : std::vector<std::uint16_t>{0, 2, 1});
    for (int y : {0, 3, 6})
      for (int x : {0, 2, 5}) ExpectColor(gl_.Pixel(x, y), ToByte(x / 16.0f), ToByte(y / 16.0f), clockwise ? 255 : 0);
    EXPECT_EQ(A(gl_.Pixel(kSize - 1, kSize - 1)), 0) << "the other half stays empty";
  }
}

TEST_F(GlProgramLink, UploadsFollowShadowVersionsPerProgram) {
  const char ps[] = "float4 k : register(c0);\nfloat4 PS() : COLOR0 { return k; }";
  auto a = Link(kPassVs, "VS", ps, "PS");
  auto b = Link(kPassVs, "VS", ps, "PS");
  ASSERT_TRUE(a && b);
  float shadow[4] = {1, 0, 0, 1};
  a->Use();
  // A program uploads only when the version it is given differs from the last version it uploaded.
  // Here a records version 1 and draws red.
  a->UploadConstantsIfChanged(nullptr, 0, shadow, 1);
  ExpectColor(DrawAndRead(*a), 255, 0, 0);

  // The shadow changes while b is in use ...
  shadow[0] = 0;
  shadow[1] = 1;
  b->Use();
  b->UploadConstantsIfChanged(nullptr, 0, shadow, 2);
  ExpectColor(DrawAndRead(*b), 0, 255, 0);
  // ... and a picks the change up when it is used again.
  a->Use();
  // Version 2 is new to a, even though b already uploaded it, so a reloads and draws green.
  a->UploadConstantsIfChanged(nullptr, 0, shadow, 2);
  ExpectColor(DrawAndRead(*a), 0, 255, 0);
  // An unchanged version uploads nothing.
  shadow[2] = 1;
  // Version 2 is unchanged for a, so the new blue component is not uploaded and the colour stays
  // green rather than (0, 1, 1).
  a->UploadConstantsIfChanged(nullptr, 0, shadow, 2);
  ExpectColor(DrawAndRead(*a), 0, 255, 0);
}

TEST_F(GlProgramLink, InputsBindToTheirDeclarationUsageAsFloats) {
  // An integer input reads the float register the element fills, as in
  // Direct3D 9, so UBYTE4 blend indices need no integer attribute path.
  const char vs[] = R"(
struct VS_OUT { float4 pos : POSITION; float4 c : COLOR0; };
VS_OUT VS(float3 pos : POSITION, int4 bones : BLENDINDICES, float2 uv : TEXCOORD7)
{
    VS_OUT o; o.pos = float4(pos, 1); o.c = float4(bones.xyz / 255.0, uv.y); return o;
}
)";
  auto p = Link(vs, "VS", "float4 PS(float4 c : COLOR0) : COLOR0 { return c; }", "PS");
  ASSERT_NE(p, nullptr);
  using plat::hlsl::AttributeLocation;
  struct Expected {
    BYTE usage, index;
  };
  const Expected kInputs[] = {{plat::hlsl::kUsagePosition, 0},
                              {plat::hlsl::kUsageBlendIndices, 0},
                              {plat::hlsl::kUsageTexCoord, 7}};
  // Each declared input, position included, must appear once, at the location AttributeLocation
  // gives for its usage and index. Their order in Inputs() is not assumed.
  ASSERT_EQ(p->Inputs().size(), std::size(kInputs));
  for (const Expected& e : kInputs) {
    bool found = false;
    for (const GlProgram::Input& in : p->Inputs())
      found = found || (in.usage == e.usage && in.usageIndex == e.index && in.location == AttributeLocation(e.usage, e.index));
    EXPECT_TRUE(found) << int(e.usage) << "/" << int(e.index);
  }
  // Neither element is in the harness's vertex layout: the constant
  // attribute values stand in for them.
  glVertexAttrib4f(AttributeLocation(plat::hlsl::kUsageBlendIndices, 0), 51, 102, 153.7f, 0);
  glVertexAttrib4f(AttributeLocation(plat::hlsl::kUsageTexCoord, 7), 0, 0.5f, 0, 1);
  // The current attribute values give bones.xyz / 255 as roughly (0.2, 0.4, 0.6) and uv.y = 0.5.
  // The expected colour is therefore (51, 102, 153) with alpha 128.
  ExpectColor(DrawAndRead(*p), 51, 102, 153, 128);
}

TEST_F(GlProgramLink, MissingPixelShaderOutputsTheVertexColour) {
  std::string errors;
  ShaderBlob vs = gltest::Compile(kPassVs, "VS", "vs_1_1", &errors);
  ASSERT_NE(vs.versionToken, 0u) << errors;
  std::string log;
  // No pixel shader is given, so the link must still produce a program.
  auto p = GlProgram::Link(vs, nullptr, &log);
  ASSERT_NE(p, nullptr) << log;
  p->Use();
  p->SetViewport(kSize, kSize);
  gl_.Clear(0);
  QuadVertex v[4];
  GlHarness::FullQuad(v, 0x80402010u);
  gl_.DrawQuad(v);
  // The harness stores diffuse as ARGB, so 0x80402010 is expected back as red 0x40, green 0x20,
  // blue 0x10 and alpha 0x80.
  ExpectColor(gl_.Pixel(4, 4), 0x40, 0x20, 0x10, 0x80);
}

TEST_F(GlProgramLink, CacheLinksEachPairOnceAndRemembersFailures) {
  std::string errors;
  ShaderBlob vs = gltest::Compile(kPassVs, "VS", "vs_3_0", &errors);
  ShaderBlob red = gltest::Compile("float4 PS() : COLOR0 { return float4(1, 0, 0, 1); }", "PS", "ps_3_0");
  ShaderBlob blue = gltest::Compile("float4 PS() : COLOR0 { return float4(0, 0, 1, 1); }", "PS", "ps_3_0");
  // FOG is no vertex-declaration usage a program can bind.
  ShaderBlob fogVs = gltest::Compile("float4 VS(float4 f : FOG) : POSITION { return f; }", "VS", "vs_3_0");
  ASSERT_TRUE(vs.versionToken && red.versionToken && blue.versionToken && fogVs.versionToken);

  plat::hlsl::ProgramCache cache;
  // Programs from the cache are neither current nor sized, so the test calls Use and SetViewport
  // itself before drawing.
  GlProgram* first = cache.Get(&vs, &red);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.Get(&vs, &red), first);
  GlProgram* second = cache.Get(&vs, &blue);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // Size counts pairs, and a failed pair counts too, so it reaches 3 after the FOG shader below.
  EXPECT_EQ(cache.Size(), 2u);
  first->Use();
  first->SetViewport(kSize, kSize);
  ExpectColor(DrawAndRead(*first), 255, 0, 0);
  second->Use();
  second->SetViewport(kSize, kSize);
  ExpectColor(DrawAndRead(*second), 0, 0, 255);

  std::string log;
  EXPECT_EQ(cache.Get(&fogVs, &red, &log), nullptr);
  EXPECT_FALSE(log.empty());
  std::string again;
  EXPECT_EQ(cache.Get(&fogVs, &red, &again), nullptr);
  // The second lookup leaves the log empty because the stored failure is returned without linking
  // again.
  EXPECT_TRUE(again.empty()) << "a failed pair is not linked again";
  EXPECT_EQ(cache.Size(), 3u);

  // Forgetting a shader drops every pair that holds it. Red is in both (vs, red) and (fogVs, red),
  // which leaves only (vs, blue), and that pair keeps its program until vs is forgotten.
  cache.Forget(&red);
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_EQ(cache.Get(&vs, &blue), second);
  cache.Forget(&vs);
  EXPECT_EQ(cache.Size(), 0u);
  // A null vertex shader gives no program.
  EXPECT_EQ(cache.Get(nullptr, &blue), nullptr);
}

}  // namespace
