// The scene loader as the game scene calls it: the game's own Txt.pac, the
// progress in the main window's title.
#pragma once

#include <concepts>
#include <vector>

#include "Game.h"
#include "SceneLoader.h"

inline bool LoadScenes(std::vector<ScriptBlock>& blocks, std::vector<ImageSet>& imageSets) {
  return LoadScenes(blocks, imageSets, GetTxtPac(), GetGame().hwnd);
}

// For the game scene, which holds the two lists as `blocks` and `imageSets`.
template <class Title>
  requires requires(Title& t) {
    { t.blocks } -> std::convertible_to<std::vector<ScriptBlock>&>;
    { t.imageSets } -> std::convertible_to<std::vector<ImageSet>&>;
  }
bool LoadScenes(Title& title) {
  return LoadScenes(title.blocks, title.imageSets);
}
