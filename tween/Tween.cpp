/*
 * Start and StartScalar copy the endpoints and arm the tween, leaving start at 0 so the clock
 * begins on the first Evaluate call. Each Evaluate then interpolates linearly and clears running
 * once the end is reached. TruncateToInt turns the results into integers.
 */
#include "Tween.h"

#include "Timer.h"

void Tween::Start(DWORD milliseconds, const float fromValue[4], const float toValue[4]) {
  for (int i = 0; i < 4; ++i) {
    from[i] = fromValue[i];
    to[i] = toValue[i];
  }
  duration = milliseconds;
  start = 0;
  running = true;
}

void Tween::StartScalar(DWORD milliseconds, float fromValue, float toValue) {
  const float f[4] = {fromValue, 0.0f, 0.0f, 0.0f}, t[4] = {toValue, 0.0f, 0.0f, 0.0f};
  Start(milliseconds, f, t);
}

bool Tween::Evaluate(float out[4]) {
  if (running && duration != 0) {
    const DWORD now = timeGetTime();
    if (start == 0) start = now;
    // Unsigned subtraction keeps the elapsed time right across the timer's
    // wrap at 2^32.
    const DWORD elapsed = now - start;
    float t = static_cast<float>(elapsed) / static_cast<float>(duration);
    // With duration 200 and elapsed 250, t is 1.25; it is clamped to 1 so out equals `to` exactly
    // and the tween stops.
    const bool done = t >= 1.0f;
    if (done) t = 1.0f;
    for (int i = 0; i < 4; ++i) out[i] = from[i] + t * (to[i] - from[i]);
    if (done) running = false;
    return done;
  }
  // This path is taken when the tween is stopped or has zero duration, so an unstarted tween
  // yields its all-zero `to`.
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
