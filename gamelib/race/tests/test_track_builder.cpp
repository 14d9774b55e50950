// The track builder: a description becomes files the readers accept, and a
// malformed one is refused with the line at fault.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "gamelib/files/EnFile.h"
#include "gamelib/race/TrackBuilder.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "libs/physics/AdjMap.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "gamelib/vehicles/mobobj/SKD_MobObjDummy.h"
#include "libs/camera/CKD_AfterEffectsConfig.h"
#include "libs/camera/CKD_AfxVirtualCameraMng.h"
#include "libs/xmllib/XmlToBml.h"

namespace {

const char* kRing =
    "name ring\nwidth 10\nkerb 1\nverge 8\n"
    "straight 100\narc 180 40\nstraight 200\narc 180 40\nstraight 100   # back to the line\n"
    "sectors 150 300\npit 110 190 -1\ngrid 28\nscene ring_a ring_b\n";

CKD_HermiteCurveGraph* ReadGraph(const std::string& text, const char* name) {
  auto* g = new CKD_HermiteCurveGraph;
  CEnFile f;
  if (!f.OpenFromBuffer(text.data(), static_cast<int64_t>(text.size())) || !g->LoadNamed(f, name)) {
    delete g;
    return nullptr;
  }
  return g;
}

TEST(TrackBuilder, WritesWhatTheReadersAccept) {
  trackbuild::Output out;
  std::string error;
  ASSERT_TRUE(trackbuild::Build(kRing, out, error)) << error;
  EXPECT_EQ(out.stem, "ring");
  EXPECT_NEAR(out.lapLength, 400.0f + 2.0f * 3.14159265f * 40.0f, 0.01f);
  CKD_SampledSpline splines[2];
  CKD_SplineLinkTable links;
  ASSERT_EQ(CKD_SampledSpline::LoadPackageFromMemory(out.package.data(), out.package.size(), splines, 2, &links), 2);
  const CKD_SampledSpline& line = splines[0];
  EXPECT_TRUE(line.IsClosed());
  EXPECT_NEAR(line.GetLength(), out.lapLength, 0.5f);
  EXPECT_NEAR(static_cast<float>(line.GetNumSamples()), out.lapLength, 1.0f);  // a metre apart
  EXPECT_FALSE(splines[1].IsClosed());
  EXPECT_EQ(links.GetCount(), 2);
  // Every sample of the line lies on a road triangle and carries its
  // sector.
  int sector = 0;
  for (int i = 0; i < line.GetNumSamples(); ++i) {
    const CKD_SplineInfo& s = *line.GetSample(i);
    ASSERT_NE(s.m_uGroundTriangle, CKD_SplineInfo::kNoTriangle) << i;
    EXPECT_GE(s.m_uCheckPoint, sector);
    sector = s.m_uCheckPoint;
    EXPECT_EQ(s.m_iTvCameraId, -1);
    EXPECT_FLOAT_EQ(s.m_fRoomSide, 5.0f);
  }
  EXPECT_EQ(sector, 2);
  std::unique_ptr<CKD_HermiteCurveGraph> grid(ReadGraph(out.grid, nullptr));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetNodeCount(), 30);  // the line's two ends and 28 slots
  EXPECT_FLOAT_EQ(grid->GetNode(0)->m_vPosition.z, 0.0f);
  EXPECT_LT(grid->GetNode(29)->m_vPosition.z, grid->GetNode(2)->m_vPosition.z);
  std::unique_ptr<CKD_HermiteCurveGraph> guide(ReadGraph(out.guidance, "AIGuidanceSpline"));
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->Dictionary().Find("CheckPoint"), 0);
  ASSERT_EQ(out.scenes.size(), 2u);
  EXPECT_NE(out.scenes[1].second.find("BufFile = ring.buf"), std::string::npos);
  EXPECT_GT(out.adjacency.size(), 1000u);
  // Without props no object list, and the scenes name none.
  EXPECT_TRUE(out.mobileObjects.empty());
  EXPECT_EQ(out.scenes[0].second.find("MobObjFile"), std::string::npos);
}

