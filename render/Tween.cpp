#include "Tween.h"

#include "timer.h"

void Tween::StartScalar(DWORD milliseconds, float fromValue, float toValue) {
  from[0] = fromValue;
  from[1] = from[2] = from[3] = 0.0f;
  to[0] = toValue;
  to[1] = to[2] = to[3] = 0.0f;
  duration = milliseconds;
  start = 0;
  running = true;
}

bool Tween::Evaluate(float out[4]) {
  if (running && duration != 0) {
    const DWORD now = timeGetTime();
    if (start == 0) start = now;
    // Unsigned subtraction keeps the elapsed time right across the timer's
    // wrap at 2^32.
    const DWORD elapsed = now - start;
    float t = static_cast<float>(elapsed) / static_cast<float>(duration);
    const bool done = t >= 1.0f;
    if (done) t = 1.0f;
    for (int i = 0; i < 4; ++i) out[i] = from[i] + t * (to[i] - from[i]);
    if (done) running = false;
    return done;
  }
  running = false;
  for (int i = 0; i < 4; ++i) out[i] = to[i];
  return true;
}

std::int32_t TruncateToInt(float value) {
  if (!(value == value)) return 0;  // NaN
  // 2^31 is exactly representable; every float below it converts safely.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}
