// Run-time compilation of the effects in Res.pac, the last step of device
// creation. Every compiled object goes into the device's tables under its
// effect name; quads pick them by name.
#pragma once

#include <string>

#include "D3D9.h"

class CDevice;

// The whole effect set; false at the first failure (which is logged).
// Devices below vertex shaders 1.1 or pixel shaders 2.0 get nothing and
// succeed.
bool CompileShaders(CDevice& device);

// `elements` ends with D3DDECL_END. False when creation fails or the name
// is already taken.
bool CreateVertexDecl(const D3DVERTEXELEMENT9* elements, CDevice& device, const std::wstring& name);
// Entry point "VS".
bool CompileVertexShader(const char* profile, CDevice& device, const std::wstring& name, const char* source,
                         UINT size);
bool CompilePixelShader(const char* entryPoint, const char* profile, CDevice& device, const std::wstring& name,
                        const char* source, UINT size);

// The quad's pixel shaders by screen filter, 0 (none) to 12.
extern const wchar_t* const kQuadPixelShaderNames[13];

// The vertex layouts the effects read (stream 0).
extern const D3DVERTEXELEMENT9 kQuadVertexElements[6];
extern const D3DVERTEXELEMENT9 kMeshVertexElements[7];

// Flags every effect is compiled with: optimisation level 3, partial
// precision, column-major matrices, no validation.
constexpr DWORD kEffectCompileFlags = 0x8032;
