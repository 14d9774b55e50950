// Helpers of the effect tests: effects from text, the project's effect files.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pl/gfx/device.h"
#include "pl/gfx/effect.h"

namespace effect_test {

// The repository root: ORV_SOURCE_DIR as ctest sets it, else the first
// folder above the test program that holds this header (the build keeps
// the tree's own place out of __FILE__).
inline std::string SourceDir() {
  if (const char* dir = std::getenv("ORV_SOURCE_DIR")) return dir;
  std::error_code ec;
  for (std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
       !ec && dir.has_relative_path(); dir = dir.parent_path())
    if (std::filesystem::exists(dir / "platform/gfx/tests/effect_test_support.h", ec)) return dir.string();
  return ".";
}

inline std::string ShadersDir() { return SourceDir() + "/data/Media/Shaders/"; }

inline std::vector<char> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Message(pl::gfx::IBlob* blob) {
  if (!blob) return "";
  std::string s(static_cast<const char*>(blob->GetBufferPointer()));
  blob->Release();
  return s;
}

// Creates an effect from text; the message of a failure goes to *error.
inline pl::gfx::Result MakeEffect(pl::gfx::IDevice* device, const std::string& text, pl::gfx::IEffect** effect,
                                  pl::gfx::IEffectPool* pool = nullptr, std::string* error = nullptr) {
  pl::gfx::IBlob* errors = nullptr;
  pl::gfx::Result r =
      pl::gfx::CreateEffect(device, text.data(), text.size(), nullptr, nullptr, 0, pool, effect, &errors);
  std::string m = Message(errors);
  if (error) *error = m;
  return r;
}

// The engine's own effect files.
inline const std::vector<std::string>& ProjectEffects() {
  static const std::vector<std::string> names = {"BLURRING",   "GENERIC",        "GENERICLIGHTING",
                                                 "SKINNINGLIGHTING", "SPHEREENV", "DUALPASS",
                                                 "HEATDISTORTION",   "GENERICPARTICLE", "NGPARTICLE"};
  return names;
}

}  // namespace effect_test
