#include "XAudio2.h"

// Until the engine exists every command answers "audio is down".
bool StartAudio() { return true; }
bool PauseAllSounds() { return false; }
bool ResumeAllSounds() { return false; }
