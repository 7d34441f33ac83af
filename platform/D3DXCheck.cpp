#include "D3DXCheck.h"

#include <atomic>
#include <dlfcn.h>

#include "StartupCheck.h"

namespace {
std::atomic<bool> g_forceMissing{false};
}

BOOL D3DXCheckVersion(UINT /*d3dSdkVersion*/, UINT d3dxSdkVersion) {
  if (g_forceMissing.load() || d3dxSdkVersion != 43) return FALSE;
  // The device layer draws with OpenGL; without the library nothing can run.
  void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!gl) gl = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!gl) {
    plat::NoteStartupFailure("the OpenGL library (libGL.so.1) cannot be loaded");
    return FALSE;
  }
  dlclose(gl);
  return TRUE;
}

namespace plat {
void SetGraphicsLibraryMissing(bool missing) { g_forceMissing.store(missing); }
}  // namespace plat
