/*
 * Applies the default state table to the game's device and keeps the screen-size render target
 * alive across device resets; the no-argument forms act on the GetGame() device. A texture already
 * held under kRenderTargetName is reused, so calling this again after a reset remakes only what
 * the reset dropped.
 */
#include "DefaultRenderState.h"

#include "Config.h"
#include "DefaultStateTable.h"
#include "Device.h"
#include "Game.h"
#include "Graphics.h"

void SetDefaultRenderStates() { SetDefaultRenderStates(GetGame().device); }

void SetDefaultRenderStates(CDevice& wrapper) {
  SetDefaultStateTable(wrapper.device);
}

bool CreateDefaultRenderTarget() { return CreateDefaultRenderTarget(GetGame().device); }

bool CreateDefaultRenderTarget(CDevice& wrapper) {
  // A plain device forgets its states on every reset; a 9Ex device keeps them.
  if (!UseD3D9Ex) SetDefaultRenderStates(wrapper);
  const std::wstring name = kRenderTargetName;
  if (wrapper.GetTexture(name)) return true;
  UINT width = static_cast<UINT>(ScreenWidth), height = static_cast<UINT>(ScreenHeight);
  // A depth-stencil surface is made only when the present parameters ask for an automatic one, in
  // the format read back from the target's level 0.
  if (wrapper.CreateTexture(name, width, height, D3DUSAGE_RENDERTARGET) && wrapper.presentParams.EnableAutoDepthStencil) {
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(wrapper.GetTexture(name)->GetLevelDesc(0, &desc))) {
      wrapper.CreateDepthStencil(L"DefaultRenderTargetDepthStencilSurface", width, height, desc.Format);
    }
  }
  return true;
}
