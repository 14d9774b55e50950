// A scratch data folder made current for the engine's file system.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "orv/FileSystemPC.h"
#include "pl/file.h"
#include "pl/gfx/image.h"

namespace ORV {

// Moves the whole process into a fresh temporary directory for the object's lifetime, then starts
// an engine file system there; destruction undoes this in reverse. The current directory is shared
// process state, so two of these must nest, never overlap. Write places files below the folder,
// and SolidDds and SolidTga build image bytes to hand to it.
class ScratchDataFolder {
 public:
  ScratchDataFolder() {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/orv_render_XXXXXX";
    const char* made = mkdtemp(pattern);
    dir_ = made ? made : "";
    pl::GetCurrentDir(&previous_);
    pl::SetCurrentDir(dir_.c_str());
    fs_.Initialize();
  }
  ~ScratchDataFolder() {
    fs_.Destroy();
    pl::SetCurrentDir(previous_.c_str());
    // With the error code overload, a failed removal cannot throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p = std::filesystem::path(dir_) / relative;
    std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(std::filesystem::path(dir_) / relative); }
  // A DDS file of one A8R8G8B8 level filled with one colour (A, R, G, B).
  static std::vector<uint8_t> SolidDds(unsigned w, unsigned h, uint32_t argb) {
    pl::gfx::Image img;
    pl::gfx::InitImage(&img, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, w, h, 1, 1);
    auto& data = img.At(0, 0).data;
    // Lowest byte first: 0xFF112233 is stored as 33 22 11 FF.
    for (size_t i = 0; i < data.size(); i += 4)
      for (int c = 0; c < 4; ++c) data[i + c] = static_cast<uint8_t>(argb >> (8 * c));
    std::vector<uint8_t> file;
    pl::gfx::WriteDds(img, &file);
    return file;
  }
  // A 24-bit TGA of one colour.
  static std::vector<uint8_t> SolidTga(unsigned w, unsigned h, uint32_t rgb) {
    // Width and height are split low byte first: 300 becomes 44, 1.
    std::vector<uint8_t> f = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                              static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), 24, 0x20};
    for (unsigned i = 0; i < w * h; ++i)
      f.insert(f.end(), {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16)});
    return f;
  }

 private:
  std::string dir_, previous_;
  CPCFileSystem fs_;
};

}  // namespace ORV
