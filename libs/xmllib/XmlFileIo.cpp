#include "libs/xmllib/XmlFileIo.h"

#include <cstdio>

#include "libs/xmllib/XmlReport.h"
#include "pl/file.h"

// The engine's file interface is the intended backing of these hooks. The
// platform layer's stdio stands in for it here, so switching means touching
// only the six functions below.
namespace XmlLib {
namespace {

void* DefOpen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  return pl::FileOpen(path, mode);
}

int DefClose(void* file) {
  if (file) pl::FileClose(static_cast<FILE*>(file));
  return 0;
}

size_t DefRead(void* buffer, size_t size, size_t count, void* file) {
  if (!file || size == 0 || count == 0) return 0;
  return fread(buffer, size, count, static_cast<FILE*>(file));
}

size_t DefWrite(const void* buffer, size_t size, size_t count, void* file) {
  if (!file || size == 0 || count == 0) return 0;
  return fwrite(buffer, size, count, static_cast<FILE*>(file));
}

bool DefSeek(void* file, int64_t offset, int origin) {
  return file && pl::FileSeek(static_cast<FILE*>(file), offset, origin) == 0;
}

int64_t DefTell(void* file) { return file ? pl::FileTell(static_cast<FILE*>(file)) : -1; }

uint32_t DefReadWord(void* file) {
  unsigned char b[4];
  if (FileHooks().read(b, 1, 4, file) != 4) return 0;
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

const XmlFileHooks kDefaults = {DefOpen, DefClose, DefRead, DefWrite, DefSeek,
                                DefTell, DefReadWord, DefWriteWord, DefFlush, DefPrintf};
XmlFileHooks g_hooks = kDefaults;

}  // namespace

XmlFileHooks& FileHooks() { return g_hooks; }
const XmlFileHooks& DefaultFileHooks() { return kDefaults; }

int64_t FileSize(void* file) {
  XmlFileHooks& h = FileHooks();
  int64_t here = h.tell(file);
  if (here < 0 || !h.seek(file, 0, 2)) return -1;
  int64_t size = h.tell(file);
  h.seek(file, here, 0);
  return size;
}

}  // namespace XmlLib
