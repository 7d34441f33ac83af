// The sound engine's commands. Each runs on the audio thread and blocks
// until its result is back.
#pragma once

#include <string>

#include "win_types.h"

bool StartAudio();
bool PauseAllSounds();
bool ResumeAllSounds();
