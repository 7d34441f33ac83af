// The start-up steps that read the archives' configuration and id texts.
#pragma once

#include <string>

// The D3DX presence check; offers the driver download page when missing.
bool CheckDirectX();

// Reads Txt\config.txt from Txt.pac into the configuration values. A
// refusal that is logged is also noted as the start-up failure.
bool LoadStartupConfig();

// The ids of Txt.pac, Res.pac and ID.pac must agree; sets the game id. A
// refusal that is logged is also noted as the start-up failure.
bool CheckGameId();

class CPac;
// The id agreement itself: the first line of Txt\id.txt and the single
// lines of Res\id.txt and ID\id.txt must be equal. A refusal that is
// logged leaves the log line's text in `refusal` when one is given.
bool AgreeGameIds(const CPac& txt, const CPac& res, const CPac& id, std::wstring& gameId,
                  std::wstring* refusal = nullptr);

// Start-up's step after the window: the loading title, the default render
// state and target, the reset callback that remakes the target, and the
// frame's clear parameters (target only, colour 0, depth 1, stencil 0).
void PrepareGameDevice();
