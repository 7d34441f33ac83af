// The render, sampler and texture-stage states the player draws with, on a
// bare device (the tests of the layer below the device wrapper set them too).
#pragma once

#include "D3D9.h"

void SetDefaultStateTable(IDirect3DDevice9* d);
