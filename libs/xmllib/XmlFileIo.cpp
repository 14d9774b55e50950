/*
 * Provides the default file hooks of the XML layer and the table through which they are called.
 * DefOpen chooses between the engine's file system and a plain file once, and the Handle it
 * returns carries that choice to the later read, write, seek, tell and close calls. Word access
 * and whole-file replacement on the engine's side go back through FileHooks(), so a swapped hook
 * affects them as well.
 */
#include "libs/xmllib/XmlFileIo.h"

#include <cstdio>

#include "libs/xmllib/XmlReport.h"
#include "orv/FileSystem.h"
#include "orv/Memory.h"
#include "pl/file.h"

// Files go through the engine's file interface, so that the game's file
// system (archives, RAM drive) serves them. A program without a current file
// system (a converter tool, a test) reads and writes plain files through the
// platform layer instead.
namespace XmlLib {
namespace {

// Exactly one of the two pointers is set in a handle that DefOpen returns; the other functions
// branch on that.
struct Handle {
  ORV::GFile* engine;
  FILE* plain;
};

void* DefOpen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  Handle h{nullptr, nullptr};
  if (ORV::GetCurrentFileSystem())
    h.engine = ORV::fopen(path, mode);
  else
    h.plain = pl::FileOpen(path, mode);
  if (!h.engine && !h.plain) return nullptr;
  Handle* handle = ORV::GMemNew<Handle>(ORV::gmem, __FILE__, __LINE__, __func__, h);
  // Without a handle nobody could close the file any more, so it is closed before null is
  // returned.
  if (!handle) {
    if (h.engine) ORV::fclose(h.engine);
    if (h.plain) pl::FileClose(h.plain);
  }
  return handle;
}

int DefClose(void* file) {
  auto* h = static_cast<Handle*>(file);
  if (!h) return 0;
  // The close flushes what stdio still holds: its failure is a failed write.
  // (The engine's close answers 1 on success, stdio's 0.)
  bool ok = true;
  if (h->engine) ok = ORV::fclose(h->engine) >= 0;
  if (h->plain) ok = pl::FileClose(h->plain) == 0;
  ORV::GMemDelete(ORV::gmem, h);
  return ok ? 0 : -1;
}

size_t DefRead(void* buffer, size_t size, size_t count, void* file) {
  auto* h = static_cast<Handle*>(file);
  if (!h || size == 0 || count == 0) return 0;
  if (h->plain) return fread(buffer, size, count, h->plain);
  // The engine takes 32-bit sizes, so the byte total must fit as well. The division tests this
  // without overflowing: with size 4096, count may be at most 1048575. A larger request transfers
  // nothing and answers 0.
  if (size > 0xFFFFFFFFu || count > 0xFFFFFFFFu / size) return 0;
  return ORV::fread(buffer, static_cast<unsigned>(size), static_cast<unsigned>(count), h->engine);
}

size_t DefWrite(const void* buffer, size_t size, size_t count, void* file) {
  auto* h = static_cast<Handle*>(file);
  if (!h || size == 0 || count == 0) return 0;
  if (h->plain) return fwrite(buffer, size, count, h->plain);
  if (size > 0xFFFFFFFFu || count > 0xFFFFFFFFu / size) return 0;
  return ORV::fwrite(buffer, static_cast<unsigned>(size), static_cast<unsigned>(count), h->engine);
}

bool DefSeek(void* file, int64_t offset, int origin) {
  auto* h = static_cast<Handle*>(file);
  if (!h) return false;
  return h->plain ? pl::FileSeek(h->plain, offset, origin) == 0 : ORV::fseek(h->engine, offset, origin) == 0;
}

int64_t DefTell(void* file) {
  auto* h = static_cast<Handle*>(file);
  if (!h) return -1;
  return h->plain ? pl::FileTell(h->plain) : ORV::ftell(h->engine);
}

uint32_t DefReadWord(void* file) {
  unsigned char b[4];
  // A short read gives 0, which the caller cannot tell from a stored zero.
  if (FileHooks().read(b, 1, 4, file) != 4) return 0;
  // Assembling the word from bytes makes the result independent of the host's byte order; the top
  // byte is widened first because shifting it as an int could overflow.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

size_t DefWriteWord(uint32_t value, void* file) {
  unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return FileHooks().write(b, 1, 4, file) == 4 ? 4 : 0;
}

int DefFlush(void*) {
  Report("XmlFileHooks::flush",
         "Cannot use FFlush under the mixer!!This xml functionality have to be implemented.");
  return -1;
}

int DefPrintf(void*, const char*, ...) {
  Report("XmlFileHooks::printf",
         "Cannot use FPrintf under the mixer!!This xml functionality have to be implemented.");
  return -1;
}

bool DefReplace(const char* path, const void* data, size_t size) {
  if (!path) return false;
  if (!ORV::GetCurrentFileSystem()) return pl::ReplaceFile(path, data, size);
  XmlFileHooks& io = FileHooks();
  void* file = io.open(path, "wb");
  if (!file) return false;
  bool ok = io.write(data, 1, size, file) == size;
  // The close stands first in the condition so that it runs even after a short write.
  return io.close(file) == 0 && ok;
}

// The entries are matched by position, so their order must follow the fields of XmlFileHooks.
const XmlFileHooks kDefaults = {DefOpen,      DefClose,     DefRead,  DefWrite,  DefSeek,   DefTell,
                                DefReadWord,  DefWriteWord, DefFlush, DefPrintf, DefReplace};
// A changeable copy; kDefaults stays as it is, so the original set can be put back.
XmlFileHooks g_hooks = kDefaults;

}  // namespace

XmlFileHooks& FileHooks() { return g_hooks; }
const XmlFileHooks& DefaultFileHooks() { return kDefaults; }

int64_t FileSize(void* file) {
  XmlFileHooks& h = FileHooks();
  int64_t here = h.tell(file);
  // Origin 2 is the end of the file, where the position equals the size.
  if (here < 0 || !h.seek(file, 0, 2)) return -1;
  int64_t size = h.tell(file);
  h.seek(file, here, 0);
  return size;
}

}  // namespace XmlLib
