#include "Config.h"
#include "Game.h"
#include "StartTitleScene.h"

// Stand-in until the game scene exists: the window shows the game id, as
// the scene's initialisation leaves it, and no scene is registered, so the
// frames draw only the clear colour.
bool StartTitleScene() {
  SetWindowTextW(GetGame().hwnd, GetGameId().c_str());
  return true;
}
