// Shell, file-system and message-box services: the per-user folder, folder
// creation, opening documents, the yes/no error box and the last system error.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "win_types.h"

constexpr int CSIDL_APPDATA = 0x001A;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr wchar_t kDirSep = L'/';

// The roaming application-data folder: $XDG_DATA_HOME, else
// $HOME/.local/share. Fails (E_FAIL) when neither is set or the path does not
// fit MAX_PATH characters.
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, wchar_t* path);
BOOL PathIsDirectoryW(const wchar_t* path);
// Creates the folder and any missing parents.
BOOL CreateDirectoryW(const wchar_t* path, void* security);

// Opens a file named by wide text (stored on disk as UTF-8).
FILE* _wfopen(const wchar_t* name, const wchar_t* mode);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
// Renames a file; with MOVEFILE_REPLACE_EXISTING an existing target is
// replaced in one step (both names must lie on one file system).
BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags);
BOOL DeleteFileW(const wchar_t* path);
// Flushes the stream and asks the system to put the file's data on disk.
BOOL FlushFileToDisk(FILE* file);

// The last failed platform call's error, captured right after the failure.
DWORD GetLastError();
void SetLastError(DWORD code);
namespace plat {
// Records errno (or the given code) with its system text as the last error.
void SetLastErrorFromErrno(int err);
// Records an error whose text comes from elsewhere (SDL, a library).
void SetLastErrorText(DWORD code, const std::wstring& text);
// The text of the last error; empty when there is none.
std::wstring LastErrorText();
}  // namespace plat

constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// A yes/no box; answers IDNO when no display is available.
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

constexpr int SW_SHOWNORMAL = 1;
// Opens a document or link with the desktop's handler (xdg-open), passed as
// one argument, never through a shell. Does not wait. Returns a value above
// 32 on success, as the Win32 call does.
HINSTANCE ShellExecuteW(HWND owner, const wchar_t* verb, const wchar_t* file,
                        const wchar_t* params, const wchar_t* dir, int show);

namespace plat {
// Test seams: replace the message box and the document opener.
void SetMessageBoxHook(std::function<int(const std::wstring& text, UINT type)> hook);
void SetShellExecuteHook(std::function<bool(const std::wstring& file)> hook);
}  // namespace plat
