// Loads the whole script of a game: the scene list Txt\scene.txt and every
// scene file it names, into numbered blocks and image sets.
#pragma once

#include <string>
#include <vector>

#include "Pac.h"
#include "ScriptRecords.h"
#include "WinTypes.h"

// "File: " + the scene file's name: the first line of a load error entry.
std::string MakeFileErrorText(const std::string& fileName);

// Reads a block header line ("{" and up to seven tokens) into `block`.
void ReadBlockHeader(ScriptBlock& block, const std::wstring& line);

// Appends every block and image set of the script in `txtPac` to `blocks`
// and `imageSets` (and every gtr line to the process-wide list), and shows
// the progress in the title of `window`. True when every listed file loaded
// and the script holds at least one block.
bool LoadScenes(std::vector<ScriptBlock>& blocks, std::vector<ImageSet>& imageSets, const CPac& txtPac,
                HWND window);
