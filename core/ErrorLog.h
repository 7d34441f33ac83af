// The error log: one line per detected failure, appended to Err.txt in the
// per-user folder.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "WinTypes.h"

// Name of the per-user folder the log (and every per-user file) lives in:
// "_MyErr" until graphics start-up names the real one.
std::wstring& LogFolderName();

void WriteErr(const std::wstring& message);
void WriteErrA(const std::string& message);
void WriteHrErr(HRESULT hr, const std::wstring& where);
void WriteHrErrA(HRESULT hr, const std::string& where);
void WriteErrnoErr();
void WriteLastErr();

// Test seam: write entries as if the calendar time were `t`.
void SetLogTimeForTest(std::optional<std::time_t> t);
