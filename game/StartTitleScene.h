// Creates the game scene, initialises it and registers it as "TITLE".
#pragma once

bool StartTitleScene();
