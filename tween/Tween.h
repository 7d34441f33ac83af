// A four-component value that moves linearly from one value to another over
// a number of milliseconds of the multimedia timer.
#pragma once

#include <cstdint>

#include "WinTypes.h"

struct Tween {
  DWORD duration = 0;   // ms; 0 answers `to` at once
  DWORD start = 0;      // timeGetTime at the first evaluation; 0 = not begun
  bool running = false;
  float from[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float to[4] = {0.0f, 0.0f, 0.0f, 0.0f};

  Tween() = default;

  // A tween whose clock begins at its first evaluation.
  void Start(DWORD milliseconds, const float fromValue[4], const float toValue[4]);
  // The same in x alone, the other components 0.
  void StartScalar(DWORD milliseconds, float fromValue, float toValue);

  // Writes the current value into out[0..3]; true once the end is reached
  // (and on every later call, or when the tween was never started).
  bool Evaluate(float out[4]);
};

// Truncation toward zero of a tween value to an integer (cursor positions,
// alpha bytes). Out-of-range values clamp to the int32 limits and NaN gives
// 0, where a plain conversion would be undefined.
std::int32_t TruncateToInt(float value);
