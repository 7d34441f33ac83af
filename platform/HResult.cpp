/*
 * Gives the symbolic name and the description of an HRESULT, in narrow or wide text. A fixed table
 * is searched for the code. A code it lacks gets its hexadecimal form as a name, built once per
 * code and cached, and the description "n/a". Wide text is copied character by character from the
 * narrow text and cached, and each cache is guarded by its own mutex. Every returned pointer
 * refers to a literal or to a node of a cache that is never erased, so it stays valid for the rest
 * of the process.
 */
#include "HResult.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// One known code, its symbolic name and its description, all three fixed literals.
struct Entry {
  HRESULT hr;
  const char* name;
  const char* description;
};

// The failure codes are written as unsigned literals passed through MakeHr, while the success
// codes are written as plain integers. Lookup returns the first row whose code matches.
constexpr Entry kEntries[] = {
    {0x00000000, "S_OK", "The operation completed successfully."},
    {0x00000001, "S_FALSE", "The operation completed with a false result."},
    {MakeHr(0x80004001u), "E_NOTIMPL", "The function is not implemented."},
    {MakeHr(0x80004003u), "E_POINTER", "An invalid pointer was used."},
    {MakeHr(0x80004005u), "E_FAIL", "An undetermined error occurred."},
    {MakeHr(0x8007000Eu), "E_OUTOFMEMORY", "Ran out of memory."},
    {MakeHr(0x80070057u), "E_INVALIDARG", "An invalid parameter was passed to the returning function."},
    {MakeHr(0x88760868u), "D3DERR_DEVICELOST", "The device has been lost but cannot be reset at this time."},
    {MakeHr(0x88760869u), "D3DERR_DEVICENOTRESET", "The device has been lost but can be reset at this time."},
    {MakeHr(0x8876086Au), "D3DERR_NOTAVAILABLE", "This device does not support the queried technique."},
    {MakeHr(0x8876086Cu), "D3DERR_INVALIDCALL", "The method call is invalid."},
    {MakeHr(0x8876086Du), "D3DERR_DRIVERINVALIDCALL", "Not used."},
    {MakeHr(0x8876086Eu), "D3DERR_WASSTILLDRAWING", "The previous blit operation that is transferring information is incomplete."},
    {MakeHr(0x88760870u), "D3DERR_DEVICEREMOVED", "The hardware adapter has been removed."},
    {MakeHr(0x88760874u), "D3DERR_DEVICEHUNG", "The device that returned this code caused the hardware adapter to be reset."},
    {MakeHr(0x8876017Cu), "D3DERR_OUTOFVIDEOMEMORY", "Direct3D does not have enough display memory to perform the operation."},
    {MakeHr(0x88760827u), "D3DERR_DRIVERINTERNALERROR", "Internal driver error."},
    {MakeHr(0x88760818u), "D3DERR_WRONGTEXTUREFORMAT", "The pixel format of the texture surface is not valid."},
    {MakeHr(0x8876081Du), "D3DERR_UNSUPPORTEDTEXTUREFILTER", "The device does not support the specified texture filter."},
    {MakeHr(0x88760866u), "D3DERR_NOTFOUND", "The requested item was not found."},
    {MakeHr(0x88760867u), "D3DERR_MOREDATA", "There is more data available than the specified buffer size can hold."},
    {0x08760877, "S_PRESENT_MODE_CHANGED", "The desktop display mode has been changed."},
    {0x08760878, "S_PRESENT_OCCLUDED", "The presentation area is occluded."},
    {0x0876086F, "D3DOK_NOAUTOGEN", "The format does not support automatic mipmap generation."},
    {MakeHr(0x88760B54u), "D3DXERR_CANNOTMODIFYINDEXBUFFER", "The index buffer cannot be modified."},
    {MakeHr(0x88760B55u), "D3DXERR_INVALIDMESH", "The mesh is invalid."},
    {MakeHr(0x88760B56u), "D3DXERR_CANNOTATTRSORT", "Attribute sort is not supported as an optimization technique."},
    {MakeHr(0x88760B57u), "D3DXERR_SKINNINGNOTSUPPORTED", "Skinning is not supported."},
    {MakeHr(0x88760B58u), "D3DXERR_TOOMANYINFLUENCES", "Too many influences specified."},
    {MakeHr(0x88760B59u), "D3DXERR_INVALIDDATA", "The data is invalid."},
    {MakeHr(0x88760B5Au), "D3DXERR_LOADEDMESHASNODATA", "The mesh has no data."},
    {MakeHr(0x88760B5Bu), "D3DXERR_DUPLICATENAMEDFRAGMENT", "A fragment with that name already exists."},
    {MakeHr(0x88760B5Cu), "D3DXERR_CANNOTREMOVELASTITEM", "The last item cannot be deleted."},
    {MakeHr(0x88960001u), "XAUDIO2_E_INVALID_CALL", "Invalid XAudio2 API call or arguments."},
    {MakeHr(0x88960002u), "XAUDIO2_E_XMA_DECODER_ERROR", "The XMA hardware suffered an unrecoverable error."},
    {MakeHr(0x88960003u), "XAUDIO2_E_XAPO_CREATION_FAILED", "An XAudio2 effect failed to instantiate."},
    {MakeHr(0x88960004u), "XAUDIO2_E_DEVICE_INVALIDATED", "An audio device became unusable (unplugged, etc)."},
    {MakeHr(0x80070490u), "E_NOTFOUND", "Element not found."},
    {MakeHr(0x80004002u), "E_NOINTERFACE", "No such interface supported."},
    {MakeHr(0x800401F0u), "CO_E_NOTINITIALIZED", "CoInitialize has not been called."},
};

