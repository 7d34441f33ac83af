/*
 * Appends dated lines to Err.txt in the per-user folder under the application-data folder. Every
 * writer funnels into WriteErr, and the narrow, HRESULT, errno and last-error variants each turn
 * their input into wide text first. A mutex serialises folder creation and the file append, so
 * lines from several threads do not interleave. A test hook can pin the timestamp.
 */
#include "ErrorLog.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <mutex>
#include <sstream>

#include "Holders.h"
#include "HResult.h"
#include "Shell.h"
#include "Text.h"

namespace {
// Several threads write the log; each line is appended whole.
std::mutex g_logMutex;
std::atomic<bool> g_fixedTimeSet{false};
std::atomic<std::time_t> g_fixedTime{0};
}  // namespace

std::wstring& LogFolderName() {
  // Never destroyed: exit handlers may still log.
  static std::wstring* name = new std::wstring(L"_MyErr");
  return *name;
}

void SetLogTimeForTest(std::optional<std::time_t> t) {
  // The value is stored before the flag, so a reader that sees the flag set also finds the pinned
  // time.
  g_fixedTime.store(t.value_or(0));
  g_fixedTimeSet.store(t.has_value());
}

void WriteErr(const std::wstring& message) {
  if (message.empty()) return;
  wchar_t buffer[MAX_PATH];
  // Without an application-data folder the message is dropped silently.
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) return;
  std::wstring folder = std::wstring(buffer) + kDirSep + LogFolderName();

  std::lock_guard<std::mutex> lock(g_logMutex);
  if (!PathIsDirectoryW(folder.c_str())) CreateDirectoryW(folder.c_str(), nullptr);

  std::time_t now = g_fixedTimeSet.load() ? g_fixedTime.load() : std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return;

  std::wostringstream prefix;
  // tm_year counts from 1900 and tm_mon from 0, so tm_mon 2 prints as 03; the prefix is
  // year/month/day followed by a space.
  prefix << (local.tm_year + 1900) << L'/' << std::setw(2) << std::setfill(L'0') << (local.tm_mon + 1)
         << L'/' << std::setw(2) << std::setfill(L'0') << local.tm_mday << L' ';

  FileHolder file(_wfopen((folder + kDirSep + L"Err.txt").c_str(), L"a"));
  if (!file.get()) return;

  // Text mode on the original system stores every line end as CR LF.
  std::wstring line = prefix.str() + message + L"\n";
  std::string out;
  out.reserve(line.size() + 8);
  for (char c : plat::WideToUtf8(line)) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  std::fwrite(out.data(), 1, out.size(), file.get());
}

void WriteErrA(const std::string& message) {
  // Everything from the first embedded NUL on is dropped, and text that fails to convert is not
  // logged.
  std::string narrow = message.substr(0, message.find('\0'));
  std::wstring wide;
  if (!plat::NarrowToWide(narrow, wide)) return;
  WriteErr(wide);
}

void WriteHrErr(HRESULT hr, const std::wstring& where) {
  WriteErr(where + L" " + DXGetErrorStringW(hr) + L" " + DXGetErrorDescriptionW(hr));
}

void WriteHrErrA(HRESULT hr, const std::string& where) {
  WriteErrA(where + " " + DXGetErrorStringA(hr) + " " + DXGetErrorDescriptionA(hr));
}

void WriteErrnoErr() {
  int err = errno;
  char buf[256];
  const char* text = strerror_r(err, buf, sizeof buf);
  if (!text) return;
  std::wstring wide = plat::Utf8ToWide(text);
  // The error text buffer holds 93 characters and the terminator.
  if (wide.size() > 93) wide.resize(93);
  WriteErr(wide);
}

void WriteLastErr() {
  std::wstring text = plat::LastErrorText();
  if (text.empty()) return;
  WriteErr(text);
}
