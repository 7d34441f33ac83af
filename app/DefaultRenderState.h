// The device's default render, sampler and texture-stage states, and the
// screen-size render target the transitions draw into.
#pragma once

class CDevice;

// The render target's texture name; the scene draws its snapshots into it.
inline constexpr const wchar_t* kRenderTargetName = L"DefaultRenderTargetTex";

void SetDefaultRenderStates();
void SetDefaultRenderStates(CDevice& device);
// Always true; installed as the device-reset callback.
bool CreateDefaultRenderTarget();
bool CreateDefaultRenderTarget(CDevice& device);
