// The process-wide game object: window, device, scenes and frame function.
#pragma once

#include "win_types.h"

class CGame {
 public:
  HWND hwnd = nullptr;
};

CGame& GetGame();
