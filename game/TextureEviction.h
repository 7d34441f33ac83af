// Evicting a cached texture by name from both of its caches.
#pragma once

#include <string>

class CGame;

// Drops `name` from the device's texture table and, when the table held
// it, from the text-texture map, so nothing re-creates it after a device
// reset. The interface textures loaded at start-up are never evicted.
// True when a texture was evicted.
bool EvictTexture(CGame& game, const std::wstring& name);
