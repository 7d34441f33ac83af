// The start-up steps that read the archives' configuration and id texts.
#pragma once

// The D3DX presence check; offers the driver download page when missing.
bool CheckDirectX();

// Reads Txt\config.txt from Txt.pac into the configuration values.
bool LoadStartupConfig();

// The ids of Txt.pac, Res.pac and ID.pac must agree; sets the game id.
bool CheckGameId();
