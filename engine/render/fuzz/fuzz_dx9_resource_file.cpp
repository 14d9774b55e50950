// libFuzzer target: resource files of Direct3D memory images from outside.
// Parses the input, then reads every complete block as the loader does:
// names bounded by their block, buffer descriptions against the block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/render/DX9ResourceFile.h"
#include "orv/ClassIds.h"

using namespace ORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DX9ResourceFile file;
  if (ParseDX9ResourceFile(data, size, ClassId::CDX9Archive, file) != 1) return 0;
  uint32_t sink = 0;
  for (const DX9ResourceFileEntry& entry : file.entries) {
    if (!entry.complete) continue;
    const char* name = nullptr;
    uint32_t end = 0;
    if (ReadDX9ResourceName(entry, &name, &end)) sink += static_cast<uint32_t>(std::strlen(name));
    if (entry.size >= kDX9VertexBufferDescSize) {
      uint32_t stated = 0;
      std::memcpy(&stated, entry.data + 16, 4);
      if (stated <= entry.size - kDX9VertexBufferDescSize) sink += entry.data[entry.size - 1];
    }
  }
  // Keeps the reads from being optimised away.
  __asm__ volatile("" : : "r"(sink));
  return 0;
}
