#include "Game.h"

CGame& GetGame() {
  static CGame game;
  return game;
}
