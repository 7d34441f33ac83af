/*
 * Implements D3DX's buffer object and its shader-compile entry points over the HLSL compiler.
 * Sources and defines go to CompileHlsl, and either the serialized blob or the compiler log comes
 * back in a reference-counted Buffer. Buffers start with one reference and delete themselves on
 * the last Release.
 */
#include "D3DXShader.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "HlslCompiler.h"
#include "ShaderBlob.h"

namespace {

constexpr HRESULT kInvalidCall = MakeHr(0x8876086Cu);  // D3DERR_INVALIDCALL

class Buffer final : public ID3DXBuffer {
 public:
  // Storage rounds up to whole DWORDs and starts zeroed: 5 bytes take 2 words, while GetBufferSize
  // still reports 5.
  explicit Buffer(DWORD bytes) : size_(bytes), words_((bytes + 3) / 4, 0) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  LPVOID GetBufferPointer() override { return words_.data(); }
  DWORD GetBufferSize() override { return size_; }

 private:
  ~Buffer() override = default;
  std::atomic<ULONG> refs_{1};
  DWORD size_;
  std::vector<DWORD> words_;  // word storage keeps the code DWORD-aligned
};

LPD3DXBUFFER MakeBuffer(const void* data, std::size_t size) {
  auto* b = new Buffer(static_cast<DWORD>(size));
  if (size) std::memcpy(b->GetBufferPointer(), data, size);
  return b;
}

}  // namespace

HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer) {
  if (!ppBuffer) return kInvalidCall;
  *ppBuffer = new Buffer(NumBytes);
  return S_OK;
}

HRESULT D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                          LPD3DXINCLUDE /*pInclude*/, LPCSTR pFunctionName, LPCSTR pProfile,
                          DWORD /*Flags*/, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                          LPD3DXCONSTANTTABLE* ppConstantTable) {
  // The outputs are cleared first, so every early return leaves the caller's pointers null.
  if (ppShader) *ppShader = nullptr;
  if (ppErrorMsgs) *ppErrorMsgs = nullptr;
  if (ppConstantTable) *ppConstantTable = nullptr;
  if (!pSrcData || !pFunctionName || !pProfile || !ppShader) return kInvalidCall;

  std::vector<std::pair<std::string, std::string>> defines;
  // The list ends at the first null Name; a null Definition becomes an empty string.
  for (const D3DXMACRO* m = pDefines; m && m->Name; ++m)
    defines.emplace_back(m->Name, m->Definition ? m->Definition : "");

  plat::hlsl::ShaderBlob blob;
  std::string log;
  if (!plat::hlsl::CompileHlsl(pSrcData, SrcDataLen, defines, pFunctionName, pProfile, &blob, &log)) {
    // The extra byte copies the string's terminating NUL into the buffer.
    if (ppErrorMsgs) *ppErrorMsgs = MakeBuffer(log.c_str(), log.size() + 1);
    return E_FAIL;
  }
  const std::vector<DWORD> code = plat::hlsl::SerializeShaderBlob(blob);
  *ppShader = MakeBuffer(code.data(), code.size() * sizeof(DWORD));
  return S_OK;
}

// Reads only the first DWORD; it looks at nothing else in the blob.
DWORD D3DXGetShaderVersion(const DWORD* pFunction) { return pFunction ? pFunction[0] : 0; }
