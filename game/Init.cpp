#include <exception>

#include "Config.h"
#include "ErrorLog.h"
#include "InterfaceTextures.h"
#include "NumberRead.h"
#include "SceneLoaderGame.h"
#include "Speaker.h"
#include "StartTitleScene.h"
#include "Title.h"
#include "Input.h"
#include "Text.h"
#include "Window.h"

namespace {
// Where the quad draws its picture, measured with its corner 0 at (0, 0).
void MeasureAtOrigin(CQuad& quad, float& width, float& height) {
  quad.position[0] = 0.0f;
  quad.position[1] = 0.0f;
  quad.Update();
  float c[8];
  quad.GetScreenCorners(c);
  width = c[2] - c[0];
  height = c[5] - c[1];
}
}  // namespace

bool CTitle::Init() {
  try {
    if (!LoadScenes(*this)) return false;
    CGame& game = GetGame();
    CDevice* device = &game.device;
    SetWindowTextW(game.hwnd, L"Now Loading ..");

    if (auto n = ReadInt32(GetStartLabel())) currentBlock = *n;
    FindBlockByLabel(currentBlock, GetStartLabel());
    if (!IsBlockIndex(currentBlock)) {
      WriteErrA("StartLabel names no block of the script: " + plat::WideToUtf8(GetStartLabel()));
      return false;
    }
    startBlock_ = currentBlock;
    previousBlock = currentBlock;
    // A pattern that does not compile is logged once and splits nothing.
    CompileSpeakerPattern(GetSpeakerPattern());

    optionsPanel.windowWidth = ClientWidth;
    optionsPanel.windowHeight = ClientHeight;

    static const LONG kCodes[kKeyCount] = {VK_LBUTTON, VK_RBUTTON, VK_RETURN, VK_CONTROL, VK_SPACE, VK_PRIOR, VK_NEXT,
                                           VK_UP,      VK_DOWN,    VK_LEFT,   VK_RIGHT,   VK_TAB,   VK_SHIFT, VK_MENU,
                                           VK_ESCAPE,  VK_MBUTTON, VK_F1,     VK_F2,      VK_F3,    VK_F4,    VK_F5,
                                           VK_F6,      VK_F7,      VK_F8,     VK_BACK};
    keys.assign(kKeyCount, CKey());
    for (int i = 0; i < kKeyCount; ++i) keys[static_cast<std::size_t>(i)].code = kCodes[i];

    game.LoadTexture(kControlAtlasName, L"Default\\dxutcontrols.dds");
    backlogSeparator.assign(2 * static_cast<std::size_t>(CharsPerLine), L'-');

    for (const wchar_t* skin : kInterfaceSkins) game.LoadTexture(skin, skin);

    backlogPages.emplace_back();
    exitAnim.transitionFade.Init(device, kRenderTargetName);

    quit.quitDialog.Init(kQuitDialogSkin, device);
    quit.yesButton.Init(kQuitButtonSkins[kQuitNormal].yes, device);
    quit.noButton.Init(kQuitButtonSkins[kQuitNormal].no, device);
    float dw = 0, dh = 0, yw = 0, yh = 0, nw = 0, nh = 0;
    MeasureAtOrigin(quit.quitDialog, dw, dh);
    const float X = (static_cast<float>(ScreenWidth) - dw) * 0.5f;
    const float Y = (static_cast<float>(ScreenHeight) - dh) * 0.5f;
    quit.quitDialog.position[0] = X;
    quit.quitDialog.position[1] = Y;
    MeasureAtOrigin(quit.yesButton, yw, yh);
    quit.yesButton.position[0] = X + yw * 0.5f - 16.0f;
    quit.yesButton.position[1] = Y + dh - yh - 16.0f;
    quit.yesButtonPos = FloatPoint{quit.yesButton.position[0], quit.yesButton.position[1]};
    MeasureAtOrigin(quit.noButton, nw, nh);
    quit.noButton.position[0] = X + (dw + nw) * 0.5f - 16.0f;
    quit.noButton.position[1] = Y + dh - nh - 16.0f;

    const float W = static_cast<float>(ScreenWidth);
    const float H = static_cast<float>(ScreenHeight);
    backlogView.olderPageButton.Init(kBacklogSkins[kSkinOlderPage].normal, device);
    backlogView.olderPageButton.position[0] = W - 54.0f;
    backlogView.olderPageButton.position[1] = 0.0f;
    SetDiffuse(backlogView.olderPageButton, 0x64FFFFFFu);
    backlogView.newerPageButton.Init(kBacklogSkins[kSkinNewerPage].normal, device);
    backlogView.newerPageButton.position[0] = W - 36.0f;
    backlogView.newerPageButton.position[1] = 0.0f;
    SetDiffuse(backlogView.newerPageButton, 0x64FFFFFFu);

    backlogView.backlogBackground.Init(kBacklogSkins[kSkinBackground].normal, device);
    SetDiffuse(backlogView.backlogBackground, 0xAA000000u);
    modeIndicator.Init(kModeIndicatorSkin, device);

    backlogView.backlogTrack.Init(kBacklogSkins[kSkinTrack].normal, device);
    backlogView.backlogUp.Init(kBacklogSkins[kSkinUp].normal, device);
    backlogView.backlogDown.Init(kBacklogSkins[kSkinDown].normal, device);
    backlogView.backlogThumb.Init(kBacklogSkins[kSkinThumb].normal, device);
    backlogView.backlogTrack.position[0] = W - 16.0f;
    backlogView.backlogTrack.position[1] = 16.0f;
    backlogView.backlogUp.position[0] = W - 16.0f;
    backlogView.backlogUp.position[1] = 0.0f;
    backlogView.backlogDown.position[0] = W - 16.0f;
    backlogView.backlogDown.position[1] = H - 16.0f;

    nameBox.Create(L"", device);
    if (nameBox.quad) SetDiffuse(*nameBox.quad, TextColor);

    BuildOptionsPanel();
    ReadSettingsFiles();

    BuildBlock();
    RefreshLayout();
    SetWindowTextW(game.hwnd, GetGameId().c_str());
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
  return true;
}

bool StartTitleScene() {
  std::shared_ptr<CTitle> title;
  try {
    title = std::make_shared<CTitle>();
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
  if (!title->Init()) return false;
  RegisterScene(GetGame().scenes, L"TITLE", title);
  return true;
}