// A covered stretch: the road triangles along it carry the terrain type
// "TUNNEL", and the line's ground under it is still road; a track without
// one keeps its three types.
TEST(TrackBuilder, ATunnelMarksItsRoadAsTunnel) {
  struct Case {
    const char* extra;
    int types;
  } cases[] = {{"", 3}, {"tunnel 40 80\n", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    trackbuild::Output out;
    std::string error;
    ASSERT_TRUE(trackbuild::Build(std::string(kRing) + c.extra, out, error)) << error;
    CKD_AdjMap map;
    ASSERT_GE(map.LoadFromMemory(out.adjacency.data(), out.adjacency.size()), 0);
    ASSERT_EQ(map.GetNumOfTerrainType(), c.types);
    char name[16] = {};
    int length = 0;
    ASSERT_TRUE(map.GetTerrainTypeName(c.types - 1, name, sizeof name, &length));
    EXPECT_STREQ(name, c.types == 4 ? "TUNNEL" : "GRASS");
    CKD_SampledSpline splines[2];
    CKD_SplineLinkTable links;
    ASSERT_EQ(CKD_SampledSpline::LoadPackageFromMemory(out.package.data(), out.package.size(), splines, 2, &links), 2);
    for (int i = 0; i < splines[0].GetNumSamples(); ++i) {
      const CKD_SplineInfo& sample = *splines[0].GetSample(i);
      ASSERT_NE(sample.m_uGroundTriangle, CKD_SplineInfo::kNoTriangle) << i;
      const float at = splines[0].GetLength() * static_cast<float>(i) / static_cast<float>(splines[0].GetNumSamples());
      const int terrain = map.GetTriangle(sample.m_uGroundTriangle).TerrainType();
      // Away from the stretch's ends (a map row is 2 m long).
      if (c.types == 4 && at > 43.0f && at < 77.0f) {
        EXPECT_EQ(terrain, 3) << at;
      }
      if (at < 37.0f || at > 83.0f) {
        EXPECT_EQ(terrain, 0) << at;
      }
    }
  }
}

// A gravel trap turns the verge on its side to "GRAVEL" along its stretch
// (band 0 of a map row is the right verge, band 4 the left), leaves the
// other verge and the road as they were, and is drawn in a colour of its
// own.
TEST(TrackBuilder, AGravelTrapCoversItsSideOfTheVerge) {
  trackbuild::Output out;
  std::string error;
  ASSERT_TRUE(trackbuild::Build(std::string(kRing) + "tunnel 200 220\ngravel 40 80 1\n", out, error)) << error;
  CKD_AdjMap map;
  ASSERT_GE(map.LoadFromMemory(out.adjacency.data(), out.adjacency.size()), 0);
  ASSERT_EQ(map.GetNumOfTerrainType(), 5);
  char name[16] = {};
  int length = 0;
  ASSERT_TRUE(map.GetTerrainTypeName(4, name, sizeof name, &length));
  EXPECT_STREQ(name, "GRAVEL");
  const int rows = map.GetNumTriangles() / 10;
  ASSERT_GT(rows, 0);
  int gravel = 0;
  for (int r = 0; r < rows; ++r) {
    const float at = out.lapLength * static_cast<float>(r) / static_cast<float>(rows);
    const int terrain[5] = {map.GetTriangle(r * 10).TerrainType(), map.GetTriangle(r * 10 + 2).TerrainType(),
                            map.GetTriangle(r * 10 + 4).TerrainType(), map.GetTriangle(r * 10 + 6).TerrainType(),
                            map.GetTriangle(r * 10 + 8).TerrainType()};
    EXPECT_EQ(terrain[0], 2) << at;
    EXPECT_EQ(terrain[1], 1) << at;
    EXPECT_EQ(terrain[3], 1) << at;
    if (at >= 40.0f && at < 80.0f) {
      EXPECT_EQ(terrain[4], 4) << at;
      ++gravel;
    } else {
      EXPECT_EQ(terrain[4], 2) << at;
    }
    if (at >= 200.0f && at < 220.0f) {
      EXPECT_EQ(terrain[2], 3) << at;
    }
  }
  EXPECT_GE(gravel, 19);
  EXPECT_NE(out.world.find("material gravelmesh FFB49B6E"), std::string::npos);
  EXPECT_NE(out.world.find("object gravel gravelmesh"), std::string::npos);
}

// Cones and boxes become the scene's dummies: on the centre line's ground
// beside it, facing along the lap, named by kind.
TEST(TrackBuilder, PropsBecomeMobileObjectDummies) {
  trackbuild::Output out;
  std::string error;
  ASSERT_TRUE(trackbuild::Build(std::string(kRing) + "cone 50 2\nbox 60 -3\ncone 162.832 0\n", out, error)) << error;
  EXPECT_NE(out.scenes[0].second.find("MobObjFile = ring.mob"), std::string::npos);
  std::vector<SKD_MobObjDummy> dummies;
  CEnFile f;
  ASSERT_TRUE(f.OpenFromBuffer(out.mobileObjects.data(), static_cast<int64_t>(out.mobileObjects.size())));
  ASSERT_TRUE(ReadMobObjDummies(f, &dummies));
  ASSERT_EQ(dummies.size(), 3u);
  EXPECT_STREQ(dummies[0].m_szName, "MO_Cone01");
  EXPECT_STREQ(dummies[1].m_szName, "MO_Box01");
  EXPECT_STREQ(dummies[2].m_szName, "MO_Cone02");
  EXPECT_EQ(dummies[1].m_iKind, 1);
  // The first straight runs along +z from the start line; left is +x,
  // where its left-hand half circle turns.
  EXPECT_NEAR(dummies[0].m_vPosition.x, 2.0f, 1e-3f);
  EXPECT_NEAR(dummies[0].m_vPosition.z, 50.0f, 0.01f);
  EXPECT_NEAR(dummies[1].m_vPosition.x, -3.0f, 1e-3f);
  EXPECT_NEAR(dummies[0].m_fYaw, 0.0f, 1e-5f);
  // Half way round the first half circle the lap heads along +x.
  EXPECT_NEAR(dummies[2].m_vPosition.x, 40.0f, 0.05f);
  EXPECT_NEAR(dummies[2].m_vPosition.z, 100.0f + 40.0f, 0.05f);
  EXPECT_NEAR(std::fabs(dummies[2].m_fYaw), 3.14159265f / 2.0f, 0.01f);
}

// Lines of the scene builder's text that start with the words given.
int CountLines(const std::string& text, const std::string& start) {
  int n = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (text.compare(at, start.size(), start) == 0) ++n;
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return n;
}

TEST(TrackBuilder, WritesTheGridSceneAndTheScenery) {
  const struct {
    const char* what;
    std::string extra;
    bool crowd;
    int standPieces;
  } cases[] = {
      {"no scenery", "", false, 0},
      {"stand and trees", "stand 20 80 1\ntrees 20\n", true, 6},
      {"two stands on either side", "stand 20 80 1\nstand 280 380 -1\n", true, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    trackbuild::Output out;
    std::string error;
    ASSERT_TRUE(trackbuild::Build(std::string(kRing) + c.extra, out, error)) << error;
    // A girl's place and a camera view for every slot, and the flight.
    EXPECT_EQ(28, CountLines(out.gridScene, "object null_start_umb"));
    EXPECT_EQ(28, CountLines(out.gridScene, "aim null_start_umb"));
    EXPECT_EQ(1, CountLines(out.gridScene, "object null_start_umb28@grid_ring "));
    EXPECT_EQ(28, CountLines(out.gridScene, "aim camera"));
    EXPECT_EQ(1, CountLines(out.gridScene, "object camera@grid_ring "));
    EXPECT_EQ(1, CountLines(out.gridScene, "animation grid_ring@grid_ring "));
    // The stands seat the whole crowd and the lap has room for every tree.
    EXPECT_EQ(4 * c.standPieces, CountLines(out.world, "object stand"));  // four tiers a piece, the track's
    EXPECT_EQ(4 * c.standPieces, CountLines(out.world, "prop stand"));
    EXPECT_EQ(1, CountLines(out.world, "light directional LightForDynamics "));
    const int seats = CountLines(out.scenery, "object seat");
    EXPECT_EQ(seats, CountLines(out.scenery, "parent seat"));
    EXPECT_EQ(c.standPieces > 0, seats >= trackbuild::kSceneryFans) << seats;
    const int spots = CountLines(out.scenery, "object spot");
    EXPECT_EQ(c.extra.find("trees 20") != std::string::npos ? 20 : 0, spots);
    for (const auto& scene : out.scenes) {
      EXPECT_NE(scene.second.find("grid_ring.bin"), std::string::npos);
      EXPECT_EQ(c.crowd, scene.second.find("ring_crowd.bin") != std::string::npos);
    }
  }
}

// The triangle meshes of a world text by name, and the places of its
// objects.
struct TextMesh {
  std::vector<ORV::GVector3> v;
  std::vector<std::array<int, 3>> faces;
};
std::map<std::string, TextMesh> ReadMeshes(const std::string& text) {
  std::map<std::string, TextMesh> meshes;
  std::istringstream lines(text);
  TextMesh* mesh = nullptr;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream w(line);
    std::string word, name, shape;
    w >> word;
    if (word == "mesh" && w >> name >> shape && shape == "triangles") {
      mesh = &meshes[name];
    } else if (mesh && word == "v") {
      ORV::GVector3 p;
      w >> p.x >> p.y >> p.z;
      mesh->v.push_back(p);
    } else if (mesh && word == "i") {
      std::array<int, 3> f{};
      w >> f[0] >> f[1] >> f[2];
      mesh->faces.push_back(f);
    } else if (word == "end") {
      mesh = nullptr;
    }
  }
  return meshes;
}
std::vector<ORV::GVector3> ObjectPlaces(const std::string& text, const std::string& prefix) {
  std::vector<ORV::GVector3> places;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream w(line);
    std::string word, name, mesh;
    ORV::GVector3 p;
    if (w >> word >> name >> mesh >> p.x >> p.y >> p.z && word == "object" && name.rfind(prefix, 0) == 0)
      places.push_back(p);
  }
  return places;
}
float FaceUp(const TextMesh& m, const std::array<int, 3>& f) {
  const ORV::GVector3 a = m.v[f[1]] - m.v[f[0]], b = m.v[f[2]] - m.v[f[0]];
  return a.z * b.x - a.x * b.z;  // the y of a x b
}
// The mesh's height under (x, z), or NaN where it has no triangle.
float HeightAt(const TextMesh& m, float x, float z) {
  for (const auto& f : m.faces) {
    const ORV::GVector3 &p = m.v[f[0]], &q = m.v[f[1]], &r = m.v[f[2]];
    const float d = (q.z - r.z) * (p.x - r.x) + (r.x - q.x) * (p.z - r.z);
    if (std::fabs(d) < 1e-6f) continue;
    const float a = ((q.z - r.z) * (x - r.x) + (r.x - q.x) * (z - r.z)) / d;
    const float b = ((r.z - p.z) * (x - r.x) + (p.x - r.x) * (z - r.z)) / d;
    if (a >= -1e-4f && b >= -1e-4f && a + b <= 1.0001f) return a * p.y + b * q.y + (1.0f - a - b) * r.y;
  }
  return std::nanf("");
}

