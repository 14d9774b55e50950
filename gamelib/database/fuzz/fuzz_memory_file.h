// For the database fuzz targets: the XML layer's file hooks serve one block
// of bytes from memory for every path, so each database reader reads the
// fuzzer's input as its binary cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "libs/xmllib/XmlFileIo.h"

namespace fuzz_db {

struct MemoryFile {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

// One object stands behind every handle, so two files open at once share a single read position.
inline MemoryFile& Served() {
  static MemoryFile f;
  return f;
}

inline void ServeFromMemory(const uint8_t* data, size_t size) {
  // Only the pointer is kept, so the caller's bytes must outlive every read.
  Served() = {data, size, 0};
  XmlLib::XmlFileHooks& h = XmlLib::FileHooks();
  h.open = [](const char*, const char* mode) -> void* {
    // Modes not starting with r fail to open, and a successful open rewinds to the first byte.
    if (!mode || mode[0] != 'r') return nullptr;
    Served().pos = 0;
    return &Served();
  };
  h.close = [](void*) { return 0; };
  h.read = [](void* buffer, size_t size, size_t count, void* file) -> size_t {
    auto* f = static_cast<MemoryFile*>(file);
    if (!size) return 0;
    // Only whole items are given: with 10 bytes left and items of 4, two are copied and 2 bytes
    // stay unread.
    size_t n = (f->size - f->pos) / size;
    if (n > count) n = count;
    std::memcpy(buffer, f->data + f->pos, n * size);
    f->pos += n * size;
    return n;
  };
  h.write = [](const void*, size_t, size_t, void*) -> size_t { return 0; };
  h.seek = [](void* file, int64_t offset, int origin) {
    auto* f = static_cast<MemoryFile*>(file);
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(f->pos) : static_cast<int64_t>(f->size);
    int64_t at = base + offset;
    // The end itself is a valid position, but nothing past it, which keeps size - pos from
    // wrapping in the reads.
    if (at < 0 || at > static_cast<int64_t>(f->size)) return false;
    f->pos = static_cast<size_t>(at);
    return true;
  };
  h.tell = [](void* file) -> int64_t { return static_cast<int64_t>(static_cast<MemoryFile*>(file)->pos); };
  h.readWord = [](void* file) -> uint32_t {
    auto* f = static_cast<MemoryFile*>(file);
    uint8_t b[4] = {};
    // A short tail gives 0 and leaves the position unmoved.
    if (f->size - f->pos < 4) return 0;
    std::memcpy(b, f->data + f->pos, 4);
    f->pos += 4;
    // Lowest byte first: 01 02 00 00 gives 513.
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  };
}

}  // namespace fuzz_db
