// Shader objects and the pairing of a vertex and a pixel shader into one GL
// program on the programmable draw path.
#include <string>

#include "D3D9Impl.h"

namespace plat::d3d9 {

namespace {

// Shaders going away after their device did have nothing to tell it.
void ForgetOnDevice(const ContextPtr& ctx, const plat::hlsl::ShaderBlob* blob) {
  if (ctx && ctx->alive && ctx->device && ctx->MakeCurrent()) ctx->device->ForgetShader(blob);
}

template <class Object>
HRESULT CreateShader(const ContextPtr& ctx, const DWORD* code, bool pixel, Object** out) {
  if (!code || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  std::size_t size = plat::hlsl::ShaderBlobSize(code);
  if (size == 0) return D3DERR_INVALIDCALL;
  auto* shader = new Object(ctx);
  if (!plat::hlsl::ParseShaderBlob(code, size, &shader->blob) ||
      (pixel ? !shader->blob.IsPixelShader() : !shader->blob.IsVertexShader())) {
    shader->Release();
    return D3DERR_INVALIDCALL;
  }
  *out = shader;
  return D3D_OK;
}

}  // namespace

VertexShader::~VertexShader() { ForgetOnDevice(ctx, &blob); }
PixelShader::~PixelShader() { ForgetOnDevice(ctx, &blob); }

HRESULT Device::CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) {
  VertexShader* s = nullptr;
  HRESULT hr = CreateShader(ctx_, pFunction, false, &s);
  if (ppShader) *ppShader = s;
  return hr;
}

HRESULT Device::CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) {
  PixelShader* s = nullptr;
  HRESULT hr = CreateShader(ctx_, pFunction, true, &s);
  if (ppShader) *ppShader = s;
  return hr;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* pShader) {
  CountCall(Call::SetVertexShader);
  SetRef(bound_.vertexShader, static_cast<VertexShader*>(pShader));
  states_.shadersDirty = true;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** ppShader) {
  if (!ppShader) return D3DERR_INVALIDCALL;
  if (bound_.vertexShader) bound_.vertexShader->AddRef();
  *ppShader = bound_.vertexShader;
  return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* pShader) {
  CountCall(Call::SetPixelShader);
  SetRef(bound_.pixelShader, static_cast<PixelShader*>(pShader));
  states_.shadersDirty = true;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** ppShader) {
  if (!ppShader) return D3DERR_INVALIDCALL;
  if (bound_.pixelShader) bound_.pixelShader->AddRef();
  *ppShader = bound_.pixelShader;
  return D3D_OK;
}

void Device::ForgetShader(const plat::hlsl::ShaderBlob* blob) {
  NoteRelease();
  if (!programs_) return;
  // Recorded draws may use the programs about to be deleted, and a later
  // program may be given a deleted one's name.
  BeforeOutsideGl();
  programs_->Forget(blob);
  // The program in use may have been one of them.
  states_.shadersDirty = true;
}

void Device::ReleaseShaders() {
  SetRef(bound_.vertexShader, nullptr);
  SetRef(bound_.pixelShader, nullptr);
  programs_.reset();
  states_.shadersDirty = false;
  states_.shaderLinkFailed = false;
}

bool Device::ResolveShaders() {
  if (!states_.shadersDirty) return !states_.shaderLinkFailed;
  states_.shadersDirty = false;
  states_.shaderLinkFailed = false;
  if (!bound_.vertexShader) {
    // Without a vertex shader a pixel shader alone has nothing to link
    // with: drawing goes back to the fixed-function stages.
    SetProgram(nullptr);
    return true;
  }
  if (!programs_) programs_ = std::make_unique<plat::hlsl::ProgramCache>();
  plat::hlsl::GlProgram* p =
      programs_->Get(&bound_.vertexShader->blob, bound_.pixelShader ? &bound_.pixelShader->blob : nullptr, nullptr);
  if (!p) {
    SetProgram(nullptr);
    states_.shaderLinkFailed = true;
    return false;
  }
  ProgramBinding b;
  b.program = p->Id();
  for (const auto& in : p->Inputs()) b.inputs.push_back({in.usage, in.usageIndex, in.location});
  b.vertexConstants = p->VertexConstantsLocation();
  b.vertexConstantCount = p->VertexConstantCount();
  b.pixelConstants = p->PixelConstantsLocation();
  b.pixelConstantCount = p->PixelConstantCount();
  for (std::uint32_t i = 0; i < 16; ++i) b.samplers[i] = p->PixelSamplerLocation(i);
  b.clipFix = p->ClipFixLocation();
  return SUCCEEDED(SetProgram(&b));
}

}  // namespace plat::d3d9
