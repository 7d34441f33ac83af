// Loading the Direct3D library by name. Our Direct3D layer is linked into
// the program, so "d3d9.dll" names it; it loads when OpenGL can be loaded.
#pragma once

#include "WinTypes.h"

using HMODULE = HINSTANCE;
using FARPROC = void (*)();

HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// "Direct3DCreate9" and "Direct3DCreate9Ex" (unless a test hid it).
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
