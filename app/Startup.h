// The start-up steps that read the archives' configuration and id texts.
#pragma once

#include <string>

// The D3DX presence check; offers the driver download page when missing.
bool CheckDirectX();

// Reads Txt\config.txt from Txt.pac into the configuration values.
bool LoadStartupConfig();

// The ids of Txt.pac, Res.pac and ID.pac must agree; sets the game id.
bool CheckGameId();

class CPac;
// The id agreement itself: the first line of Txt\id.txt and the single
// lines of Res\id.txt and ID\id.txt must be equal.
bool AgreeGameIds(const CPac& txt, const CPac& res, const CPac& id, std::wstring& gameId);

// Start-up's step after the window: the loading title, the default render
// state and target, the reset callback that remakes the target, and the
// frame's clear parameters (target only, colour 0, depth 1, stencil 0).
void PrepareGameDevice();
