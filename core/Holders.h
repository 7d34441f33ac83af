// Scope guards that release one resource when they end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <utility>

class FileHolder {
 public:
  explicit FileHolder(FILE* f = nullptr) : file_(f) {}
  ~FileHolder() {
    if (file_) std::fclose(file_);
  }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  FILE* get() const { return file_; }

 private:
  FILE* file_;
};

// Holds an interface pointer with a Release() operation.
template <class T>
class ComHolder {
 public:
  explicit ComHolder(T* p = nullptr) : p_(p) {}
  ~ComHolder() {
    if (p_) p_->Release();
  }
  ComHolder(const ComHolder&) = delete;
  ComHolder& operator=(const ComHolder&) = delete;
  T* get() const { return p_; }
  T** put() { return &p_; }
  T* operator->() const { return p_; }

 private:
  T* p_;
};

// Holds a buffer the system allocated with malloc.
class LocalBufferHolder {
 public:
  explicit LocalBufferHolder(void* p = nullptr) : p_(p) {}
  ~LocalBufferHolder() { std::free(p_); }
  LocalBufferHolder(const LocalBufferHolder&) = delete;
  LocalBufferHolder& operator=(const LocalBufferHolder&) = delete;
  void* get() const { return p_; }

 private:
  void* p_;
};
