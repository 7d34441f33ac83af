#include "Pac.h"

std::wstring ResourceRoot = L"Res";
std::wstring ResPacName = ResourceRoot + L".pac";
CPac ResPac;

bool CPac::Load(const std::wstring&) { return false; }

bool CPac::Get(const std::wstring& name, const BYTE** data, UINT32* size) const {
  auto it = members_.find(name);
  if (it == members_.end()) return false;
  if (data) *data = it->second.bytes.get();
  if (size) *size = it->second.size;
  return true;
}

CPac& GetTxtPac() {
  static CPac pac;
  return pac;
}

CPac& GetIdPac() {
  static CPac pac;
  return pac;
}
