/*
 * Builds per-user file paths as application-data folder, LogFolderName and file name, refusing a
 * name that could leave that folder or name the folder itself.
 */
#include "UserFiles.h"

#include "ErrorLog.h"
#include "shell.h"

bool IsSafeUserFileName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    // Below 0x20 covers NUL and every other control character.
    if (c == L'/' || c == L'\\' || c == L':' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool GetUserFolder(std::wstring& folder) {
  wchar_t buffer[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) return false;
  folder = std::wstring(buffer) + kDirSep + LogFolderName();
  // A failed CreateDirectoryW is not reported; the folder still counts as found.
  if (!PathIsDirectoryW(folder.c_str())) CreateDirectoryW(folder.c_str(), nullptr);
  return true;
}

bool UserFilePath(std::wstring_view fileName, std::wstring& path) {
  if (!IsSafeUserFileName(fileName)) return false;
  std::wstring folder;
  if (!GetUserFolder(folder)) return false;
  path = folder + kDirSep + std::wstring(fileName);
  return true;
}
