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
#include <string>

#include "gamelib/race/TrackBuilder.h"
#include "libs/xmllib/XmlToBml.h"
#include "tools/toolsupport/ToolIO.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: trackbuild <description.trk> <output folder>\n");
    return 2;
  }
  std::string text, error;
  if (!toolio::ReadSource(argv[1], &text, &error)) {
    std::fprintf(stderr, "trackbuild: %s\n", error.c_str());
    return 1;
  }
  trackbuild::Output out;
  if (!trackbuild::Build(text, out, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // The files land together: a failed write leaves the old ones whole.
  const std::string dir = std::string(argv[2]) + "/";
  toolio::COutputs files;
  files.Add(dir + out.stem + ".adj", out.adjacency.data(), out.adjacency.size());
  files.Add(dir + out.stem + ".buf", out.package.data(), out.package.size());
  files.Add(dir + out.stem + ".spl", out.guidance.data(), out.guidance.size());
  files.Add(dir + out.stem + "_grid.spl", out.grid.data(), out.grid.size());
  files.Add(dir + out.stem + "_world.txt", out.world.data(), out.world.size());
  files.Add(dir + "grid_" + out.stem + ".txt", out.gridScene.data(), out.gridScene.size());
  files.Add(dir + out.stem + "_crowd.txt", out.scenery.data(), out.scenery.size());
  if (!out.mobileObjects.empty())
    files.Add(dir + out.stem + ".mob", out.mobileObjects.data(), out.mobileObjects.size());
  const std::string tv = dir + out.stem + "_tv.cam";
  if (!out.tvCameras.empty()) files.Add(tv, out.tvCameras.data(), out.tvCameras.size());
  const std::string afx = dir + out.stem + "_afx.afl";
  files.Add(afx, out.afterEffects.data(), out.afterEffects.size());
  for (const auto& s : out.scenes) files.Add(dir + s.first + ".scn", s.second.data(), s.second.size());
  if (!files.Commit(&error)) {
    std::fprintf(stderr, "trackbuild: %s\n", error.c_str());
    return 1;
  }
  // The game reads XML only through its binary cache, written beside it.
  for (const std::string& xml : {out.tvCameras.empty() ? std::string() : tv, afx}) {
    if (xml.empty()) continue;
    std::string why;
    if (!XmlLib::ConvertXmlFileToBml(xml.c_str(), &why)) {
      std::fprintf(stderr, "trackbuild: %s: %s\n", xml.c_str(), why.c_str());
      return 1;
    }
  }
  std::printf("%s: lap %.1f m, %d grid slots\n", out.stem.c_str(), out.lapLength, out.gridSlots);
  return 0;
}
