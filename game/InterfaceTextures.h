// The interface's own textures, loaded once at start-up and kept for the
// whole run: the skins of the backlog view, the quit dialog and the mode
// indicator, the options panel's control atlas and the screen-size render
// target.
#pragma once

#include <string_view>

inline constexpr const wchar_t* kInterfaceSkins[] = {
    L"Default\\color.dds", L"Default\\s0.dds",   L"Default\\s1.dds",   L"Default\\s2.dds",   L"Default\\s3.dds",
    L"Default\\v1.dds",    L"Default\\v2.dds",   L"Default\\v3.dds",   L"Default\\b1.dds",   L"Default\\b2.dds",
    L"Default\\b3.dds",    L"Default\\top1.dds", L"Default\\top2.dds", L"Default\\top3.dds", L"Default\\btm1.dds",
    L"Default\\btm2.dds",  L"Default\\btm3.dds", L"Default\\auto.dds", L"Default\\r1.dds",   L"Default\\r2.dds",
    L"Default\\r3.dds",    L"Default\\l1.dds",   L"Default\\l2.dds",   L"Default\\l3.dds",   L"Default\\yes1.dds",
    L"Default\\no1.dds",   L"Default\\yes2.dds", L"Default\\no2.dds",  L"Default\\yes3.dds", L"Default\\no3.dds",
    L"Default\\close.dds"};

inline constexpr const wchar_t* kControlAtlasName = L"DefaultGUI";
inline constexpr const wchar_t* kRenderTargetName = L"DefaultRenderTargetTex";

// Whether `name` is one of the textures above.
inline bool IsInterfaceTexture(std::wstring_view name) {
  if (name == kControlAtlasName || name == kRenderTargetName) return true;
  for (const wchar_t* skin : kInterfaceSkins) {
    if (name == skin) return true;
  }
  return false;
}