// Beyond the verges the world goes on: grass from the verges' edge out past
// the race camera's far plane (2500 m) every way, facing up as the track
// does, just under every corner and middle of the track's own surfaces
// (never through them, on a lap that rises and falls too), and level with
// the stands and the trees' places, so they stand on it.
TEST(TrackBuilder, TheGroundGoesOnBeyondTheVergesToTheHorizon) {
  for (const char* extra : {"", "elevation 6\nstand 20 80 1\ntrees 20\n"}) {
    SCOPED_TRACE(extra);
    trackbuild::Output out;
    std::string error;
    ASSERT_TRUE(trackbuild::Build(std::string(kRing) + extra, out, error)) << error;
    const std::map<std::string, TextMesh> meshes = ReadMeshes(out.world);
    ASSERT_EQ(meshes.count("terrainmesh"), 1u);
    const TextMesh& ground = meshes.at("terrainmesh");
    EXPECT_NE(out.world.find("material terrainmesh FF2E8B34 shadowed"), std::string::npos) << "the verges' grass";
    EXPECT_NE(out.world.find("prop terrain ORV_Category Static"), std::string::npos);
    const TextMesh& road = meshes.at("tarmacmesh");
    const float roadUp = FaceUp(road, road.faces[0]);
    for (const auto& f : ground.faces) ASSERT_GT(FaceUp(ground, f) * roadUp, 0.0f) << "facing up";
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f}, groundLo[2] = {1e9f, 1e9f}, groundHi[2] = {-1e9f, -1e9f};
    for (const char* name : {"tarmacmesh", "kerbmesh", "grassmesh"}) {
      const TextMesh& m = meshes.at(name);
      std::vector<ORV::GVector3> points = m.v;
      for (const auto& f : m.faces) points.push_back((m.v[f[0]] + m.v[f[1]] + m.v[f[2]]) * (1.0f / 3.0f));
      for (const ORV::GVector3& p : points) {
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x), lo[1] = std::min(lo[1], p.z), hi[1] = std::max(hi[1], p.z);
        const float under = HeightAt(ground, p.x, p.z);
        ASSERT_FALSE(std::isnan(under)) << name << " at " << p.x << ", " << p.z;
        ASSERT_LE(under, p.y - 0.05f) << name << " at " << p.x << ", " << p.z;
        ASSERT_GE(under, p.y - 0.6f) << name << " at " << p.x << ", " << p.z;
      }
    }
    for (const ORV::GVector3& p : ground.v) {
      groundLo[0] = std::min(groundLo[0], p.x), groundHi[0] = std::max(groundHi[0], p.x);
      groundLo[1] = std::min(groundLo[1], p.z), groundHi[1] = std::max(groundHi[1], p.z);
    }
    for (int k = 0; k < 2; ++k) {
      EXPECT_LE(groundLo[k], lo[k] - 2500.0f) << k;
      EXPECT_GE(groundHi[k], hi[k] + 2500.0f) << k;
    }
    std::vector<ORV::GVector3> standing = ObjectPlaces(out.world, "stand");
    for (const ORV::GVector3& p : ObjectPlaces(out.scenery, "spot")) standing.push_back(p);
    EXPECT_EQ(standing.size(), std::string(extra).empty() ? 0u : 24u + 20u);
    for (const ORV::GVector3& p : standing) {
      const float under = HeightAt(ground, p.x, p.z);
      // Sunk no deeper than a few centimetres, standing no higher than a
      // kerb.
      EXPECT_LE(under, p.y + 0.05f) << p.x << ", " << p.z;
      EXPECT_GE(under, p.y - 0.3f) << p.x << ", " << p.z;
    }
  }
}

