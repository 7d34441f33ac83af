#include "Title.h"
void CTitle::StartBlockSounds() {}
void CTitle::StopExitSounds(std::int32_t) {}
