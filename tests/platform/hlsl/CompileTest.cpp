/*
 * Drives D3DXCompileShader on small HLSL sources and checks its outputs. The code buffer is a
 * shader blob whose version token matches the profile and which ParseShaderBlob accepts, carrying
 * the interface entries, samplers and constant register count the source implies. The Compile
 * helper copies each returned buffer into a Result and releases it, so the tests compare plain
 * values. Failures must give E_FAIL with a NUL-terminated error text, and missing arguments give
 * the invalid-call result. The last test checks D3DXCreateBuffer's contents and reference
 * counting.
 */
#include "D3DXShader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ShaderBlob.h"

namespace {

using plat::hlsl::ShaderBlob;

// Result expected from every call that lacks a required argument.
constexpr HRESULT kInvalidCall = MakeHr(0x8876086Cu);

// Shared source: PS reads c28, c30 and sampler s0, while PS_MASK reads only samplers s2 and s0 and
// takes TEXCOORD1 ahead of TEXCOORD0.
const char kQuadLike[] = R"(
float4 g_tint : register(c28);
float  g_contrast : register(c30);
sampler2D g_picture : register(s0);
sampler2D g_mask : register(s2);
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; float2 uv1 : TEXCOORD1; };
VS_OUT VS(float3 pos : POSITION, float4 col : COLOR0, float2 uv : TEXCOORD0, float2 uv1 : TEXCOORD1)
{
    VS_OUT o; o.pos = float4(pos, 1); o.col = col; o.uv = uv; o.uv1 = uv1; return o;
}
float4 PS(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    return tex2D(g_picture, uv) * col * g_tint * g_contrast;
}
float4 PS_MASK(float2 uv1 : TEXCOORD1, float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(g_mask, uv1) * tex2D(g_picture, uv);
}
)";

// Defaults to E_FAIL with no code, so a call that never ran reads as a failure.
struct Result {
  HRESULT hr = E_FAIL;
  std::vector<BYTE> code;
  std::string errors;
  bool errorBufferNulTerminated = false;
  bool errorBufferGiven = false;
};

Result Compile(const std::string& src, const char* entry, const char* profile, const D3DXMACRO* defines = nullptr) {
  Result r;
  // Seeding each out-pointer with 1 shows whether the call writes it; a value left at 1 would be
  // dereferenced below or fail the nullptr check.
  LPD3DXBUFFER code = reinterpret_cast<LPD3DXBUFFER>(1);  // must be overwritten
  LPD3DXBUFFER errors = reinterpret_cast<LPD3DXBUFFER>(1);
  LPD3DXCONSTANTTABLE table = reinterpret_cast<LPD3DXCONSTANTTABLE>(1);
  r.hr = D3DXCompileShader(src.data(), static_cast<UINT>(src.size()), defines, nullptr, entry, profile,
                           D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_PARTIALPRECISION |
                               D3DXSHADER_PACKMATRIX_COLUMNMAJOR | D3DXSHADER_SKIPVALIDATION,
                           &code, &errors, &table);
  // A constant-table pointer passed in is expected back as nullptr, even on success.
  EXPECT_EQ(table, nullptr);
  if (code) {
    const BYTE* p = static_cast<const BYTE*>(code->GetBufferPointer());
    r.code.assign(p, p + code->GetBufferSize());
    // The code buffer must be 4-byte aligned because tests reinterpret it as DWORD words.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 4, 0u);
    code->Release();
  }
  if (errors) {
    r.errorBufferGiven = true;
    const char* p = static_cast<const char*>(errors->GetBufferPointer());
    const DWORD n = errors->GetBufferSize();
    // The error buffer's size counts a final NUL; the text keeps n - 1 bytes, or none when the
    // buffer is empty.
    r.errorBufferNulTerminated = n > 0 && p[n - 1] == '\0';
    r.errors.assign(p, n > 0 ? n - 1 : 0);
    errors->Release();
  }
  return r;
}

ShaderBlob Parse(const Result& r) {
  ShaderBlob b;
  std::string why;
  // A parse failure becomes a test failure carrying the parser's reason; the blob is returned
  // either way.
  EXPECT_TRUE(plat::hlsl::ParseShaderBlob(r.code.data(), r.code.size(), &b, &why)) << why;
  return b;
}

