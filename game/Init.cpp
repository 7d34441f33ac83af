/*
 * Sets up the game scene once before its first frame and registers it for play. Init loads the
 * scenes, picks the start block, binds the input keys, loads the interface textures, creates the
 * fixed interface objects, then builds and lays out the first block. Any exception inside Init is
 * logged and turns into a false result. StartTitleScene registers the scene under "TITLE" only
 * when creation and Init both succeed.
 */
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

bool CTitle::Init() {
  try {
    if (!LoadScenes(*this)) return false;
    CGame& game = GetGame();
    CDevice* device = &game.device;
    SetWindowTextW(game.hwnd, L"Now Loading ..");

    // A start label that reads as a number is first taken as a block index. The label lookup runs
    // either way, and the result must be a valid block index or Init fails.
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

    // Entry i becomes the code of keys[i], so this order must match the key indices used
    // elsewhere, such as kKeyRight and kKeyPageUp.
    static const LONG kCodes[kKeyCount] = {VK_LBUTTON, VK_RBUTTON, VK_RETURN, VK_CONTROL, VK_SPACE, VK_PRIOR, VK_NEXT,
                                           VK_UP,      VK_DOWN,    VK_LEFT,   VK_RIGHT,   VK_TAB,   VK_SHIFT, VK_MENU,
                                           VK_ESCAPE,  VK_MBUTTON, VK_F1,     VK_F2,      VK_F3,    VK_F4,    VK_F5,
                                           VK_F6,      VK_F7,      VK_F8,     VK_BACK};
    // Every key is reset before its code is set, so no pressed or repeat state survives a second
    // Init.
    keys.assign(kKeyCount, CKey());
    for (int i = 0; i < kKeyCount; ++i) keys[static_cast<std::size_t>(i)].code = kCodes[i];

    game.LoadTexture(kControlAtlasName, L"Default\\dxutcontrols.dds");
    // The separator holds twice CharsPerLine dashes, for example 40 dashes when CharsPerLine is
    // 20.
    backlogSeparator.assign(2 * static_cast<std::size_t>(CharsPerLine), L'-');

    for (const wchar_t* skin : kInterfaceSkins) game.LoadTexture(skin, skin);

    backlog.pages.emplace_back();
    exitAnim.transitionFade.Init(device, kRenderTargetName);

    quit.Init(device);

    backlog.view.Init(device);
    modeIndicator.Init(kModeIndicatorSkin, device);

    nameBox.Create(L"", device);
    if (nameBox.quad) SetDiffuse(*nameBox.quad, TextColor);

    BuildOptionsPanel();
    ReadSettingsFiles();

    // The first block is built and laid out before its first draw. The window title changes only
    // after success, so a failure keeps the loading text.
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
  // On failure the scene is never registered and is released with this pointer.
  if (!title->Init()) return false;
  RegisterScene(GetGame().scenes, L"TITLE", title);
  return true;
}
