// Names of the per-user files (settings, read blocks, save slots), which are
// built from game text and must stay inside the per-user folder.
#pragma once

#include <string>
#include <string_view>

// A file name is safe when it is not empty, not "." or "..", and has no
// '/', '\\', ':', NUL or control character.
bool IsSafeUserFileName(std::wstring_view name);

// The per-user folder (application-data folder + LogFolderName), created
// when missing. False when there is no application-data folder.
bool GetUserFolder(std::wstring& folder);

// Full path of a per-user file; false when the name is unsafe or there is
// no per-user folder.
bool UserFilePath(std::wstring_view fileName, std::wstring& path);
