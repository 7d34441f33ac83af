// Symbolic names and descriptions of the HRESULTs the player meets.
#pragma once

#include "WinTypes.h"

const wchar_t* DXGetErrorStringW(HRESULT hr);
const wchar_t* DXGetErrorDescriptionW(HRESULT hr);
const char* DXGetErrorStringA(HRESULT hr);
const char* DXGetErrorDescriptionA(HRESULT hr);