TEST(CompileShader, ProfilesGiveTheirVersionTokens) {
  struct P {
    const char* entry;
    const char* profile;
    DWORD token;
  };
  // Every vs token shares the high half 0xFFFE and every ps token 0xFFFF; the low half follows the
  // profile digits, with ps_2_b as 0x0201.
  const P kProfiles[] = {
      {"VS", "vs_1_1", 0xFFFE0101u}, {"VS", "vs_2_0", 0xFFFE0200u}, {"VS", "vs_3_0", 0xFFFE0300u},
      {"PS", "ps_2_0", 0xFFFF0200u}, {"PS", "ps_2_b", 0xFFFF0201u}, {"PS", "ps_3_0", 0xFFFF0300u},
  };
  for (const P& p : kProfiles) {
    SCOPED_TRACE(p.profile);
    const Result r = Compile(kQuadLike, p.entry, p.profile);
    ASSERT_EQ(r.hr, S_OK) << r.errors;
    // A successful compile leaves the error pointer null.
    EXPECT_FALSE(r.errorBufferGiven);
    ASSERT_GE(r.code.size(), 16u);
    const DWORD* words = reinterpret_cast<const DWORD*>(r.code.data());
    EXPECT_EQ(D3DXGetShaderVersion(words), p.token);
    // The blob's own size field must equal the returned buffer size.
    EXPECT_EQ(plat::hlsl::ShaderBlobSize(words), r.code.size());
    EXPECT_EQ(Parse(r).versionToken, p.token);
  }
}

TEST(CompileShader, RecordsInterfaceSamplersAndConstantRange) {
  const ShaderBlob vs = Parse(Compile(kQuadLike, "VS", "vs_1_1"));
  struct E {
    bool output;
    const char* semantic;
    std::uint32_t index;
    std::uint32_t components;
  };
  // Inputs follow VS's parameters, where POSITION is float3 and so has 3 components; outputs
  // follow VS_OUT, where POSITION is float4.
  const E kVsEntries[] = {
      {false, "POSITION", 0, 3}, {false, "COLOR", 0, 4}, {false, "TEXCOORD", 0, 2}, {false, "TEXCOORD", 1, 2},
      {true, "POSITION", 0, 4},  {true, "COLOR", 0, 4},  {true, "TEXCOORD", 0, 2},  {true, "TEXCOORD", 1, 2},
  };
  // Exactly these eight entries, no more.
  EXPECT_EQ(vs.entries.size(), std::size(kVsEntries));
  for (const E& e : kVsEntries) {
    SCOPED_TRACE(testing::Message() << e.semantic << e.index << (e.output ? " out" : " in"));
    const auto* found = vs.Find(e.output, e.semantic, e.index);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->components, e.components);
  }
  // VS reads no constant and no sampler, so both are empty.
  EXPECT_EQ(vs.constantRegisters, 0u);
  EXPECT_TRUE(vs.samplers.empty());

  // "COLOR" without an index is COLOR0; samplers keep their registers.
  const ShaderBlob ps = Parse(Compile(kQuadLike, "PS_MASK", "ps_2_0"));
  EXPECT_NE(ps.Find(true, "COLOR", 0), nullptr);
  // Samplers come out ordered by register, s0 then s2, though PS_MASK reads g_mask first.
  ASSERT_EQ(ps.samplers.size(), 2u);
  EXPECT_EQ(ps.samplers[0].reg, 0u);
  EXPECT_EQ(ps.samplers[1].reg, 2u);

  // Registers up to c30 are read: the stage's array covers c0..c30.
  EXPECT_EQ(Parse(Compile(kQuadLike, "PS", "ps_2_0")).constantRegisters, 31u);
  // PS_MASK reads no constant, so the range is empty even though constants are declared.
  EXPECT_EQ(Parse(Compile(kQuadLike, "PS_MASK", "ps_2_0")).constantRegisters, 0u);
}

TEST(CompileShader, OnlyTheConstantsAnEntryPointReadsCount) {
  // The vertex stage's registers lie beyond ps_2_0's 32; the pixel shader
  // of the same file still compiles for ps_2_0.
  const char src[] = R"(
float4x4 g_transform : register(c200);
float4 g_far : register(c255);
float4 g_tint : register(c5);
float4 VS(float4 p : POSITION) : POSITION { return mul(p, g_transform) + g_far; }
float4 PS() : COLOR0 { return g_tint; }
)";
  const Result ps = Compile(src, "PS", "ps_2_0");
  ASSERT_EQ(ps.hr, S_OK) << ps.errors;
  // Only c5 is read: 5 + 1 = 6 registers.
  EXPECT_EQ(Parse(ps).constantRegisters, 6u);
  // Declared no larger than that, so GL's uniform limits see 6 registers.
  EXPECT_NE(Parse(ps).body.find("uniform vec4 ps_c[6];"), std::string::npos);
  const Result vs = Compile(src, "VS", "vs_1_1");
  ASSERT_EQ(vs.hr, S_OK) << vs.errors;
  // The matrix reads c200 to c203 and g_far reads c255, so the highest register read, 255, gives
  // 256.
  EXPECT_EQ(Parse(vs).constantRegisters, 256u);
}

