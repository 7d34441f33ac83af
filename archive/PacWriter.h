// Writes .pac archives: the packer tool, the demo game's build and the
// tests' fixtures all use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PacSourceMember {
  std::string name;  // narrow bytes as stored, e.g. "Txt\\config.txt"
  std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> BuildPac(const std::vector<PacSourceMember>& members);
bool WritePacFile(const std::string& path, const std::vector<PacSourceMember>& members);
