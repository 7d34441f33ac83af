// The "<t>" and "<c>" lines of a block belong to the "sid" image whose move
// name they give; the k-th line naming an image drives its k-th tween.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

template <class Cmd>
std::size_t CountNamed(const std::vector<Cmd>& cmds, const std::wstring& name) {
  std::size_t n = 0;
  for (const Cmd& c : cmds) {
    if (c.name == name) ++n;
  }
  return n;
}
