#include "PacWriter.h"

std::vector<std::uint8_t> BuildPac(const std::vector<PacSourceMember>&) { return {}; }
bool WritePacFile(const std::string&, const std::vector<PacSourceMember>&) { return false; }
