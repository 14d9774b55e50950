// File access of the XML layer.
//
// Everything the XML layer reads or writes (binary caches, and libxml2's own
// input and output) goes through the hooks below, so that the game's
// file system decides where the bytes come from. The manager installs the
// defaults; a test may swap single hooks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace XmlLib {

struct XmlFileHooks {
  // Opens with a stdio-like mode ("rb", "wb", ...); null on failure.
  void* (*open)(const char* path, const char* mode);
  // Closes and forgets the file; 0.
  int (*close)(void* file);
  size_t (*read)(void* buffer, size_t size, size_t count, void* file);
  size_t (*write)(const void* buffer, size_t size, size_t count, void* file);
  // origin 0 set, 1 current, 2 end; true on success.
  bool (*seek)(void* file, int64_t offset, int origin);
  int64_t (*tell)(void* file);
  // One little-endian 32-bit word; the read gives 0 when nothing was read.
  uint32_t (*readWord)(void* file);
  size_t (*writeWord)(uint32_t value, void* file);
  // Not available on game files: both report and answer -1.
  int (*flush)(void* file);
  int (*printf)(void* file, const char* format, ...);
  // Writes a whole file at once; true when every byte landed. Plain files
  // go through the platform's atomic replacement, so a failed write (a full
  // disk) leaves the file that was there whole; game files go through open,
  // write and close, each checked.
  bool (*replace)(const char* path, const void* data, size_t size);
};

// The hooks in force (the defaults until someone changes them).
XmlFileHooks& FileHooks();
// The default set over the engine's files.
const XmlFileHooks& DefaultFileHooks();

// The size of an open file in bytes (-1 when it cannot be told), through
// the seek and tell hooks; the position is put back.
int64_t FileSize(void* file);

}  // namespace XmlLib
