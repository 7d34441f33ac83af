// Small pieces of the game scene's per-frame update that the button
// commands share with it, and decisions kept apart so they can be checked
// without a running engine.
#pragma once

#include <functional>
#include <string>

#include "Title.h"

// The advance of a click, Page Down, the wheel or auto mode: a block whose
// next is -2 stays unless a jump is pending or the play list runs; otherwise
// the exit animation is asked for and the block is left once nothing runs.
void AdvanceStory(CTitle& title, FloatPoint cursor);

// Runs the exit animation's step; true while the caller must wait. Running
// out of memory while starting the animation is logged and answers "not
// busy", so the block is left without it rather than the frame failing.
bool RunExitAnimationStep(const std::function<bool()>& handleAdvance);

// Whether the voice on channel 2 still holds auto mode back. A voice only
// plays while the audio engine is up: without the engine every sound
// command answers false, which must not read as "still playing".
bool VoiceStillPlays(const std::wstring& voice, const std::function<bool(const std::wstring&)>& isSoundStopped,
                     const std::function<bool()>& isAudioUp);

// Full-screen switch of the hotkey and of commands -5 / -6: the window
// follows the device afterwards, whatever the switch achieved.
void ToggleDisplayMode(CTitle& title);

// Row-vector matrix scaling by `zoom` about (px, py).
void ZoomAboutPoint(float zoom, float px, float py, float out[16]);
