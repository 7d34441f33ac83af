#include "DefaultRenderState.h"

#include "Config.h"
#include "Device.h"
#include "Game.h"
#include "Graphics.h"

void SetDefaultRenderStates() { SetDefaultRenderStates(GetGame().device); }

void SetDefaultRenderStates(CDevice& wrapper) {
  IDirect3DDevice9* d = wrapper.device;
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
}

bool CreateDefaultRenderTarget() { return CreateDefaultRenderTarget(GetGame().device); }

bool CreateDefaultRenderTarget(CDevice& wrapper) {
  // A plain device forgets its states on every reset; a 9Ex device keeps them.
  if (!UseD3D9Ex) SetDefaultRenderStates(wrapper);
  const std::wstring name = L"DefaultRenderTargetTex";
  if (wrapper.GetTexture(name)) return true;
  UINT width = static_cast<UINT>(ScreenWidth), height = static_cast<UINT>(ScreenHeight);
  if (wrapper.CreateTexture(name, width, height, D3DUSAGE_RENDERTARGET) && wrapper.presentParams.EnableAutoDepthStencil) {
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(wrapper.GetTexture(name)->GetLevelDesc(0, &desc))) {
      wrapper.CreateDepthStencil(L"DefaultRenderTargetDepthStencilSurface", width, height, desc.Format);
    }
  }
  return true;
}