TEST(CompileShader, SamplersWithoutRegistersTakeFreeOnes) {
  const char src[] = R"(
sampler2D a;
sampler2D b : register(s0);
sampler2D c;
sampler2D d : register(s1);
float4 PS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(a, uv) + tex2D(b, uv) + tex2D(c, uv) + tex2D(d, uv); }
)";
  // a and c have no register; with s0 and s1 taken they land on s2 and s3, so the four records
  // carry registers 0 to 3 in order.
  const Result r = Compile(src, "PS", "ps_2_0");
  ASSERT_EQ(r.hr, S_OK) << r.errors;
  const ShaderBlob ps = Parse(r);
  ASSERT_EQ(ps.samplers.size(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ps.samplers[i].reg, i);
}

TEST(CompileShader, FailuresReturnTheCompilersText) {
  struct F {
    const char* name;
    std::string source;
    const char* entry;
    const char* profile;
  };
  const std::string base = kQuadLike;
  // Each case must fail on its own; the compiles after the loop show that the base source and the
  // last legal registers still pass.
  const F kFailures[] = {
      {"syntax error in one entry point",
       base + "float4 PS_BAD(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(g_picture, uv) + ; }\n", "PS_BAD",
       "ps_2_0"},
      {"undeclared name in one entry point",
       base + "float4 PS_BAD(float2 uv : TEXCOORD0) : COLOR0 { return g_nowhere; }\n", "PS_BAD", "ps_2_0"},
      {"missing entry point", base, "PS_NEGA", "ps_2_0"},
      {"include without a handler", "#include \"common.hlsl\"\n" + base, "PS", "ps_2_0"},
      {"unknown profile", base, "PS", "ps_4_0"},
      {"legacy profile", base, "PS", "ps_1_4"},
      {"effect profile", base, "PS", "fx_2_0"},
      {"constant beyond ps_2_0's registers",
       "float4 k : register(c32); float4 PS() : COLOR0 { return k; }", "PS", "ps_2_0"},
      {"constant beyond ps_3_0's registers",
       "float4 k : register(c224); float4 PS() : COLOR0 { return k; }", "PS", "ps_3_0"},
      {"sampler beyond s15",
       "sampler2D s : register(s16); float4 PS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(s, uv); }", "PS",
       "ps_3_0"},
      {"vertex sampler in vs_2_0",
       "sampler2D s : register(s0); float4 VS(float2 uv : TEXCOORD0) : POSITION { return tex2Dlod(s, float4(uv, 0, 0)); }",
       "VS", "vs_2_0"},
      {"constant buffer", "cbuffer B : register(b0) { float4 k; }; float4 PS() : COLOR0 { return k; }", "PS",
       "ps_3_0"},
      {"pixel output that is not a colour",
       "float4 PS(float2 uv : TEXCOORD0) : TEXCOORD0 { return uv.xyxy; }", "PS", "ps_2_0"},
      {"empty source", "", "PS", "ps_2_0"},
  };
  for (const F& f : kFailures) {
    SCOPED_TRACE(f.name);
    const Result r = Compile(f.source, f.entry, f.profile);
    // Every failure gives E_FAIL, no code, and a non-empty, NUL-terminated error text with no NUL
    // inside it.
    EXPECT_EQ(r.hr, E_FAIL);
    EXPECT_TRUE(r.code.empty());
    ASSERT_TRUE(r.errorBufferGiven);
    EXPECT_TRUE(r.errorBufferNulTerminated);
    EXPECT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors.find('\0'), std::string::npos);
  }
  // The same source compiles once the faulty part is gone.
  EXPECT_EQ(Compile(base, "PS", "ps_2_0").hr, S_OK);
  // c31 is the last of ps_2_0's 32 registers and c223 the last of ps_3_0's 224, one below the
  // failing cases.
  EXPECT_EQ(Compile("float4 k : register(c31); float4 PS() : COLOR0 { return k; }", "PS", "ps_2_0").hr, S_OK);
  EXPECT_EQ(Compile("float4 k : register(c223); float4 PS() : COLOR0 { return k; }", "PS", "ps_3_0").hr, S_OK);
}

