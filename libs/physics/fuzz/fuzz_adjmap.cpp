// Adjacency-map loader against arbitrary bytes: a load either fails cleanly
// or gives a map whose every query stays inside its arrays.
#include <cstddef>
#include <cstdint>

#include "libs/physics/AdjMap.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include "libs/physics/AdjMapWriter.h"

namespace {

// Maps from the writer: a flat grid, a sloped strip with a border terrain
// and marks (format 21), and a single triangle.
void WriteSeeds(const char* dir) {
  std::vector<adjbuild::Mesh> meshes;
  meshes.push_back(adjbuild::MakeFlatGrid(3, 2, 5.0f, -7.5f, -5.0f));
  adjbuild::Mesh strip = adjbuild::MakeFlatGrid(4, 1, 2.0f, 0.0f, 0.0f);
  strip.format = 21;
  strip.terrainNames = {"TARMAC", "GRASS"};
  // Heights run 0, 0.3, 0.6, 0.9, 1.2 and then repeat.
  for (size_t i = 0; i < strip.vertices.size(); ++i) strip.vertices[i].y = 0.3f * static_cast<float>(i % 5);
  for (size_t i = 0; i < strip.faces.size(); ++i) {
    strip.faces[i].borderTerrain = 1;
    strip.faces[i].mark = (i % 2) != 0;
    strip.faces[i].grey[1] = static_cast<uint8_t>(i);
  }
  meshes.push_back(strip);
  adjbuild::Mesh single;
  single.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  single.faces.resize(1);
  single.faces[0].v[0] = 0;
  single.faces[0].v[1] = 1;
  single.faces[0].v[2] = 2;
  single.terrainNames = {"TARMAC"};
  single.materialNames = {"TARMAC"};
  meshes.push_back(single);
  for (size_t i = 0; i < meshes.size(); ++i) {
    std::vector<uint8_t> bytes;
    std::string error;
    // A mesh that cannot be built ends the run with an error, so no incomplete seed set passes for
    // a good one.
    if (!adjbuild::BuildAdjMapFile(meshes[i], bytes, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    // The mesh's place in the list names the seed: map0.adj, map1.adj, map2.adj.
    fuzzseeds::Write(dir, "map" + std::to_string(i) + ".adj", bytes);
  }
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKD_AdjMap map;
  // A refused load is a normal outcome, so the input simply ends here.
  if (map.LoadFromMemory(data, size) != 0) return 0;
  char name[64];
  int len = 0;
  // Runs from one below the first index to one past the last, so both out-of-range ends are asked
  // for too: two terrains give -1, 0, 1 and 2.
  for (int i = -1; i <= map.GetNumOfTerrainType(); ++i) map.GetTerrainTypeName(i, name, sizeof name, &len);
  CKD_StcTriangle walker;
  // Triangle 0 is taken without a count check, so a successful load has to leave at least one.
  const AdjTriangle& t = map.GetTriangle(0);
  const ORV::GVector3 c = t.GetCentre();
  if (walker.Locate(c.x, c.z, &map)) {
    walker.MoveTo(ORV::GVector3(c.x + 37.0f, c.y - 1.0f, c.z - 23.0f));
    // This move starts from wherever the long one before it left the walker, on the map or off it.
    walker.MoveTo(ORV::GVector3(c.x - 11.0f, c.y, c.z + 5.0f));
  }
  float d1, d2;
  int index = -1;
  map.MeasureSideDistances(c, ORV::GVector3(1.0f, 0.0f, 0.0f), &d1, &d2, &index, nullptr, nullptr, nullptr);
  CollisionContact contact{};
  // The segment runs from 2 above the centre to 2 below, so it passes through the centre's height.
  contact.m_vA = ORV::GVector3(c.x, c.y + 2.0f, c.z);
  contact.m_vB = ORV::GVector3(c.x + 1.0f, c.y - 2.0f, c.z);
  map.SegmentCollision(contact, 0.0f, 0.0f, nullptr);
  return 0;
}
