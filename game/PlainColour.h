// The plain picture every tinted rectangle of the scene is drawn with: the
// backlog's background, the options panel's and the play list's
// backgrounds, and the block overlays' colour.
#pragma once

inline constexpr const wchar_t* kPlainColourSkin = L"Default\\color.dds";
