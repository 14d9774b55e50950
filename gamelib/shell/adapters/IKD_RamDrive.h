// What the shell uses of the RAM drive: whether it exists, and dropping the
// cached files of a category (the language change drops category 3).
#pragma once

#include <cstdint>

class IKD_RamDrive {
 public:
  virtual ~IKD_RamDrive() = default;
  virtual bool Exists() = 0;
  virtual void DropCategory(int32_t category) = 0;
  // Drops every cached file (default: no RAM drive); preloads a file and
  // releases it (reference counted).
  virtual void DropAll() {}
  virtual bool Load(const char* /*file*/) { return false; }
  virtual void Unload(const char* /*file*/) {}
};