// A linear scan over the table; null for a code the table lacks.
const Entry* Find(HRESULT hr) {
  for (const Entry& e : kEntries) {
    if (e.hr == hr) return &e;
  }
  return nullptr;
}

// Texts for values the table does not know, kept for the life of the process
// so the returned pointers stay valid.
struct Fallback {
  std::string name;
  std::wstring wname;
};

// try_emplace inserts an empty Fallback only on a code's first request, so the text is formatted
// once per code. For example, 0x5 becomes "0x00000005", since %08X pads to eight digits. The
// result is 11 characters with its terminator, which fits the 16-byte buffer. Copying each char
// widens the text exactly, because the text is only ASCII. unordered_map nodes do not move on
// rehash, so a returned reference survives later inserts.
const Fallback& FallbackFor(HRESULT hr) {
  static std::mutex mutex;
  static std::unordered_map<HRESULT, Fallback> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, inserted] = cache.try_emplace(hr);
  if (inserted) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    it->second.name = buf;
    it->second.wname.assign(it->second.name.begin(), it->second.name.end());
  }
  return it->second;
}

// Keyed by the pointer, not by the text. The callers pass only literals, whose addresses stay
// fixed, so each literal is widened once and its wide copy stays put.
const wchar_t* Widen(const char* s) {
  static std::mutex mutex;
  static std::unordered_map<const char*, std::wstring> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, inserted] = cache.try_emplace(s);
  if (inserted) it->second.assign(s, s + std::char_traits<char>::length(s));
  return it->second.c_str();
}

constexpr const char* kUnknownDescription = "n/a";

}  // namespace

const char* DXGetErrorStringA(HRESULT hr) {
  if (const Entry* e = Find(hr)) return e->name;
  return FallbackFor(hr).name.c_str();
}

// A code the table lacks has no description, only the fixed "n/a".
const char* DXGetErrorDescriptionA(HRESULT hr) {
  if (const Entry* e = Find(hr)) return e->description;
  return kUnknownDescription;
}

const wchar_t* DXGetErrorStringW(HRESULT hr) {
  if (const Entry* e = Find(hr)) return Widen(e->name);
  return FallbackFor(hr).wname.c_str();
}

// Both the table's descriptions and "n/a" are literals, so Widen's pointer key holds for every
// result.
const wchar_t* DXGetErrorDescriptionW(HRESULT hr) { return Widen(DXGetErrorDescriptionA(hr)); }
