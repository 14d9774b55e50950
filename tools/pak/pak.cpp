// pak: the project's packer for ".pak" bundles, which the game loads whole
// into its RAM drive (one preloaded file per child).
//
//   pak pack ROOT FOLDER BUNDLE
//       Bundles every file under ROOT/FOLDER. Children are named by their
//       path relative to ROOT with "\" separators, the name the game opens
//       them by ("Data\Menu\logo.dds"). The game treats a file as a bundle
//       only when its name contains ".pak" and "Pak" (Data\Pak\menu.pak).
//   pak list BUNDLE
//       Prints one line per child: size, offset of its contents, name.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "gamelib/files/MixInspector.h"
#include "gamelib/files/PakWriter.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  pak pack ROOT FOLDER BUNDLE\n"
               "  pak list BUNDLE\n");
  return 2;
}

int Pack(const std::string& root, const std::string& folder, const std::string& bundle) {
  std::vector<SPakWriterChild> children;
  std::string error;
  if (!CollectPakFolder(root, folder, &children, &error) || !WritePak(bundle, children, &error)) {
    std::fprintf(stderr, "pak: %s\n", error.c_str());
    return 1;
  }
  std::printf("%zu files into %s\n", children.size(), bundle.c_str());
  return 0;
}

int List(const std::string& bundle) {
  std::vector<uint8_t> image;
  std::string error;
  if (!ReadRegularFile(bundle, &image, &error)) {
    std::fprintf(stderr, "pak: %s\n", error.c_str());
    return 1;
  }
  std::vector<SPakListEntry> entries;
  if (!ListPak(image, &entries, &error)) {
    std::fprintf(stderr, "pak: %s: %s\n", bundle.c_str(), error.c_str());
    return 1;
  }
  for (const SPakListEntry& e : entries) std::printf("%10" PRIu32 " %10" PRIu32 " %s\n", e.m_uSize, e.m_uOffset, e.m_sName.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "pack" && argc == 5) return Pack(argv[2], argv[3], argv[4]);
  if (command == "list" && argc == 3) return List(argv[2]);
  return Usage();
}
