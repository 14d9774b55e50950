// libFuzzer target: resource files of Direct3D memory images from outside.
// Parses the input, then reads every complete block as the loader does:
// names bounded by their block, buffer descriptions against the block.
//
// Seeds (ORV_FUZZ_SEEDS): resource files from the resource file writer:
// named external textures and effects, and a vertex and an index buffer
// with their descriptions.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/DX9ResourceFile.h"
#include "orv/ClassIds.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

using namespace ORV;

namespace {

void Keep(const char* dir, const char* name, const DX9ResourceFileWriter& writer) {
  CGrowableArray<uint8_t> bytes;
  DX9ResourceFile parsed;
  bool whole = writer.Write(ClassId::CDX9Archive, bytes) &&
               ParseDX9ResourceFile(bytes.data(), bytes.size(), ClassId::CDX9Archive, parsed) == 1 &&
               parsed.entries.size() == writer.GetCount();
  for (const DX9ResourceFileEntry& entry : parsed.entries) whole = whole && entry.complete;
  if (!whole) {
    std::fprintf(stderr, "seed %s: the writer's file does not parse whole\n", name);
    std::exit(1);
  }
  fuzzseeds::Write(dir, name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void WriteSeeds(const char* dir) {
  DX9ResourceFileWriter names(1);
  names.AddName(DX9RES_EXTERNAL_TEXTURE2D, 1, "textures\\road.dds");
  names.AddName(DX9RES_EXTERNAL_CUBETEXTURE, 2, "textures\\sky.dds");
  names.AddName(DX9RES_EXTERNAL_EFFECT, 3, "effects\\generic.fx");
  Keep(dir, "external_names", names);

  DX9ResourceFileWriter buffers;
  const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const uint32_t vertexDesc[6] = {0, 2, 0, 1, sizeof vertices, 0x002};  // position only
  buffers.AddBuffer(DX9RES_VERTEXBUFFER, 4, vertexDesc, vertices, sizeof vertices);
  const uint16_t indices[3] = {0, 1, 2};
  const uint32_t indexDesc[5] = {101, 3, 0, 1, sizeof indices};
  buffers.AddBuffer(DX9RES_INDEXBUFFER, 5, indexDesc, indices, sizeof indices);
  Keep(dir, "buffers", buffers);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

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
