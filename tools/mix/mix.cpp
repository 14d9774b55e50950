// mix: the project's packer for ".mix" archives.
//
//   mix pack [--store] [--external SUFFIX]... ROOT FOLDER ARCHIVE
//       Packs every file under ROOT/FOLDER. Entries are named by their path
//       relative to ROOT with "\" separators, which is the path the game
//       asks for ("Data\Tracks\grid.dds"). Entries are LZW-compressed when
//       that makes them smaller, unless --store is given. Files whose path
//       ends with SUFFIX become external entries: listed in the archive,
//       their bytes read from the disk file named by the archive's own
//       folder followed by the entry path.
//   mix list ARCHIVE
//       Prints one line per entry: kind, size, stored size, offset, name.
//   mix extract ARCHIVE OUTDIR
//       Writes the stored and compressed entries under OUTDIR; entries whose
//       names leave OUTDIR (absolute, with a drive, or with "..") are
//       skipped.
//
// Names are scrambled in the archive table with the format's multiplier
// (kMixNameMultiplier = 0x5B, MixFormat.h): byte i of a name is XORed with
// the low 8 bits of i * 0x5B.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/files/MixFolderPacker.h"
#include "gamelib/files/MixInspector.h"
#include "gamelib/files/MixWriter.h"
#include "pl/file.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  mix pack [--store] [--external SUFFIX]... ROOT FOLDER ARCHIVE\n"
               "  mix list ARCHIVE\n"
               "  mix extract ARCHIVE OUTDIR\n");
  return 2;
}

int Pack(int argc, char** argv) {
  SMixPackOptions options;
  std::vector<std::string> positional;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--store") {
      options.m_bCompress = false;
    } else if (a == "--external" && i + 1 < argc) {
      options.m_aExternalSuffixes.push_back(argv[++i]);
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return Usage();
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 3) return Usage();
  std::vector<SMixWriterEntry> packed;
  std::string error;
  if (!PackFolderToMix(positional[0], positional[1], positional[2], options, &packed, &error)) {
    std::fprintf(stderr, "mix: %s\n", error.c_str());
    return 1;
  }
  size_t stored = 0, compressed = 0, external = 0;
  for (const SMixWriterEntry& e : packed) {
    if (e.m_eKind == EMixEntryKind::Stored) ++stored;
    if (e.m_eKind == EMixEntryKind::Compressed) ++compressed;
    if (e.m_eKind == EMixEntryKind::External) ++external;
  }
  std::printf("%s: %zu entries (%zu stored, %zu compressed, %zu external)\n", positional[2].c_str(), packed.size(),
              stored, compressed, external);
  return 0;
}

int List(const std::string& archive) {
  // Only the header and the table are read, however large the archive.
  std::vector<SMixTableEntry> entries;
  std::string error;
  bool ok = ReadMixTableFromFile(archive, &entries, &error);
  for (const SMixTableEntry& e : entries) {
    const char* kind = e.m_oRecord.m_bExternal ? "external" : e.m_oRecord.m_bCompressed ? "lzw" : "stored";
    std::printf("%-8s %10u %10u %10u  %s\n", kind, e.m_oRecord.m_uSize, e.m_oRecord.m_uStoredSize,
                e.m_oRecord.m_uDataOffset, e.m_sName.c_str());
  }
  if (!ok) {
    std::fprintf(stderr, "mix: %s: %s\n", archive.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

int Extract(const std::string& archive, const std::string& outDir) {
  std::vector<uint8_t> image;
  std::string error;
  if (!ReadRegularFile(archive, &image, &error)) {
    std::fprintf(stderr, "mix: %s\n", error.c_str());
    return 1;
  }
  std::vector<SMixTableEntry> entries;
  int result = 0;
  if (!ReadMixTable(image, &entries, &error)) {
    std::fprintf(stderr, "mix: %s: %s\n", archive.c_str(), error.c_str());
    result = 1;
  }
  for (const SMixTableEntry& e : entries) {
    std::string rel;
    if (!MixNameToRelativePath(e.m_sName, &rel)) {
      std::fprintf(stderr, "mix: skipped %s: the name leaves the output folder\n", e.m_sName.c_str());
      result = 1;
      continue;
    }
    if (e.m_oRecord.m_bExternal) {
      std::printf("external %s (not in the archive)\n", e.m_sName.c_str());
      continue;
    }
    std::vector<uint8_t> data;
    if (!ExtractMixEntry(image, e.m_oRecord, &data, &error)) {
      std::fprintf(stderr, "mix: %s: %s\n", e.m_sName.c_str(), error.c_str());
      result = 1;
      continue;
    }
    const std::string out = outDir + "/" + rel;
    const std::string folder = out.substr(0, out.rfind('/'));
    // Each file lands whole or not at all: a failed write (a full disk)
    // leaves neither an empty nor a cut file behind.
    if (!pl::MakeDirectories(folder.c_str()) || !pl::ReplaceFile(out.c_str(), data.data(), data.size())) {
      std::fprintf(stderr, "mix: cannot write %s\n", out.c_str());
      result = 1;
    }
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "pack") return Pack(argc - 2, argv + 2);
  if (command == "list" && argc == 3) return List(argv[2]);
  if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
  return Usage();
}
