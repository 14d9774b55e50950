// libFuzzer target: text dictionaries from untrusted bytes. A dictionary is
// refused or answers every look-up with a string that ends inside memory it
// owns; keys are taken from the file itself so found entries are probed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "libs/genericlib/KDWideString.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/ZtdWriter.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <string>

namespace {

// Dictionaries from the writer: one key, and keys of several columns with
// an empty text and a line feed.
void WriteSeeds(const char* dir) {
  const char* const sources[] = {"TITLE: Title\n", "DAY: Mon\nDAY: Tue\nEMPTY:\nLONG: first line\\nsecond line\n"};
  for (size_t i = 0; i < 2; ++i) {
    CZtdWriter writer;
    std::string error;
    std::vector<uint8_t> bytes;
    if (!writer.AddSource(sources[i], &error) || !writer.Build(&bytes, &error)) std::exit(1);
    fuzzseeds::Write(dir, "dict" + std::to_string(i) + ".ztd", bytes);
  }
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CKD_ZTextDictionarySet globals;
  CKD_ZTextDictionary* d = CKD_ZTextDictionary::FromBytes(&globals, (size & 1) != 0, "fuzz", data, size);
  if (!d) return 0;
  for (size_t at = 24; at + 4 <= size && at < 24 + 12 * 64; at += 12) {
    uint32_t key;
    std::memcpy(&key, data + at, 4);
    for (unsigned column = 0; column < 4; ++column) {
      const char16_t* s = d->GetString(key, column);
      volatile size_t n = GenericLib::KDwcslen(s);
      (void)n;
      d->HasString(key, column);
    }
  }
  d->Free();
  return 0;
}
