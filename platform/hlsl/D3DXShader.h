// Run-time shader compilation in the shape of D3DX 9's D3DXCompileShader,
// over glslang (HLSL to SPIR-V) and SPIRV-Cross (SPIR-V to GLSL 330 core).
//
// The "code" a successful compile hands back is not Direct3D bytecode but our
// own shader blob (shader_blob.h): a version token, a table of the stage's
// inputs, outputs, samplers and constant registers, and the translated GLSL.
// The device's CreateVertexShader/CreatePixelShader take that blob, and the
// program builder (gl_program.h) links a vertex/pixel pair into a GL program.
#pragma once

#include "WinTypes.h"

// The buffer object D3DX returns code and messages in. Reference counted:
// created with a count of 1; the last Release frees it.
struct ID3DXBuffer {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;

 protected:
  virtual ~ID3DXBuffer() = default;
};
using LPD3DXBUFFER = ID3DXBuffer*;

// A preprocessor definition; a list ends with a record of two nulls.
struct D3DXMACRO {
  LPCSTR Name;
  LPCSTR Definition;
};

// Include handlers and constant tables are not supported: `#include` always
// fails, and a requested constant table comes back null.
struct ID3DXInclude;
using LPD3DXINCLUDE = ID3DXInclude*;
struct ID3DXConstantTable;
using LPD3DXCONSTANTTABLE = ID3DXConstantTable*;

constexpr DWORD D3DXSHADER_DEBUG = 0x0001;
constexpr DWORD D3DXSHADER_SKIPVALIDATION = 0x0002;
constexpr DWORD D3DXSHADER_SKIPOPTIMIZATION = 0x0004;
constexpr DWORD D3DXSHADER_PACKMATRIX_ROWMAJOR = 0x0008;
constexpr DWORD D3DXSHADER_PACKMATRIX_COLUMNMAJOR = 0x0010;
constexpr DWORD D3DXSHADER_PARTIALPRECISION = 0x0020;
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL0 = 0x4000;
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL1 = 0x0000;
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL2 = 0xC000;
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL3 = 0x8000;

// Allocates a zero-filled buffer of NumBytes (4-byte aligned storage).
HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);

// Compiles one entry point of an HLSL source for a Direct3D 9 profile
// ("vs_1_1", "vs_2_0", "vs_3_0", "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0").
// Success: S_OK and *ppShader holds a shader blob. Failure: E_FAIL and, when
// ppErrorMsgs is given, a NUL-terminated narrow string with the compiler's
// messages; D3DERR_INVALIDCALL for missing arguments. Matrices are packed
// column-major whatever the flags say; the other flags are accepted and
// have no effect.
HRESULT D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                          LPD3DXINCLUDE pInclude, LPCSTR pFunctionName, LPCSTR pProfile,
                          DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                          LPD3DXCONSTANTTABLE* ppConstantTable);

// The version token at the head of a compiled shader (0xFFFE0300 for
// vs_3_0, 0xFFFF0200 for ps_2_0); 0 for null.
DWORD D3DXGetShaderVersion(const DWORD* pFunction);
