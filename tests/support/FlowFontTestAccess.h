// A way into the message text's glyph state for tests that need a state
// none of its operations makes: a glyph hidden again, a glyph a cut-short
// Create did not make, a tween of its own.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "FlowFont.h"

struct CFlowFontTestAccess {
  struct State {
    std::vector<CFont*>& glyphs;
    std::vector<std::uint32_t>& revealStart;
    std::vector<std::int32_t>& shown;
    std::vector<Tween>& colour;
    std::vector<std::int32_t>& fadeDone;
    std::uint32_t& revealDelay;
  };

  // Runs `edit` on the state; the text is then invalidated, even when the
  // edit throws, so the next frame walks every glyph and draws them anew
  // instead of repeating what it drew before the edit.
  template <class Edit>
  static void EditState(CFlowFont& font, Edit&& edit) {
    struct Changed {
      CFlowFont& font;
      ~Changed() { font.Invalidate(); }
    } changed{font};
    State state{font.glyphs_, font.revealStart_, font.shown_, font.colour_, font.fadeDone_, font.revealDelay_};
    std::forward<Edit>(edit)(state);
  }
};
