// A fresh temporary folder for one test, removed at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvo-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp rewrites the XXXXXX in place, which is why it works on a writable, NUL-terminated
    // copy of the pattern.
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // A file that cannot be opened reads as an empty string.
  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

// Points the per-user folder (XDG_DATA_HOME) at a temporary folder for the
// life of the object.
class ScopedDataHome {
 public:
  ScopedDataHome() {
    // The old value is copied into old_ because the pointer getenv returns may not outlive the
    // setenv that follows.
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) old_ = old, hadOld_ = true;
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
  }
  ~ScopedDataHome() {
    // Restores the earlier value, or unsets the variable when there was none. The folder itself is
    // removed afterwards, when dir_ is destroyed.
    if (hadOld_) setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  // Declared first, so the folder exists before the constructor body points XDG_DATA_HOME at it.
  TempDir dir_;
  std::string old_;
  bool hadOld_ = false;
};
