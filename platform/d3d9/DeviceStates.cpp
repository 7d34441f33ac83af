// Render, texture-stage and sampler states, and the shader constants.
#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "D3D9Impl.h"

namespace plat::d3d9 {

namespace {

// `count` four-float registers from register `start`, into a register file
// (`kSet`) or out of it; registers past the file's end are refused.
template <bool kSet, std::size_t kFloats>
HRESULT CopyConstants(std::array<float, kFloats>& file, UINT start, std::conditional_t<kSet, const float*, float*> data,
                      UINT count) {
  // The bound is summed in 64 bits so start plus count cannot wrap; kFloats / 4 is the number of
  // four-float registers. For example, a file of 1024 floats holds 256 registers, so start 250
  // with count 8 reaches 258 and is refused. Null data is refused even when count is 0.
  if (!data || start + std::uint64_t(count) > kFloats / 4) return D3DERR_INVALIDCALL;
  if constexpr (kSet) {
    // Register r occupies floats 4r through 4r+3 of the file.
    std::copy_n(data, std::size_t(count) * 4, file.data() + std::size_t(start) * 4);
  } else {
    std::copy_n(file.data() + std::size_t(start) * 4, std::size_t(count) * 4, data);
  }
  return D3D_OK;
}

}  // namespace

// State indexes a flat array of kD3DRenderStateCount values. Values are stored unchecked and read
// back exactly as given; no GL call happens here.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  if (State >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
  states_.renderStates[State] = Value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
  if (State >= kD3DRenderStateCount || !pValue) return D3DERR_INVALIDCALL;
  *pValue = states_.renderStates[State];
  return D3D_OK;
}

// The stage is bounded by the sampler count, not by the texture-stage count that the stage-state
// calls use.
HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** pp) {
  if (Stage >= kD3DSamplerCount || !pp) return D3DERR_INVALIDCALL;
  *pp = bound_.textures[Stage];
  if (*pp) (*pp)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
  CountCall(Call::SetTexture);
  if (Stage >= kD3DSamplerCount) return D3DERR_INVALIDCALL;
  // Setting the texture already bound skips SetRef, so its reference count is left alone.
  if (bound_.textures[Stage] != pTexture) SetRef(bound_.textures[Stage], pTexture);
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) {
  if (Stage >= kD3DTextureStageCount || Type >= kD3DTextureStageStateCount || !pValue) return D3DERR_INVALIDCALL;
  *pValue = states_.stageStates[Stage][Type];
  return D3D_OK;
}

// Stored as [stage][type] with only the bounds checked; nothing is applied to GL here.
HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
  if (Stage >= kD3DTextureStageCount || Type >= kD3DTextureStageStateCount) return D3DERR_INVALIDCALL;
  states_.stageStates[Stage][Type] = Value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
  if (Sampler >= kD3DSamplerCount || Type >= kD3DSamplerStateCount || !pValue) return D3DERR_INVALIDCALL;
  *pValue = states_.samplerStates[Sampler][Type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
  if (Sampler >= kD3DSamplerCount || Type >= kD3DSamplerStateCount) return D3DERR_INVALIDCALL;
  states_.samplerStates[Sampler][Type] = Value;
  return D3D_OK;
}

// Set calls are counted for tests, while Get calls are not.
HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  CountCall(Call::SetVertexShaderConstantF);
  return CopyConstants<true>(states_.vsConstants, start, data, count);
}

HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
  return CopyConstants<false>(states_.vsConstants, start, data, count);
}

HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  CountCall(Call::SetPixelShaderConstantF);
  return CopyConstants<true>(states_.psConstants, start, data, count);
}

HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
  return CopyConstants<false>(states_.psConstants, start, data, count);
}

}  // namespace plat::d3d9
