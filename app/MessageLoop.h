// The main loop: drain the window messages, run one frame, sleep 1 ms.
#pragma once

class CGame;

// Runs until the quit message; its wParam is the result.
int MessageLoop(CGame& game);
int RunMainLoop();
