// trackbuild: builds a track's files from its circuit description.
//   trackbuild <description.trk> <output folder>
// writes <stem>.adj, <stem>.buf, <stem>.spl, <stem>_grid.spl, three worlds
// in the scene builder's text (the track's <stem>_world.txt, the grid
// scene's grid_<stem>.txt and the scenery's <stem>_crowd.txt), <stem>.mob
// when the circuit has mobile objects, the TV camera file <stem>_tv.cam
// (when the track has TV stretches) and the after-effect script
// <stem>_afx.afl, each XML file with its binary cache, and one .scn per
// scene the description names. A malformed description is refused with
// its line number and nothing is written.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "gamelib/race/TrackBuilder.h"
#include "libs/xmllib/XmlToBml.h"

namespace {

bool WriteTrackFile(const std::string& path, const void* data, size_t size) {
  std::ofstream f(path, std::ios::binary);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: trackbuild <description.trk> <output folder>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "trackbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  trackbuild::Output out;
  std::string error;
  if (!trackbuild::Build(text.str(), out, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string dir = std::string(argv[2]) + "/";
  bool ok = WriteTrackFile(dir + out.stem + ".adj", out.adjacency.data(), out.adjacency.size()) &&
            WriteTrackFile(dir + out.stem + ".buf", out.package.data(), out.package.size()) &&
            WriteTrackFile(dir + out.stem + ".spl", out.guidance.data(), out.guidance.size()) &&
            WriteTrackFile(dir + out.stem + "_grid.spl", out.grid.data(), out.grid.size()) &&
            WriteTrackFile(dir + out.stem + "_world.txt", out.world.data(), out.world.size()) &&
            WriteTrackFile(dir + "grid_" + out.stem + ".txt", out.gridScene.data(), out.gridScene.size()) &&
            WriteTrackFile(dir + out.stem + "_crowd.txt", out.scenery.data(), out.scenery.size());
  if (!out.mobileObjects.empty())
    ok = ok && WriteTrackFile(dir + out.stem + ".mob", out.mobileObjects.data(), out.mobileObjects.size());
  if (ok && !out.tvCameras.empty()) {
    // The game reads XML only through its binary cache, written beside it.
    const std::string tv = dir + out.stem + "_tv.cam";
    std::string why;
    ok = WriteTrackFile(tv, out.tvCameras.data(), out.tvCameras.size()) && XmlLib::ConvertXmlFileToBml(tv.c_str(), &why);
    if (!ok) std::fprintf(stderr, "trackbuild: %s: %s\n", tv.c_str(), why.c_str());
  }
  if (ok) {
    const std::string afx = dir + out.stem + "_afx.afl";
    std::string why;
    ok = WriteTrackFile(afx, out.afterEffects.data(), out.afterEffects.size()) &&
         XmlLib::ConvertXmlFileToBml(afx.c_str(), &why);
    if (!ok) std::fprintf(stderr, "trackbuild: %s: %s\n", afx.c_str(), why.c_str());
  }
  for (const auto& s : out.scenes) ok = ok && WriteTrackFile(dir + s.first + ".scn", s.second.data(), s.second.size());
  if (!ok) {
    std::fprintf(stderr, "trackbuild: cannot write into %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: lap %.1f m, %d grid slots\n", out.stem.c_str(), out.lapLength, out.gridSlots);
  return 0;
}
