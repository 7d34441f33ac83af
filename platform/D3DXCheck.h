// The D3DX presence check: here, whether the OpenGL library can be loaded.
#pragma once

#include "WinTypes.h"

BOOL D3DXCheckVersion(UINT d3dSdkVersion, UINT d3dxSdkVersion);

namespace plat {
// Test seam: pretend the graphics library is missing.
void SetGraphicsLibraryMissing(bool missing);
}  // namespace plat
