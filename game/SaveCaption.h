// The caption a save file stores, read for the save and load buttons of a
// block. Internal to the game scene; the fuzzing targets call it as the
// block build does.
#pragma once

#include <string>

// The caption stored in the save file of the slot written `slotText`.
// False when the file does not open, is shorter than its fields and counts
// say, is larger than limits::kMaxSaveFileBytes (logged), or stores an empty
// caption. The slot text is part of the file name, so it must not lead out
// of the per-user folder.
bool ReadSaveCaption(const std::wstring& slotText, std::wstring& caption);