// The after-effect script as the race's cameras read it: a track that
// names its sun has the sun's glow and flares in sunny weather, the sun
// 1500 m back along the light's way from the eye; other weathers, and a
// track without a sun, have no flare.
TEST(TrackBuilder, TheSunnyScriptShowsTheSunsFlare) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("trackbuild_afx_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* sun;
    const char* camera;
    bool flare;
  };
  const Case cases[] = {{"sun -0.4 -1 0.3\n", "SunnyInGame", true},
                        {"sun -0.4 -1 0.3\n", "SunnyGameFall", true},
                        {"sun -0.4 -1 0.3\n", "RainyInGame", false},
                        {"sun -0.4 -1 0.3\n", "CloudyInGame", false},
                        {"", "SunnyInGame", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sun) + c.camera);
    trackbuild::Output out;
    std::string error;
    ASSERT_TRUE(trackbuild::Build(std::string(kRing) + c.sun, out, error)) << error;
    const std::filesystem::path file = dir / "ring_afx.afl";
    std::ofstream(file, std::ios::binary) << out.afterEffects;
    std::string why;
    ASSERT_TRUE(XmlLib::ConvertXmlFileToBml(file.c_str(), &why)) << why;
    cameralib::CKD_AfxVirtualCameraMng cameras;
    cameras.SetWeatherFilter(false);
    ASSERT_TRUE(cameras.LoadScript(file.c_str(), dir.c_str()));
    const cameralib::CKD_AfxVirtualCameraMng::SKD_VirtualCamera* entry = cameras.FindByName(c.camera);
    ASSERT_NE(entry, nullptr);
    cameralib::CKD_AfterEffectsConfig config;
    cameras.ApplyTo(entry, config);
    EXPECT_EQ(config.m_FlareConfig.m_bGlowActive != 0, c.flare);
    EXPECT_EQ(config.m_FlareConfig.m_bFlaresActive != 0, c.flare);
    if (!c.flare) continue;
    const ORV::GVector3 sun = config.m_FlareConfig.m_vSunOffset;
    const float length = std::sqrt(0.4f * 0.4f + 1.0f + 0.3f * 0.3f);
    EXPECT_NEAR(sun.x, 0.4f / length * 1500.0f, 0.1f);
    EXPECT_NEAR(sun.y, 1.0f / length * 1500.0f, 0.1f);
    EXPECT_NEAR(sun.z, -0.3f / length * 1500.0f, 0.1f);
  }
  std::filesystem::remove_all(dir);
}