TEST(CompileShader, MissingArgumentsAreInvalidCalls) {
  LPD3DXBUFFER code = nullptr;
  LPD3DXBUFFER errors = nullptr;
  const char* src = kQuadLike;
  const UINT len = static_cast<UINT>(std::strlen(src));
  // A null source, entry point, profile or code out-pointer each give the invalid-call result.
  EXPECT_EQ(D3DXCompileShader(nullptr, len, nullptr, nullptr, "PS", "ps_2_0", 0, &code, &errors, nullptr),
            kInvalidCall);
  EXPECT_EQ(D3DXCompileShader(src, len, nullptr, nullptr, nullptr, "ps_2_0", 0, &code, &errors, nullptr),
            kInvalidCall);
  EXPECT_EQ(D3DXCompileShader(src, len, nullptr, nullptr, "PS", nullptr, 0, &code, &errors, nullptr),
            kInvalidCall);
  EXPECT_EQ(D3DXCompileShader(src, len, nullptr, nullptr, "PS", "ps_2_0", 0, nullptr, &errors, nullptr),
            kInvalidCall);
  // None of those calls writes either out-pointer.
  EXPECT_EQ(code, nullptr);
  EXPECT_EQ(errors, nullptr);
  // Without an error buffer a failure still reports itself.
  EXPECT_EQ(D3DXCompileShader(src, len, nullptr, nullptr, "NOPE", "ps_2_0", 0, &code, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(code, nullptr);
}

TEST(CompileShader, ReadsOnlyTheGivenLengthAndCleansGameFiles) {
  // A member of an archive is not NUL-terminated; what follows it is not source.
  std::string buffer = std::string(kQuadLike) + "this is not HLSL {";
  // Only strlen(kQuadLike) bytes are passed, which leaves the trailing text outside the length.
  Result r = Compile(std::string(buffer.data(), std::strlen(kQuadLike)), "PS", "ps_2_0");
  EXPECT_EQ(r.hr, S_OK) << r.errors;

  // Effect-file text around the shaders: three leading bytes, CRLF line ends, a texture, a
  // sampler_state, a technique block, and three trailing bytes of which two are NUL; PS must still
  // compile.
  const std::string effectFile = std::string("\xEF\xBB\xBF") + kQuadLike +
                                 "texture g_tex;\r\n"
                                 "sampler2D g_extra = sampler_state { Texture = <g_tex>; MipFilter = LINEAR; };\r\n"
                                 "technique Main { pass P0 { VertexShader = compile vs_1_1 VS();"
                                 " PixelShader = compile ps_2_0 PS(); } }\r\n" +
                                 std::string("\x1A\0\0", 3);
  r = Compile(effectFile, "PS", "ps_2_0");
  EXPECT_EQ(r.hr, S_OK) << r.errors;
}

TEST(CompileShader, DefinesReachThePreprocessor) {
  const std::string src = "float4 PS() : COLOR0 { return float4(TINT, TINT, TINT, 1); }";
  // Without the define TINT is undeclared, so compiling fails.
  EXPECT_EQ(Compile(src, "PS", "ps_2_0").hr, E_FAIL);
  // The macro list ends with a pair of nulls.
  const D3DXMACRO defines[] = {{"TINT", "0.5"}, {nullptr, nullptr}};
  const Result r = Compile(src, "PS", "ps_2_0", defines);
  EXPECT_EQ(r.hr, S_OK) << r.errors;
  // The macro's value reaches the generated GLSL body.
  EXPECT_NE(Parse(r).body.find("0.5"), std::string::npos);
}

TEST(D3DXBuffer, CountsReferences) {
  LPD3DXBUFFER b = nullptr;
  // A new buffer holds the requested size, zero-filled, with one reference.
  ASSERT_EQ(D3DXCreateBuffer(10, &b), S_OK);
  EXPECT_EQ(b->GetBufferSize(), 10u);
  const BYTE* p = static_cast<const BYTE*>(b->GetBufferPointer());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
  // AddRef and Release return the new count; the last Release brings it to 0.
  EXPECT_EQ(b->AddRef(), 2u);
  EXPECT_EQ(b->Release(), 1u);
  EXPECT_EQ(b->Release(), 0u);
  // A null out-pointer gives the invalid-call result.
  EXPECT_EQ(D3DXCreateBuffer(4, nullptr), kInvalidCall);
}

}  // namespace
