// The decode a sound gets when it is loaded: the xWMA container read with
// CXwmaFile, its packets decoded to 16-bit samples. Internal to the audio
// engine; the fuzzing targets call it as the engine does.
#pragma once

#include <memory>

#include "WinTypes.h"
#include "audio/XwmaDecode.h"

// Null (with one log line when the codec or a limit refuses it) for data
// that is not a playable xWMA file.
std::shared_ptr<const plat::DecodedPcm> DecodeSound(const BYTE* data, UINT32 size);
