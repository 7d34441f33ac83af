#include "DisplayParams.h"

DisplayParams::DisplayParams(const DisplayParams& other) { *this = other; }

DisplayParams& DisplayParams::operator=(const DisplayParams& other) {
  if (this == &other) return *this;
  for (int i = 0; i < 4; ++i) c28[i] = other.c28[i];
  for (int i = 0; i < 4; ++i) c27[i] = other.c27[i];
  texture1 = other.texture1;
  texture2 = other.texture2;
  return *this;
}

DisplayParams::~DisplayParams() = default;

bool DisplayParams::operator==(const DisplayParams& other) const {
  // The names first: the floats are almost always the panel's same values,
  // so a differing texture is the cheaper early exit.
  if (texture1 != other.texture1) return false;
  if (texture2 != other.texture2) return false;
  for (int i = 0; i < 4; ++i)
    if (!(c28[i] == other.c28[i])) return false;
  for (int i = 0; i < 4; ++i)
    if (!(c27[i] == other.c27[i])) return false;
  return true;
}
