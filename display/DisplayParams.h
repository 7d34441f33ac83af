// The display-settings record: two groups of four pixel-shader constants
// (registers c28 and c27) and the names of the textures bound to sampler
// stages 1 and 2. Every quad carries one; the options panel owns the master.
#pragma once

#include <string>

struct DisplayParams {
  // c28.x/y/z are the red, green and blue multipliers; w is never changed.
  float c28[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float c27[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::wstring texture1;  // key in the device's texture table, or empty
  std::wstring texture2;

  DisplayParams() = default;
  DisplayParams(const DisplayParams& other);
  DisplayParams& operator=(const DisplayParams& other);
  ~DisplayParams();

  // Exact: names by code unit, floats by IEEE equality (a NaN never
  // matches, so a record holding one is not even equal to itself).
  bool operator==(const DisplayParams& other) const;
  bool operator!=(const DisplayParams& other) const { return !(*this == other); }
};