TEST(TrackBuilder, RefusesMalformedDescriptions) {
  const std::string base = "name ring\nstraight 100\narc 180 40\nstraight 200\narc 180 40\nstraight 100\n";
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"name ring\nstraight -4\n", "line 2: "},
      {"name ring\nstraight x\n", "line 2: "},
      {"name ring\n\n# fine\nwibble 3\n", "line 4: unknown statement"},
      {"name ring\narc 90\n", "line 2: arc"},
      {"name ring\nverge 12\narc 90 10\n", "line 3: radius"},
      {"name ring\nwidth 12 13\n", "line 2: unexpected"},
      {"name ../up\n", "line 1: "},
      {"name ring\ngrid 26\n", "line 2: grid"},
      {base + "sectors 300 200\n", "line 7: sectors"},
      {base + "sectors 100 2000\n", "beyond the lap"},
      {"straight 100\n", "no name"},
      {"name ring\n", "no segments"},
      {"name ring\nstraight 100\narc 90 50\n", "does not close"},
      {"name ring\nstraight nan\n", "line 2: "},
      {base + "cone 50\n", "line 7: cone"},
      {base + "box -1 0\n", "line 7: box"},
      {base + "cone 50 0 1\n", "line 7: unexpected"},
      {base + "cone 2000 0\n", "line 7: the object is off"},
      {base + "cone 50 30\n", "line 7: the object is off"},
      {base + "stand 50 40 1\n", "line 7: stand"},
      {base + "stand 50 60 0\n", "line 7: stand"},
      {base + "stand 0 600 1\n", "line 7: stand"},
      {base + "stand 600 700 1\n", "line 7: the stand ends beyond the lap"},
      {base + "stand 50 60 1\n", "the stands seat"},
      {base + "tunnel 60 50\n", "line 7: tunnel"},
      {base + "tunnel 60\n", "line 7: tunnel"},
      {base + "tunnel 600 700\n", "line 7: the tunnel ends beyond the lap"},
      {base + "gravel 60 50 1\n", "line 7: gravel"},
      {base + "gravel 50 60 0\n", "line 7: gravel"},
      {base + "gravel 50 60\n", "line 7: gravel"},
      {base + "gravel 600 700 -1\n", "line 7: the gravel trap ends beyond the lap"},
      {base + "trees 8\n", "line 7: trees"},
      {base + "trees 16 2\n", "line 7: unexpected"},
      {base + "flyer Heli 10 0\n", "line 7: flyer"},
      {base + "flyer He/li 10 0 5\n", "line 7: flyer"},
      {base + "flyer Heli 10 0 -1\n", "line 7: flyer"},
      {base + "flyer Heli 10 900 5\n", "line 7: flyer"},
      {base + "flyer Heli 10 0 5\nflyer Heli 20 0 5\n", "line 8: flyer \"Heli\" named twice"},
      {base + "flyer Heli 900 0 5\n", "line 7: the flyer stands beyond the lap"},
      {base + "sun 0.3 1 0.2\n", "line 7: sun"},
      {base + "sun 0 0 0\n", "line 7: sun"},
      {base + "sun 0.3 -1\n", "line 7: sun"},
      {base + "sun 0.3 -1 0 2\n", "line 7: unexpected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    trackbuild::Output out;
    std::string error;
    EXPECT_FALSE(trackbuild::Build(c.text, out, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
