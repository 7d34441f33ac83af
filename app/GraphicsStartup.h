#pragma once

#include <string>

// Graphics start-up: names the per-user folder, loads Res.pac, creates the
// Direct3D object (D3DObject, UseD3D9Ex) and starts the audio thread.
bool InitGraphics(const std::wstring& folderName);
