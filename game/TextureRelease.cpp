// Starting again from a clean texture cache: every texture the blocks'
// records name or their texts rendered goes, and with them the backlog's
// lines. Save captions and the interface textures stay.
#include "InterfaceTextures.h"
#include "TextureEviction.h"
#include "Title.h"

bool EvictTexture(CGame& game, const std::wstring& name) {
  if (name.empty() || IsInterfaceTexture(name)) return false;
  if (!game.device.UnloadTexture(name)) return false;
  game.textTextures.erase(name);
  return true;
}

void CTitle::ReleaseBlockTextures() {
  loggedBlocks.clear();
  ResetBacklog();
  CGame& game = GetGame();
  for (const ScriptBlock& b : blocks) {
    ForEachRecordTexture(b, [&game](const std::wstring& name) { EvictTexture(game, name); });
    ForEachTextTexture(b, [&game](const std::wstring& key) { EvictTexture(game, key); });
  }
}
