/*
 * Compiles the effect sources held in the resource archive into the device's tables at run time.
 * CompileShaders picks the vs_1_1/ps_2_0 pair or, when the caps reach both 3.0 constants,
 * vs_3_0/ps_3_0, then hands each HLSL file found in ResPac to its group function. Each group
 * creates vertex declarations and compiles entry points through Compile, which logs the compiler's
 * messages on failure. Every created object lands in the device's vertexDecls, vertexShaders or
 * pixelShaders table under its effect name, so running this twice on one device fails at the first
 * name already taken.
 */
#include "Effects.h"

#include <string>

#include "Device.h"
#include "ErrorLog.h"
#include "Holders.h"
#include "Pac.h"
#include "D3DXShader.h"

// Offsets follow the element sizes: float3 position (12 bytes), two D3DCOLORs at 12 and 16, two
// float2 coordinates at 20 and 28, so a vertex spans 36 bytes.
const D3DVERTEXELEMENT9 kQuadVertexElements[6] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 1},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END(),
};

// Offsets 0, 12, 24, 32, 48 and 52 follow from 12 + 12 + 8 + 16 + 4 bytes, so a vertex spans 68
// bytes.
const D3DVERTEXELEMENT9 kMeshVertexElements[7] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 48, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
    {0, 52, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
    D3DDECL_END(),
};

// Index i is the screen filter; kQuadEntries[i] is the entry point compiled under this name.
const wchar_t* const kQuadPixelShaderNames[13] = {
    L"QUAD_DEFAULT", L"QUAD_NEGA",  L"QUAD_MONO",  L"QUAD_SEPIA",    L"QUAD_BLURH",
    L"QUAD_BLURV",   L"QUAD_BLUR",  L"QUAD_BRIGHT", L"QUAD_TONEMAP", L"QUAD_EDGEC",
    L"QUAD_EDGEN",   L"QUAD_COMBINEC", L"QUAD_COMBINED"};

namespace {

// The compiler's messages as one log line: line breaks become spaces and
// trailing blanks and NULs go.
std::string OneLine(LPD3DXBUFFER messages) {
  // A failure that produced no message buffer gives an empty log text.
  if (!messages) return {};
  const char* p = static_cast<const char*>(messages->GetBufferPointer());
  // The copy takes the whole buffer; the loop stops at the first NUL. For example, "e(3): bad\r\n"
  // gives "e(3): bad": the \r adds a space, the \n adds none, and the trailing space is trimmed.
  std::string text(p, messages->GetBufferSize());
  std::string out;
  for (char c : text) {
    if (c == '\0') break;
    if (c == '\r' || c == '\n') {
      // A run of line breaks collapses to one space, and leading breaks add none.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Compiles one entry point; the code buffer on success.
bool Compile(const char* source, UINT size, const char* entryPoint, const char* profile, ComHolder<ID3DXBuffer>& code) {
  ComHolder<ID3DXBuffer> errors;
  // No macros or include handler are passed; on success `code` holds the byte code that the
  // device-creation calls read.
  HRESULT hr = D3DXCompileShader(source, size, nullptr, nullptr, entryPoint, profile, kEffectCompileFlags,
                                 code.put(), errors.put(), nullptr);
  if (FAILED(hr)) {
    WriteHrErrA(hr, OneLine(errors.get()));
    return false;
  }
  return true;
}

// `v3` selects the mesh group's "PS_V3" entry point instead of "PS".
struct Profiles {
  const char* vs;
  const char* ps;
  bool v3;
};

// Compared as plain numbers with the caps' VertexShaderVersion and PixelShaderVersion in
// CompileShaders.
constexpr DWORD kVs11 = 0xFFFE0101u, kPs20 = 0xFFFF0200u, kVs30 = 0xFFFE0300u, kPs30 = 0xFFFF0300u;

// The entry point of each of kQuadPixelShaderNames.
const char* const kQuadEntries[13] = {"PS",       "PS_NEGA",  "PS_MONO",  "PS_SEPIA",    "PS_BLURH",
                                      "PS_BLURV", "PS_BLUR",  "PS_BRIGHT", "PS_TONEMAP", "PS_EDGEC",
                                      "PS_EDGEN", "PS_COMBINEC", "PS_COMBINED"};

// Any pixel shader failure ends the group at once; the objects already made stay in the tables.
bool QuadGroup(CDevice& d, const Profiles& p, const char* src, UINT size) {
  if (!CreateVertexDecl(kQuadVertexElements, d, L"QUAD_DEFAULT")) return false;
  if (!CompileVertexShader(p.vs, d, L"QUAD_DEFAULT", src, size)) return false;
  for (int i = 0; i < 13; ++i) {
    if (!CompilePixelShader(kQuadEntries[i], p.ps, d, kQuadPixelShaderNames[i], src, size)) return false;
  }
  return true;
}

// Unlike the other groups, this one compiles its default pixel shader before creating the
// declaration; && stops at the first failure.
bool MeshGroup(CDevice& d, const Profiles& p, const char* src, UINT size) {
  return CompilePixelShader(p.v3 ? "PS_V3" : "PS", p.ps, d, L"MESH_DEFAULT", src, size) &&
         CreateVertexDecl(kMeshVertexElements, d, L"MESH_DEFAULT") &&
         CompileVertexShader(p.vs, d, L"MESH_DEFAULT", src, size) &&
         CompilePixelShader("PS_POS", p.ps, d, L"MESH_POS", src, size) &&
         CompilePixelShader("PS_NORMAL", p.ps, d, L"MESH_NORMAL", src, size);
}

bool PrimitiveGroup(CDevice& d, const Profiles& p, const char* src, UINT size) {
  return CreateVertexDecl(kQuadVertexElements, d, L"PRIMITIVE_DEFAULT") &&
         CompileVertexShader(p.vs, d, L"PRIMITIVE_DEFAULT", src, size) &&
         CompilePixelShader("PS", p.ps, d, L"PRIMITIVE_DEFAULT", src, size);
}

}  // namespace

bool CreateVertexDecl(const D3DVERTEXELEMENT9* elements, CDevice& device, const std::wstring& name) {
  IDirect3DVertexDeclaration9* decl = nullptr;
  HRESULT hr = device.device->CreateVertexDeclaration(elements, &decl);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"CreateVertexDeclaration");
    return false;
  }
  // When the name is taken, emplace fails and the new declaration is released when its unused
  // shared pointer is dropped.
  return device.vertexDecls.emplace(name, MakeComShared(decl)).second;
}

bool CompileVertexShader(const char* profile, CDevice& device, const std::wstring& name, const char* source,
                         UINT size) {
  ComHolder<ID3DXBuffer> code;
  if (!Compile(source, size, "VS", profile, code)) return false;
  IDirect3DVertexShader9* shader = nullptr;
  // `code` is non-null here because Compile returned true.
  HRESULT hr = device.device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"CreateVertexShader");
    return false;
  }
  return device.vertexShaders.emplace(name, MakeComShared(shader)).second;
}

