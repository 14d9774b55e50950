// Fuzz target: the Mix archive reader on arbitrary archive files. The input
// is written to an in-memory file (memfd, opened by its /proc path, so that
// nothing is left on disk), opened as an archive, and every entry that its
// table names is looked up and read whole.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixInspector.h"
#include "gamelib/files/MixWriter.h"
#include "gamelib/files/MixerFileSystem.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// Archives from the writer: one stored entry, stored and compressed entries
// in nested folders, and an empty entry beside a larger one.
void WriteSeeds(const char* dir) {
  const std::vector<std::vector<SMixWriterEntry>> archives = {
      {{"Data\\readme.txt", EMixEntryKind::Stored, std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}}},
      {{"Data\\Tracks\\a.bin", EMixEntryKind::Stored, std::vector<uint8_t>(300, 7)},
       {"Data\\Tracks\\b.txt", EMixEntryKind::Compressed, std::vector<uint8_t>(400, 'a')}},
      {{"Empty.dat", EMixEntryKind::Stored, {}}, {"Big\\x.dat", EMixEntryKind::Compressed, std::vector<uint8_t>(2000, 3)}},
  };
  for (size_t i = 0; i < archives.size(); ++i) {
    std::vector<uint8_t> image;
    std::string error;
    if (!BuildMixArchive(archives[i], &image, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    fuzzseeds::Write(dir, "archive" + std::to_string(i) + ".mix", image);
  }
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int s_fd = -1;
  static std::string s_path;
  if (s_fd < 0) {
    AllocStaticResources();
    s_fd = memfd_create("fuzz_mix", 0);
    if (s_fd < 0) std::abort();
    s_path = "/proc/self/fd/" + std::to_string(s_fd);
  }
  if (ftruncate(s_fd, 0) != 0) return 0;
  if (size && pwrite(s_fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

  CMixerRTLib* lib = CMixerRTLib::Open(s_path.c_str());
  if (lib) {
    std::vector<uint8_t> image(data, data + size);
    std::vector<SMixTableEntry> entries;
    std::string error;
    ReadMixTable(image, &entries, &error);
    std::vector<uint8_t> buf(4096);
    for (size_t i = 0; i < entries.size() && i < 64; ++i) {
      IFileWrapper* s = OpenArchiveEntry(lib, entries[i].m_sName.c_str(), true);
      if (!s) continue;
      size_t total = 0;
      uint32_t n;
      while ((n = s->Read(buf.data(), static_cast<uint32_t>(buf.size()))) > 0 && total < (size_t(4) << 20)) total += n;
      s->Seek(total / 2);
      s->Read(buf.data(), 16);
      s->Release();
    }
    lib->ReleaseUser();
  }
  CMixerRTLib::ResetCache();
  return 0;
}
