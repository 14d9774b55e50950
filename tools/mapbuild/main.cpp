// mapbuild: a track's radar map from its guidance line.
//   mapbuild <guidance.spl> <map file> <picture.png> [--width <metres>] [--size <pixels>]
// reads the graph "AIGuidanceSpline" of the guidance text (through the
// game's file system: paths as the game gives them), writes the map file
// ("TrackMap": the world-to-picture transform) and the picture of the lap,
// which gfxbuild packs into the map's graphic library. The track is 0.5 to
// 200 m wide; the picture 32 to 2048 pixels square. Both files land
// together: a failed write leaves the old pair.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>


#include "gamelib/hud/gadgets/CKD_TrackMapWriter.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "orv/FileSystemPC.h"
#include "pl/gfx/image.h"
#include "tools/toolsupport/ToolIO.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: mapbuild <guidance.spl> <map file> <picture.png> [--width <m>] [--size <px>]\n");
    return 2;
  }
  float width = 12.0f;
  int size = 256;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    double number = 0;
    long long count = 0;
    if (option == "--width") {
      if (!toolio::ParseNumber(argv[i + 1], 0.5, 200.0, &number)) {
        std::fprintf(stderr, "mapbuild: --width takes a number of metres from 0.5 to 200, not %s\n", argv[i + 1]);
        return 1;
      }
      width = static_cast<float>(number);
    } else if (option == "--size") {
      if (!toolio::ParseInt(argv[i + 1], 32, 2048, &count)) {
        std::fprintf(stderr, "mapbuild: --size takes a number of pixels from 32 to 2048, not %s\n", argv[i + 1]);
        return 1;
      }
      size = static_cast<int>(count);
    } else {
      std::fprintf(stderr, "mapbuild: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  ORV::CPCFileSystem files;
  files.Initialize();
  std::vector<ORV::GVector3> line;
  {
    CKD_HermiteCurveGraph graph;
    if (!graph.LoadFromFile(argv[1], "AIGuidanceSpline")) {
      std::fprintf(stderr, "mapbuild: no guidance line in %s\n", argv[1]);
      return 1;
    }
    for (int i = 0; i < graph.GetNodeCount(); ++i) line.push_back(graph.GetNode(i)->m_vPosition);
  }
  SKD_ZOGOTrackMapRecord record;
  std::vector<uint32_t> argb;
  std::string error;
  if (!CKD_TrackMapWriter::Build(line, width, size, &record, &argb, &error)) {
    std::fprintf(stderr, "mapbuild: %s\n", error.c_str());
    return 1;
  }
  const std::string text = CKD_TrackMapWriter::WriteRecord(record);
  pl::gfx::Image image;
  pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, static_cast<uint32_t>(size),
                     static_cast<uint32_t>(size), 1, 1);
  pl::gfx::Image::Level& level = image.At(0, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const uint32_t p = argb[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
      uint8_t* out = level.data.data() + static_cast<size_t>(y) * level.pitch + static_cast<size_t>(x) * 4;
      out[0] = static_cast<uint8_t>(p), out[1] = static_cast<uint8_t>(p >> 8);
      out[2] = static_cast<uint8_t>(p >> 16), out[3] = static_cast<uint8_t>(p >> 24);
    }
  std::vector<uint8_t> png;
  if (pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png))) {
    std::fprintf(stderr, "mapbuild: cannot encode the picture\n");
    return 1;
  }
  toolio::COutputs outputs;
  outputs.Add(argv[2], text);
  outputs.Add(argv[3], png);
  if (!outputs.Commit(&error)) {
    std::fprintf(stderr, "mapbuild: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
