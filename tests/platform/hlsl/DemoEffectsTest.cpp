// The demo game's effect sources: every entry point the device compiles,
// and what each screen filter does to known pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GlHarness.h"

namespace {

using gltest::A;
using gltest::B;
using gltest::G;
using gltest::GlHarness;
using gltest::QuadVertex;
using gltest::R;
using plat::hlsl::GlProgram;
using plat::hlsl::ShaderBlob;

// Side of the square target and of the pictures in pixels; texel vectors hold kSize * kSize values
// with index y * kSize + x.
constexpr int kSize = GlHarness::kSize;

// Reads the whole file in binary mode from the directory in ORVO_DEMO_HLSL_DIR, so line ends and
// any extra bytes reach the compiler unchanged.
std::string ReadDemo(const char* name) {
  std::ifstream in(std::string(ORVO_DEMO_HLSL_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One entry point to compile; pixel selects the pixel profile of a profile set, otherwise the
// vertex one.
struct Entry {
  const char* file;
  const char* entry;
  bool pixel;
};

const Entry kEntries[] = {
    {"QUAD_DEFAULT.hlsl", "VS", false},        {"QUAD_DEFAULT.hlsl", "PS", true},
    {"QUAD_DEFAULT.hlsl", "PS_NEGA", true},    {"QUAD_DEFAULT.hlsl", "PS_MONO", true},
    {"QUAD_DEFAULT.hlsl", "PS_SEPIA", true},   {"QUAD_DEFAULT.hlsl", "PS_BLURH", true},
    {"QUAD_DEFAULT.hlsl", "PS_BLURV", true},   {"QUAD_DEFAULT.hlsl", "PS_BLUR", true},
    {"QUAD_DEFAULT.hlsl", "PS_BRIGHT", true},  {"QUAD_DEFAULT.hlsl", "PS_TONEMAP", true},
    {"QUAD_DEFAULT.hlsl", "PS_EDGEC", true},   {"QUAD_DEFAULT.hlsl", "PS_EDGEN", true},
    {"QUAD_DEFAULT.hlsl", "PS_COMBINEC", true}, {"QUAD_DEFAULT.hlsl", "PS_COMBINED", true},
    {"MESH_DEFAULT.hlsl", "PS", true},         {"MESH_DEFAULT.hlsl", "VS", false},
    {"MESH_DEFAULT.hlsl", "PS_POS", true},     {"MESH_DEFAULT.hlsl", "PS_NORMAL", true},
    {"PRIMITIVE_DEFAULT.hlsl", "VS", false},   {"PRIMITIVE_DEFAULT.hlsl", "PS", true},
};

TEST(DemoEffects, EveryEntryPointCompilesWithBothProfileSets) {
  // Each set is {vertex profile, pixel profile}, indexed by Entry::pixel.
  const char* kSets[2][2] = {{"vs_1_1", "ps_2_0"}, {"vs_3_0", "ps_3_0"}};
  for (const auto& set : kSets) {
    for (const Entry& e : kEntries) {
      SCOPED_TRACE(testing::Message() << e.file << " " << e.entry << " " << set[e.pixel ? 1 : 0]);
      std::string errors;
      const ShaderBlob b = gltest::Compile(ReadDemo(e.file), e.entry, set[e.pixel ? 1 : 0], &errors);
      EXPECT_NE(b.versionToken, 0u) << errors;
    }
  }
  std::string errors;
  // PS_V3 is checked with ps_3_0 only.
  EXPECT_NE(gltest::Compile(ReadDemo("MESH_DEFAULT.hlsl"), "PS_V3", "ps_3_0", &errors).versionToken, 0u)
      << errors;
}

// Draws the demo quad effects over pictures of known pixels.
class QuadFilter : public ::testing::Test {
 protected:
  // The shared vertex shader is compiled once here; each Run links it with a newly compiled pixel
  // shader.
  void SetUp() override {
    ASSERT_TRUE(gl_.Init()) << gl_.error();
    source_ = ReadDemo("QUAD_DEFAULT.hlsl");
    std::string errors;
    vs_ = gltest::Compile(source_, "VS", "vs_1_1", &errors);
    ASSERT_NE(vs_.versionToken, 0u) << errors;
    // Neutral display settings: multipliers 1, contrast 1, saturation 1,
    // the picture's used size in c29.
    regs_.assign(32 * 4, 0.0f);
    // Register r's component i sits at r * 4 + i.
    for (int r : {27, 28})
      for (int i = 0; i < 4; ++i) regs_[r * 4 + i] = 1.0f;
    regs_[29 * 4 + 0] = kSize;
    regs_[29 * 4 + 1] = kSize;
    regs_[30 * 4] = 1.0f;
    regs_[31 * 4] = 1.0f;
  }

  void Picture(const std::vector<std::uint32_t>& texels, unsigned stage = 0) {
    gl_.Bind(stage, gl_.Texture(kSize, kSize, texels));
  }
  void FlatPicture(std::uint32_t argb, unsigned stage = 0) {
    Picture(std::vector<std::uint32_t>(kSize * kSize, argb), stage);
  }

  // Runs a filter over the whole target; afterwards Pixel(x, y) reads it.
  void Run(const char* entry, std::uint32_t diffuse = 0xFFFFFFFFu, std::uint32_t specular = 0) {
    std::string errors;
    // Always ps_2_0; the new link replaces any program from an earlier Run.
    ps_ = gltest::Compile(source_, entry, "ps_2_0", &errors);
    ASSERT_NE(ps_.versionToken, 0u) << errors;
    std::string log;
    program_ = GlProgram::Link(vs_, &ps_, &log);
    ASSERT_NE(program_, nullptr) << log;
    program_->Use();
    program_->SetViewport(kSize, kSize);
    // regs_ goes to the pixel stage only; the vertex stage gets nullptr.
    program_->UploadConstants(nullptr, regs_.data());
    // Clearing to 0 makes any undrawn pixel read as black.
    gl_.Clear(0);
    QuadVertex v[4];
    // diffuse and specular become the colours of all four quad vertices.
    GlHarness::FullQuad(v, diffuse, specular);
    gl_.DrawQuad(v);
  }

  std::uint32_t Pixel(int x, int y) { return gl_.Pixel(x, y); }

  GlHarness gl_;
  std::string source_;
  ShaderBlob vs_, ps_;
  std::unique_ptr<GlProgram> program_;
  std::vector<float> regs_;
};

constexpr std::uint32_t kOrange = 0xFFCC6633u;  // (204, 102, 51)

// Compares red, green and blue within the tolerance, ignoring alpha; the hex colour is printed on
// failure.
void ExpectRgb(std::uint32_t c, int r, int g, int b, int tolerance = 2) {
  EXPECT_NEAR(R(c), r, tolerance) << std::hex << c;
  EXPECT_NEAR(G(c), g, tolerance) << std::hex << c;
  EXPECT_NEAR(B(c), b, tolerance) << std::hex << c;
}

TEST_F(QuadFilter, PlainPictureIsUnchangedAndTintedByItsVertexColours) {
  FlatPicture(kOrange);
  Run("PS");
  ExpectRgb(Pixel(5, 5), 204, 102, 51, 1);
  EXPECT_EQ(A(Pixel(5, 5)), 255);
  // Alpha follows the diffuse colour: 0x80 is 128.
  Run("PS", 0x80FFFFFFu);  // half alpha
  EXPECT_NEAR(A(Pixel(5, 5)), 128, 1);
  // 0x80 per channel scales by 128/255: 204 gives 102, 102 gives 51, and 51 gives 25.6, so about
  // 26.
  Run("PS", 0xFF808080u);  // half tint
  ExpectRgb(Pixel(5, 5), 102, 51, 26);
  // 0x20 = 32 is added to each channel: 204 + 32 = 236, then 134 and 83.
  Run("PS", 0xFFFFFFFFu, 0x00202020u);  // added colour
  ExpectRgb(Pixel(5, 5), 236, 134, 83);
}

TEST_F(QuadFilter, MultiplierRegistersTint) {
  FlatPicture(kOrange);
  struct C {
    int reg;
    float r, g, b;
  };
  // The expectation clamps each product to 255 and rounds it, e.g. 51 * 1.1 = 56.1 gives 56 and
  // 102 * 0.9 = 91.8 gives 92.
  const C kCases[] = {{28, 0.5f, 1, 1}, {28, 1, 0.9f, 1.1f}, {27, 1, 0.5f, 1}, {27, 1, 1, 0}};
  for (const C& c : kCases) {
    SCOPED_TRACE(testing::Message() << "c" << c.reg << " " << c.r << " " << c.g << " " << c.b);
    regs_[c.reg * 4 + 0] = c.r;
    regs_[c.reg * 4 + 1] = c.g;
    regs_[c.reg * 4 + 2] = c.b;
    Run("PS");
    ExpectRgb(Pixel(3, 3), static_cast<int>(std::fmin(255.0f, std::round(204 * c.r))), static_cast<int>(std::fmin(255.0f, std::round(102 * c.g))),
              static_cast<int>(std::fmin(255.0f, std::round(51 * c.b))));
    // Resets the register to 1 so the next case starts neutral.
    for (int i = 0; i < 3; ++i) regs_[c.reg * 4 + i] = 1.0f;
  }
}

TEST_F(QuadFilter, ContrastAndSaturationRegisters) {
  FlatPicture(kOrange);
  regs_[30 * 4] = 0.0f;  // no contrast: mid grey
  Run("PS");
  ExpectRgb(Pixel(1, 1), 128, 128, 128);
  regs_[30 * 4] = 1.0f;
  regs_[31 * 4] = 0.0f;  // no saturation: the luminance
  Run("PS");
  // With weights 0.299, 0.587 and 0.114, the orange gives 126.7, so 127.
  const int luma = static_cast<int>(std::lround(204 * 0.299 + 102 * 0.587 + 51 * 0.114));
  ExpectRgb(Pixel(1, 1), luma, luma, luma);
}

TEST_F(QuadFilter, PointFiltersChangeAFlatPictureAsNamed) {
  FlatPicture(kOrange);
  const int luma = static_cast<int>(std::lround(204 * 0.299 + 102 * 0.587 + 51 * 0.114));

  Run("PS_NEGA");
  // The negative is 255 minus each channel: 255 - 204 = 51, then 153 and 204.
  ExpectRgb(Pixel(7, 7), 51, 153, 204);

  Run("PS_MONO");
  ExpectRgb(Pixel(7, 7), luma, luma, luma);

  Run("PS_SEPIA");
  const std::uint32_t sepia = Pixel(7, 7);
  EXPECT_GT(R(sepia), G(sepia));
  EXPECT_GT(G(sepia), B(sepia));
  // Sepia must keep red over green over blue, with its luminance within 10% of 85% of the grey
  // value.
  EXPECT_NEAR(R(sepia) * 0.299 + G(sepia) * 0.587 + B(sepia) * 0.114, luma * 0.85, luma * 0.1);

  Run("PS_BRIGHT");
  const std::uint32_t bright = Pixel(7, 7);
  EXPECT_GT(R(bright), 204);
  EXPECT_GT(G(bright), 102);
  EXPECT_GT(B(bright), 51);

  Run("PS_TONEMAP");
  const std::uint32_t toned = Pixel(7, 7);
  // Shadows lift more than highlights.
  EXPECT_GT(B(toned) - 51, R(toned) - 204);
  EXPECT_GT(R(toned), G(toned));
  EXPECT_GT(G(toned), B(toned));
}

TEST_F(QuadFilter, ToneMappingKeepsBlackAndWhite) {
  std::vector<std::uint32_t> texels(kSize * kSize, 0xFF000000u);
  // The first half of the texels are the top rows.
  for (int i = 0; i < kSize * kSize / 2; ++i) texels[i] = 0xFFFFFFFFu;  // top half white
  Picture(texels);
  Run("PS_TONEMAP");
  ExpectRgb(Pixel(4, 2), 255, 255, 255);
  ExpectRgb(Pixel(4, 13), 0, 0, 0);
}

TEST_F(QuadFilter, BlursSpreadAlongTheirDirectionsOnly) {
  // One white column (x = 8) and one white row (y = 4) on black.
  std::vector<std::uint32_t> texels(kSize * kSize, 0xFF000000u);
  for (int y = 0; y < kSize; ++y) texels[y * kSize + 8] = 0xFFFFFFFFu;
  for (int x = 0; x < kSize; ++x) texels[4 * kSize + x] = 0xFFFFFFFFu;
  Picture(texels);
  struct C {
    const char* entry;
    bool horizontal, vertical;
  };
  const C kCases[] = {{"PS_BLURH", true, false}, {"PS_BLURV", false, true}, {"PS_BLUR", true, true}};
  for (const C& c : kCases) {
    SCOPED_TRACE(c.entry);
    Run(c.entry);
    // Beside the column, away from the row.
    const int besideColumn = R(Pixel(7, 12));
    const int onColumn = R(Pixel(8, 12));
    const int besideRow = R(Pixel(2, 5));
    const int onRow = R(Pixel(2, 4));
    // A pixel far from both lines stays black under every blur.
    const int far = R(Pixel(2, 12));
    EXPECT_EQ(far, 0);
    // A blurred direction spreads white onto the neighbour and dims the line itself; an unblurred
    // direction leaves exact 0 and 255.
    if (c.horizontal) {
      EXPECT_GT(besideColumn, 20);
      EXPECT_LT(onColumn, 250);
    } else {
      EXPECT_EQ(besideColumn, 0);
      EXPECT_EQ(onColumn, 255);
    }
    if (c.vertical) {
      EXPECT_GT(besideRow, 20);
      EXPECT_LT(onRow, 250);
    } else {
      EXPECT_EQ(besideRow, 0);
      EXPECT_EQ(onRow, 255);
    }
  }
}

TEST_F(QuadFilter, EdgeFiltersMarkOnlyEdges) {
  // Left half black, right half red.
  std::vector<std::uint32_t> texels(kSize * kSize, 0xFF000000u);
  for (int y = 0; y < kSize; ++y)
    for (int x = kSize / 2; x < kSize; ++x) texels[y * kSize + x] = 0xFFFF0000u;
  Picture(texels);

  Run("PS_EDGEC");
  // Flat areas on either side give black; only the edge column shows, in its red.
  ExpectRgb(Pixel(2, 8), 0, 0, 0);
  ExpectRgb(Pixel(12, 8), 0, 0, 0);
  ExpectRgb(Pixel(8, 8), 255, 0, 0);  // the edge, in its own colour

  Run("PS_EDGEN");
  // PS_EDGEN is the opposite: flat areas white, the edge a darker grey with equal channels.
  ExpectRgb(Pixel(2, 8), 255, 255, 255);
  ExpectRgb(Pixel(12, 8), 255, 255, 255);
  const std::uint32_t edge = Pixel(7, 8);
  EXPECT_LT(R(edge), 200);
  EXPECT_EQ(R(edge), G(edge));
  EXPECT_EQ(G(edge), B(edge));
}

TEST_F(QuadFilter, CombineFiltersUseTheExtraTextures) {
  FlatPicture(0xFF0000FFu);              // blue picture
  // The layer's alpha is 0x80 = 128, so the expected blend is red 128 and blue 255 * 127/255 =
  // 127.
  FlatPicture(0x80FF0000u, 1);           // half-transparent red layer
  Run("PS_COMBINEC");
  ExpectRgb(Pixel(6, 6), 128, 0, 127);

  FlatPicture(0xFFFF0000u, 1);  // red layer
  std::vector<std::uint32_t> mask(kSize * kSize, 0xFF000000u);
  for (int i = 0; i < kSize * kSize / 2; ++i) mask[i] = 0xFFFFFFFFu;  // top half white
  // The mask on stage 2 selects the red layer where it is white and the blue picture where it is
  // black.
  Picture(mask, 2);
  Run("PS_COMBINED");
  ExpectRgb(Pixel(6, 2), 255, 0, 0);
  ExpectRgb(Pixel(6, 12), 0, 0, 255);
}

TEST(DemoEffects, PrimitiveAddsSpecularToDiffuse) {
  GlHarness gl;
  ASSERT_TRUE(gl.Init()) << gl.error();
  const std::string src = ReadDemo("PRIMITIVE_DEFAULT.hlsl");
  const ShaderBlob vs = gltest::Compile(src, "VS", "vs_1_1");
  const ShaderBlob ps = gltest::Compile(src, "PS", "ps_2_0");
  std::string log;
  // No constants are uploaded for this pair.
  auto p = GlProgram::Link(vs, &ps, &log);
  ASSERT_NE(p, nullptr) << log;
  p->Use();
  p->SetViewport(kSize, kSize);
  gl.Clear(0);
  QuadVertex v[4];
  // Diffuse plus specular per channel: 0x40 + 0x10 = 0x50, 0x20 + 0x10 = 0x30, 0x00 + 0x10 = 0x10;
  // alpha 0xC0 comes from the diffuse alone.
  GlHarness::FullQuad(v, 0xC0402000u, 0x00101010u);
  gl.DrawQuad(v);
  const std::uint32_t px = gl.Pixel(8, 8);
  ExpectRgb(px, 0x50, 0x30, 0x10, 1);
  EXPECT_NEAR(A(px), 0xC0, 1);
}

TEST(DemoEffects, MeshNormalsAndPositionsThroughItsMatrices) {
  GlHarness gl;
  ASSERT_TRUE(gl.Init()) << gl.error();
  const std::string src = ReadDemo("MESH_DEFAULT.hlsl");
  const ShaderBlob vs = gltest::Compile(src, "VS", "vs_3_0");
  const ShaderBlob normal = gltest::Compile(src, "PS_NORMAL", "ps_3_0");
  const ShaderBlob lit = gltest::Compile(src, "PS_V3", "ps_3_0");
  ASSERT_TRUE(vs.versionToken && normal.versionToken && lit.versionToken);
  // World-view-projection and world: identity, but the world turns the
  // normal (0, 0, 1) into (1, 0, 0) (a rotation about y).
  std::vector<float> regs(16 * 4, 0.0f);
  for (int i = 0; i < 4; ++i) regs[i * 4 + i] = 1.0f;
  const float world[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
  std::copy(world, world + 16, regs.begin() + 4 * 4);
  const float light[12] = {1, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 0.25f, 0.25f, 0.25f, 1};  // c8, c9, c10
  std::copy(light, light + 12, regs.begin() + 8 * 4);
  gl.Bind(0, gl.Texture(1, 1, {0xFFFFFFFFu}));
  // The quad's vertices carry no normal, so the normal attribute gets one constant value for every
  // vertex.
  glVertexAttrib3f(plat::hlsl::AttributeLocation(plat::hlsl::kUsageNormal, 0), 0, 0, 1);

  std::string log;
  auto p = GlProgram::Link(vs, &normal, &log);
  ASSERT_NE(p, nullptr) << log;
  p->Use();
  p->SetViewport(kSize, kSize);
  // Vertex constants only for the normal shader.
  p->UploadConstants(regs.data(), nullptr);
  gl.Clear(0);
  QuadVertex v[4];
  GlHarness::FullQuad(v);
  gl.DrawQuad(v);
  // The expected colour equals the turned normal (1, 0, 0) mapped by n * 0.5 + 0.5 per channel:
  // 255, 128, 128.
  ExpectRgb(gl.Pixel(8, 8), 255, 128, 128, 1);

  // Lit from +x: the front face gets ambient + light, the back face ambient only.
  p = GlProgram::Link(vs, &lit, &log);
  ASSERT_NE(p, nullptr) << log;
  p->Use();
  p->SetViewport(kSize, kSize);
  // The light registers belong to the pixel stage.
  p->UploadConstants(regs.data(), regs.data());
  // The two index orders below draw the same triangle with opposite windings, so one is
  // front-facing and one back-facing.
  glFrontFace(GL_CCW);
  gl.Clear(0);
  gl.Draw(v, 4, {0, 1, 2});
  // Ambient 0.25 plus light 0.5 gives 0.75 * 255 = 191.
  ExpectRgb(gl.Pixel(2, 2), 191, 191, 191);
  gl.Clear(0);
  gl.Draw(v, 4, {0, 2, 1});
  // Ambient alone gives 0.25 * 255 = 63.75, so about 64.
  ExpectRgb(gl.Pixel(2, 2), 64, 64, 64);
}

}  // namespace
