#pragma once

#include "D3D9.h"

// The process-wide Direct3D object (a 9Ex object when UseD3D9Ex), null until
// graphics start-up succeeds; released at exit after the game object.
extern IDirect3D9* D3DObject;
extern bool UseD3D9Ex;
