/*
 * Resets a ScriptBlock to its freshly made state and owns the single process-wide list of group
 * moves, which outlives every block.
 */
#include "ScriptRecords.h"

void ScriptBlock::Reset() {
  messages.clear();
  images.clear();
  posImages.clear();
  sounds.clear();
  effects.clear();
  moves.clear();
  colourChanges.clear();
  imageQuads.clear();
  posImageQuads.clear();
  flowFonts.clear();
  fades.clear();
  peepholes.clear();
  cutIns.clear();
  next.clear();
  // The flags return to their member defaults, so transition is true again, not false.
  transition = true;
  rightClickBack = false;
  stopSkip = false;
  backTarget.clear();
  altNext.clear();
  label.clear();
  groupNames.clear();
}

std::vector<GlobalMoveCmd>& GetGlobalMoveCmds() {
  // Lives until exit; the game scene's tweens keep pointing into it.
  static std::vector<GlobalMoveCmd> list;
  return list;
}
