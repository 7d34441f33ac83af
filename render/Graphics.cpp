#include "Graphics.h"

IDirect3D9* D3DObject = nullptr;
bool UseD3D9Ex = false;

namespace {

// Releases the Direct3D object at exit. Made during static initialisation,
// so it runs after the game object and the archives are gone.
struct D3DObjectRelease {
  ~D3DObjectRelease() {
    if (D3DObject) D3DObject->Release();
    D3DObject = nullptr;
  }
} g_d3dObjectRelease;

}  // namespace