bool CompilePixelShader(const char* entryPoint, const char* profile, CDevice& device, const std::wstring& name,
                        const char* source, UINT size) {
  ComHolder<ID3DXBuffer> code;
  if (!Compile(source, size, entryPoint, profile, code)) return false;
  IDirect3DPixelShader9* shader = nullptr;
  HRESULT hr = device.device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
  if (FAILED(hr)) {
    WriteHrErr(hr, L"CreatePixelShader");
    return false;
  }
  return device.pixelShaders.emplace(name, MakeComShared(shader)).second;
}

bool CompileShaders(CDevice& device) {
  const DWORD vs = device.caps.VertexShaderVersion;
  const DWORD ps = device.caps.PixelShaderVersion;
  // Below the minimum no table is filled, yet the call reports success.
  if (vs < kVs11 || ps < kPs20) return true;
  Profiles p{"vs_1_1", "ps_2_0", false};
  // Both versions must reach 3.0; a device with vertex shaders 3.0 but pixel shaders 2.0 keeps the
  // 1.1/2.0 pair.
  if (vs >= kVs30 && ps >= kPs30) p = Profiles{"vs_3_0", "ps_3_0", true};

  struct Group {
    const wchar_t* file;
    bool (*run)(CDevice&, const Profiles&, const char*, UINT);
  };
  static const Group kGroups[] = {
      {L"QUAD_DEFAULT.hlsl", QuadGroup},
      {L"MESH_DEFAULT.hlsl", MeshGroup},
      {L"PRIMITIVE_DEFAULT.hlsl", PrimitiveGroup},
  };
  for (const Group& g : kGroups) {
    const BYTE* data = nullptr;
    UINT32 size = 0;
    // The file is looked up as, for example, ResourceRoot + "\HLSL\MESH_DEFAULT.hlsl"; a file
    // missing from the archive skips its group without failing.
    std::wstring name = ResourceRoot + L"\\HLSL\\" + g.file;
    if (!ResPac.Get(name, &data, &size)) continue;
    // A failing group ends the whole set, and later groups are not run.
    if (!g.run(device, p, reinterpret_cast<const char*>(data), size)) return false;
  }
  return true;
}
