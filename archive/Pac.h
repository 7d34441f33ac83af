// The .pac resource archives: every member inflated into memory at load,
// then handed out by name for the rest of the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "WinTypes.h"

struct PacMember {
  std::shared_ptr<BYTE[]> bytes;
  UINT32 size = 0;  // what zlib produced, at most the recorded raw size
};

class CPac {
 public:
  // Fills the archive from the file at `path` (relative names are in the
  // working folder). Called once per archive.
  bool Load(const std::wstring& path);
  // False when no member has that name (outputs untouched). Bytes stay
  // valid at the same address until the archive is destroyed.
  bool Get(const std::wstring& name, const BYTE** data = nullptr, UINT32* size = nullptr) const;

  std::size_t MemberCount() const { return members_.size(); }
  // Calls f(name, member) for every member, in no particular order.
  template <class F>
  void ForEachMember(F&& f) const {
    for (const auto& [name, member] : members_) f(name, member);
  }

 private:
  std::unordered_map<std::wstring, PacMember> members_;
};

// "Res": the resource archive's stem and the first component of its member names.
extern std::wstring ResourceRoot;
// "Res.pac".
extern std::wstring ResPacName;
// The resource archive, loaded by graphics start-up.
extern CPac ResPac;

CPac& GetTxtPac();
CPac& GetIdPac();
