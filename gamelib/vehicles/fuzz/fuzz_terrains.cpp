// libFuzzer target: terrain tables from untrusted XML. The bytes are the
// text of both terrain files, read through the XML manager into the
// obstacle manager's tables against a small track; every table entry the
// wheels may read must be a material of the manager.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/physics/CollisionManager.h"
#include "libs/physics/AdjMapWriter.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// The second text has a 17-letter name, too long for szTerrainName, whose byte 15 must be zero,
// and an element that is not a Material. The third gives one field twice, first with a value that
// is no number.
const char* const kSeeds[] = {
    "<Terrains><Material><szTerrainName>TARMAC</szTerrainName><fGripMultiplierDry>1</fGripMultiplierDry>"
    "</Material><Material><szTerrainName>GRASS</szTerrainName><fMinSpeed>20</fMinSpeed>"
    "<fBumpIntensity>0.3</fBumpIntensity></Material><Material><szTerrainName>WET</szTerrainName></Material>"
    "</Terrains>",
    "<Terrains><Material><szTerrainName>ABCDEFGHIJKLMNOPQ</szTerrainName></Material><Other/></Terrains>",
    "<Terrains><Material><fFriction>x</fFriction><fFriction>1</fFriction></Material></Terrains>",
};

void WriteSeeds(const char* dir) {
  int n = 0;
  for (const char* s : kSeeds)
    fuzzseeds::Write(dir, "terrains" + std::to_string(n++) + ".xml", std::vector<uint8_t>(s, s + std::string(s).size()));
}

// The process id keeps parallel fuzzers apart, and name separates the track file from the tables.
std::string Scratch(const char* name) { return "/tmp/fuzz_terrains_" + std::to_string(getpid()) + "_" + name; }

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// A track whose terrain types name the seeds' materials and more.
CKD_CollisionManager* Track(uint32_t* handle) {
  // Built on the first call and kept for the life of the process, so later inputs reuse one map
  // and only the tables change.
  static CKD_CollisionManager* s_Manager = nullptr;
  static uint32_t s_Handle = 0;
  if (!s_Manager) {
    static ORV::CPCFileSystem s_Files;
    s_Files.Initialize();
    adjbuild::Mesh m = adjbuild::MakeFlatGrid(2, 1, 5.0f, 0.0f, 0.0f);
    // The first three match the first seed; tarmacpit and SAND are named in no seed, so they stand
    // for track terrains without a material of their own name.
    m.terrainNames = {"TARMAC", "GRASS", "WET", "tarmacpit", "SAND"};
    std::vector<uint8_t> bytes;
    std::string error;
    if (!adjbuild::BuildAdjMapFile(m, bytes, error)) std::abort();
    const std::string path = Scratch("track.adj");
    WriteFile(path, bytes.data(), bytes.size());
    s_Manager = new CKD_CollisionManager();
    if (!s_Manager->LoadAdjMap(path.c_str(), &s_Handle)) std::abort();
    std::remove(path.c_str());
    CKD_XmlMng::Instance().m_uMode = kXmlModeParseSource;
  }
  *handle = s_Handle;
  return s_Manager;
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t handle = 0;
  CKD_CollisionManager* track = Track(&handle);
  const std::string path = Scratch("terrains.xml");
  WriteFile(path, data, size);
  // A fresh manager for dry and for wet keeps the tables of one pass out of the other.
  for (bool wet : {false, true}) {
    CKD_ObstacleManager o;
    o.SetCollisionMap(track, handle);
    o.SetWet(wet);
    o.InitTerrains(false, path.c_str());
    o.LoadEasyTerrains(false, path.c_str());
    // Taken after both loads, since the checks below need the final table and count.
    const SKD_TerrainMaterial* first = o.GetMaterials();
    const SKD_TerrainMaterial* end = first + o.GetNumMaterials();
    // Even an input that yields no material must leave one to point at.
    if (o.GetNumMaterials() < 1 || o.GetNumMaterials() > CKD_ObstacleManager::kMaxMaterials) std::abort();
    for (int t = 0; t < o.GetNumTrackTerrains(); ++t) {
      const SKD_TerrainMaterial* m = o.GetTerrainTable()[t];
      // The range test comes first, so the name is read only through a pointer inside the table;
      // end itself is already outside.
      if (m < first || m >= end || m->szTerrainName[15] != 0) std::abort();
    }
  }
  std::remove(path.c_str());
  return 0;
}
