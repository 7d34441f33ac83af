// Effect compilation at device creation: which groups are compiled, what a
// failure does, and which profiles and entry points the caps choose.
#include <gtest/gtest.h>

#include <array>

#include "EffectsFixture.h"
#include "Effects.h"
#include "D3DXShader.h"

namespace {

using fxtest::DemoSource;
using fxtest::EffectDevice;
using fxtest::Member;

// Replaces only the first occurrence. When `from` is absent the test fails but the string comes
// back unchanged, so a stale pattern shows up as a failure.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

void SetVersions(D3DCAPS9& c, DWORD vs, DWORD ps) {
  c.VertexShaderVersion = vs;
  c.PixelShaderVersion = ps;
}

// The group sizes follow from the rows. Dropping mesh lowers the totals by 1 vertex shader, 3
// pixel shaders and 1 declaration; dropping quad lowers them by 1, 13 and 1. Primitive alone is
// therefore 1, 1 and 1 (17 - 13 - 3 = 1 pixel shader).
TEST(EffectGroups, MissingSourcesSkipTheirGroupOnly) {
  struct Case {
    const char* name;
    bool quad, mesh, primitive;
    size_t vertexShaders, pixelShaders, decls;
  };
  const Case cases[] = {
      {"all", true, true, true, 3, 17, 3},
      {"no mesh", true, false, true, 2, 14, 2},
      {"no quad", false, true, true, 2, 4, 2},
      {"only quad", true, false, false, 1, 13, 1},
      {"none", false, false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The id.txt member keeps the archive non-empty in the "none" row, so only the HLSL members
    // vary between cases.
    std::vector<PacSourceMember> members = {{"Res\\id.txt", {'x'}}};
    if (c.quad) members.push_back(Member("QUAD_DEFAULT.hlsl", DemoSource("QUAD_DEFAULT.hlsl")));
    if (c.mesh) members.push_back(Member("MESH_DEFAULT.hlsl", DemoSource("MESH_DEFAULT.hlsl")));
    if (c.primitive) members.push_back(Member("PRIMITIVE_DEFAULT.hlsl", DemoSource("PRIMITIVE_DEFAULT.hlsl")));
    EffectDevice fx(members);
    // An ASSERT inside the loop ends the whole test at the first case whose device was not
    // created.
    ASSERT_TRUE(fx.created) << fx.Log();
    CDevice& d = *fx.device;
    EXPECT_EQ(d.vertexShaders.size(), c.vertexShaders);
    EXPECT_EQ(d.pixelShaders.size(), c.pixelShaders);
    EXPECT_EQ(d.vertexDecls.size(), c.decls);
    EXPECT_EQ(d.vertexShaders.count(L"QUAD_DEFAULT"), c.quad ? 1u : 0u);
    EXPECT_EQ(d.pixelShaders.count(L"QUAD_COMBINED"), c.quad ? 1u : 0u);
    EXPECT_EQ(d.pixelShaders.count(L"MESH_NORMAL"), c.mesh ? 1u : 0u);
    EXPECT_EQ(d.vertexDecls.count(L"PRIMITIVE_DEFAULT"), c.primitive ? 1u : 0u);
    // A missing source is not an error.
    EXPECT_EQ(fx.LogLines(), 0) << fx.Log();
  }
}

// Every element must sit in stream 0 with the default method. The offsets step by each element's
// size: the quad layout has a 12-byte position at 0, two 4-byte colours at 12 and 16, and two
// 8-byte texture coordinates at 20 and 28, a 36-byte vertex.
TEST(EffectGroups, DeclarationsHaveTheirLayouts) {
  EffectDevice fx(fxtest::DemoMembers());
  ASSERT_TRUE(fx.created) << fx.Log();
  struct Case {
    const wchar_t* name;
    std::vector<std::array<int, 4>> elements;  // offset, type, usage, index
  };
  const Case cases[] = {
      {L"QUAD_DEFAULT", {{0, 2, 0, 0}, {12, 4, 10, 0}, {16, 4, 10, 1}, {20, 1, 5, 0}, {28, 1, 5, 1}}},
      {L"PRIMITIVE_DEFAULT", {{0, 2, 0, 0}, {12, 4, 10, 0}, {16, 4, 10, 1}, {20, 1, 5, 0}, {28, 1, 5, 1}}},
      {L"MESH_DEFAULT", {{0, 2, 0, 0}, {12, 2, 3, 0}, {24, 1, 5, 0}, {32, 3, 6, 0}, {48, 5, 2, 0}, {52, 3, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::WideToUtf8(c.name));
    auto it = fx.device->vertexDecls.find(c.name);
    ASSERT_NE(it, fx.device->vertexDecls.end());
    // One slot more than the maximum leaves room for the D3DDECL_END marker. `n` goes in as the
    // capacity and comes back as the element count including that marker.
    D3DVERTEXELEMENT9 got[MAXD3DDECLLENGTH + 1];
    UINT n = MAXD3DDECLLENGTH + 1;
    ASSERT_EQ(it->second->GetDeclaration(got, &n), D3D_OK);
    ASSERT_EQ(n, c.elements.size() + 1);  // with the end marker
    for (size_t i = 0; i < c.elements.size(); ++i) {
      EXPECT_EQ(got[i].Stream, 0);
      EXPECT_EQ(got[i].Offset, c.elements[i][0]) << i;
      EXPECT_EQ(got[i].Type, c.elements[i][1]) << i;
      EXPECT_EQ(got[i].Method, D3DDECLMETHOD_DEFAULT) << i;
      EXPECT_EQ(got[i].Usage, c.elements[i][2]) << i;
      EXPECT_EQ(got[i].UsageIndex, c.elements[i][3]) << i;
    }
    // Stream 0xFF belongs to the D3DDECL_END marker, so the list ends exactly after the expected
    // elements.
    EXPECT_EQ(got[c.elements.size()].Stream, 0xFF);
  }
}

// Both rows put a broken quad source beside an intact primitive source. Creation must fail, log
// exactly one line, leave QUAD_MONO unmade and never reach the primitive group. Together this
// shows that quad is compiled before primitive and that compilation stops at the first failure.
TEST(EffectFailure, OneBadEntryPointFailsCreationWithOneLogLine) {
  struct Case {
    const char* name;
    std::string quad;
    const wchar_t* compiledBefore;  // made before the failing step, or null
  };
  const std::string quad = DemoSource("QUAD_DEFAULT.hlsl");
  const Case cases[] = {
      // The entry point is missing: everything before it was made.
      {"missing entry", Replace(quad, "float4 PS_MONO(", "float4 PS_MONX("), L"QUAD_NEGA"},
      // A syntax error breaks the whole file, from the vertex shader on.
      {"syntax error", Replace(quad, "float luma = dot(c.rgb, kLuma);", "float luma = dot(c.rgb, kLuma) +;"),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectDevice fx({Member("QUAD_DEFAULT.hlsl", c.quad),
                     Member("PRIMITIVE_DEFAULT.hlsl", DemoSource("PRIMITIVE_DEFAULT.hlsl"))});
    EXPECT_FALSE(fx.created);
    EXPECT_EQ(fx.LogLines(), 1) << fx.Log();
    EXPECT_EQ(fx.device->pixelShaders.count(L"QUAD_MONO"), 0u);
    // Compilation stopped: the later group was not reached.
    EXPECT_EQ(fx.device->vertexShaders.count(L"PRIMITIVE_DEFAULT"), 0u);
    // Only the missing-entry row names an earlier shader: QUAD_NEGA is made before the renamed
    // PS_MONO step, so it survives the failure.
    if (c.compiledBefore) {
      EXPECT_EQ(fx.device->pixelShaders.count(c.compiledBefore), 1u);
    }
  }
}

// The rows fix the selection rule. PS_V3 is used only when both the vertex and pixel versions
// reach 3.0, otherwise PS. A pixel version below 2.0 or a vertex version below 1.1 skips effects
// entirely, and creation still succeeds with an empty log.
TEST(EffectProfiles, CapsChooseProfilesAndTheMeshEntry) {
  const std::string mesh = DemoSource("MESH_DEFAULT.hlsl");
  // Sources with only one of the two mesh pixel entries show which one was
  // compiled.
  const std::string onlyV3 = Replace(mesh, "float4 PS(float2", "float4 PS_UNUSED(float2");
  const std::string onlyPs = Replace(mesh, "float4 PS_V3(", "float4 PS_V3_UNUSED(");
  struct Case {
    const char* name;
    DWORD vs, ps;
    const std::string* mesh;
    bool created;
    bool anyEffects;
  };
  // Versions use the D3DVS_VERSION/D3DPS_VERSION encoding, major and minor in the low two bytes.
  // So 0xFFFF0104 is ps 1.4 and 0xFFFE0100 is vs 1.0.
  const Case cases[] = {
      {"3.0/3.0 uses PS_V3", 0xFFFE0300, 0xFFFF0300, &onlyV3, true, true},
      {"3.0/3.0 does not use PS", 0xFFFE0300, 0xFFFF0300, &onlyPs, false, true},
      {"3.0/2.0 uses PS", 0xFFFE0300, 0xFFFF0200, &onlyPs, true, true},
      {"3.0/2.0 does not use PS_V3", 0xFFFE0300, 0xFFFF0200, &onlyV3, false, true},
      {"2.0/3.0 uses PS", 0xFFFE0200, 0xFFFF0300, &onlyPs, true, true},
      {"1.1/2.0 uses PS", 0xFFFE0101, 0xFFFF0200, &onlyPs, true, true},
      {"below ps 2.0 compiles nothing", 0xFFFE0300, 0xFFFF0104, &onlyV3, true, false},
      {"below vs 1.1 compiles nothing", 0xFFFE0100, 0xFFFF0300, &onlyPs, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectDevice fx({Member("MESH_DEFAULT.hlsl", *c.mesh)},
                    [vs = c.vs, ps = c.ps](D3DCAPS9& caps) { SetVersions(caps, vs, ps); });
    EXPECT_EQ(fx.created, c.created) << fx.Log();
    // Confirms the hook reached the device's stored caps, so each outcome comes from the chosen
    // versions.
    EXPECT_EQ(fx.device->caps.VertexShaderVersion, c.vs);
    if (!c.anyEffects) {
      EXPECT_TRUE(fx.device->vertexDecls.empty() && fx.device->pixelShaders.empty());
    }
    if (!c.created) {
      // The mesh pixel shader is the group's first step.
      EXPECT_TRUE(fx.device->vertexDecls.empty());
      EXPECT_EQ(fx.LogLines(), 1) << fx.Log();
    }
    if (c.created && c.anyEffects) {
      EXPECT_EQ(fx.device->pixelShaders.count(L"MESH_DEFAULT"), 1u);
      EXPECT_EQ(fx.device->pixelShaders.count(L"MESH_POS"), 1u);
      EXPECT_EQ(fx.LogLines(), 0) << fx.Log();
    }
    if (!c.anyEffects) {
      EXPECT_EQ(fx.LogLines(), 0) << fx.Log();
    }
  }
}

}  // namespace

namespace {

// The layer's shader objects: what CreateVertexShader/CreatePixelShader
// accept, and shaders released while their linked program is cached.
TEST(ShaderObjects, CreationChecksTheBlobAndReleasedShadersUnlink) {
  EffectDevice fx(fxtest::DemoMembers());
  ASSERT_TRUE(fx.created) << fx.Log();
  IDirect3DDevice9* dev = fx.device->device;
  const std::string src = fxtest::DemoSource("QUAD_DEFAULT.hlsl");
  auto compile = [&](const char* entry, const char* profile) {
    LPD3DXBUFFER code = nullptr;
    EXPECT_EQ(D3DXCompileShader(src.data(), UINT(src.size()), nullptr, nullptr, entry, profile, kEffectCompileFlags,
                                &code, nullptr, nullptr),
              S_OK);
    return code;
  };
  LPD3DXBUFFER vsCode = compile("VS", "vs_3_0");
  LPD3DXBUFFER psCode = compile("PS_NEGA", "ps_3_0");
  ASSERT_TRUE(vsCode && psCode);
  const DWORD* vsWords = static_cast<const DWORD*>(vsCode->GetBufferPointer());
  const DWORD* psWords = static_cast<const DWORD*>(psCode->GetBufferPointer());
  // Starts with a vertex 3.0 version word but has a meaningless body, so rejecting it takes more
  // than checking the first word.
  const DWORD garbage[8] = {0xFFFE0300u, 1, 2, 3, 4, 5, 6, 7};

  struct Case {
    const char* name;
    bool pixel;
    const DWORD* code;
    HRESULT want;
  };
  // Each blob is accepted only by the create call of its own kind. Swapped kinds, garbage and null
  // all return D3DERR_INVALIDCALL.
  const Case cases[] = {
      {"vertex blob", false, vsWords, D3D_OK},
      {"pixel blob", true, psWords, D3D_OK},
      {"pixel blob as vertex shader", false, psWords, D3DERR_INVALIDCALL},
      {"vertex blob as pixel shader", true, vsWords, D3DERR_INVALIDCALL},
      {"not a blob", false, garbage, D3DERR_INVALIDCALL},
      {"null", true, nullptr, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pixel) {
      // The out pointer starts non-null, so the check below sees it cleared to null on failure and
      // set to an object on success.
      IDirect3DPixelShader9* ps = reinterpret_cast<IDirect3DPixelShader9*>(1);
      EXPECT_EQ(dev->CreatePixelShader(c.code, &ps), c.want);
      EXPECT_EQ(ps != nullptr, c.want == D3D_OK);
      if (ps) ps->Release();
    } else {
      IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
      EXPECT_EQ(dev->CreateVertexShader(c.code, &vs), c.want);
      EXPECT_EQ(vs != nullptr, c.want == D3D_OK);
      if (vs) vs->Release();
    }
  }

  // Draw with a pair, release both while bound and cached, draw with the
  // table's pair, then with no vertex shader (fixed function again).
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  ASSERT_EQ(dev->CreateVertexShader(vsWords, &vs), D3D_OK);
  ASSERT_EQ(dev->CreatePixelShader(psWords, &ps), D3D_OK);
  // The compiled buffers are released only after both shader objects exist, because vsWords and
  // psWords point into them.
  vsCode->Release();
  psCode->Release();
  // Laid out to match the QUAD_DEFAULT declaration: position at 0, colours at 12 and 16, uv pairs
  // at 20 and 28, 36 bytes per vertex.
  struct V {
    float x, y, z;
    D3DCOLOR c0, c1;
    float u0, v0, u1, v1;
  };
  const V tri[3] = {{-1, 1, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0}, {1, 1, 0, 0xFFFFFFFFu, 0, 1, 0, 0, 0},
                    {-1, -1, 0, 0xFFFFFFFFu, 0, 0, 1, 0, 0}};
  fx.device->BeginFrame();
  dev->SetVertexDeclaration(fx.device->vertexDecls.at(L"QUAD_DEFAULT").get());
  dev->SetVertexShader(vs);
  dev->SetPixelShader(ps);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  // Drops the test's references while the pair is still bound and cached; the draws below must not
  // touch the freed pair.
  vs->Release();
  ps->Release();
  IDirect3DVertexShader9* held = nullptr;
  ASSERT_EQ(dev->GetVertexShader(&held), D3D_OK);
  EXPECT_EQ(held, vs);  // the device still holds it
  // GetVertexShader added a reference, so it is released here.
  held->Release();
  dev->SetVertexShader(fx.device->vertexShaders.at(L"QUAD_DEFAULT").get());
  dev->SetPixelShader(fx.device->pixelShaders.at(L"QUAD_DEFAULT").get());
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  dev->SetVertexShader(nullptr);
  dev->SetPixelShader(nullptr);
  // Pre-transformed positions with a colour, so this last draw needs no vertex shader and takes
  // the fixed-function path.
  dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  const struct {
    float x, y, z, w;
    D3DCOLOR c;
  } pre[3] = {{0, 0, 0, 1, 0xFFFFFFFFu}, {8, 0, 0, 1, 0xFFFFFFFFu}, {0, 8, 0, 1, 0xFFFFFFFFu}};
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, pre, sizeof(pre[0])), D3D_OK);
  dev->EndScene();
}

}  // namespace
