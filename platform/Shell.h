// Shell, file-system and message-box services: the per-user folder, folder
// creation, opening documents, the yes/no error box and the last system error.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "WinTypes.h"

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
int _fileno(FILE* file);
// Writes what the system holds of an open file through to the disk; 0 on
// success, -1 (errno set) on failure.
int _commit(int fd);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
// Renames a file within its file system. With MOVEFILE_REPLACE_EXISTING an
// existing target is replaced in one step: a reader sees the old file or the
// new one, never neither. MOVEFILE_WRITE_THROUGH returns once the rename has
// reached the disk.
BOOL MoveFileExW(const wchar_t* existing, const wchar_t* newName, DWORD flags);
BOOL DeleteFileW(const wchar_t* path);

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
