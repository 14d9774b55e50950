/*
 * Builds small meshes in code, turns them into adjacency-map bytes, loads those into a CKD_AdjMap
 * and checks the map, the walker and the collision queries against distances that can be worked
 * out by hand. Build makes the bytes and Loaded does the load, so a test body starts with a ready
 * map. The ground lies in x and z with y as height, and grid cells hold two triangles. Within a
 * test, order matters: walkers, tracking records and triangle indices carry the result of one call
 * into the next, so moving or removing a step changes what later checks see.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "libs/physics/AdjMap.h"
#include "libs/physics/PhysicsReport.h"
#include "orv/FileSystemPC.h"
#include "libs/physics/AdjMapWriter.h"

namespace {

using ORV::GVector3;

// A failure here is recorded without stopping the test, since gtest's ASSERT macros need a
// function returning void. After a failed build the caller goes on with whatever bytes there are.
std::vector<uint8_t> Build(const adjbuild::Mesh& mesh) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(adjbuild::BuildAdjMapFile(mesh, bytes, error)) << error;
  return bytes;
}

// 8 x 2 cells of 1 m; columns 0-1 and 6-7 are grass, 2-5 tarmac.
adjbuild::Mesh RoadStrip() {
  adjbuild::Mesh m = adjbuild::MakeFlatGrid(8, 2, 1.0f, 0.0f, 0.0f);
  m.terrainNames = {"TARMAC", "GRASS"};
  m.materialNames = {"TARMAC", "GRASS"};
  for (size_t i = 0; i < m.faces.size(); ++i) {
    // Faces come in pairs per cell and cells run along x first, so i / 2 is the cell and % 8 its
    // column. Face 20 is in cell 10, which is column 2 of the second row and stays tarmac.
    const int column = static_cast<int>((i / 2) % 8);
    if (column < 2 || column > 5) {
      m.faces[i].terrain = 1;
      m.faces[i].material = 1;
    }
  }
  return m;
}

// Builds and loads a mesh in one step. The file bytes are a local of the constructor and are gone
// when it ends, so the tests use the map without them. EXPECT is used because a constructor cannot
// hold ASSERT macros.
struct Loaded {
  CKD_AdjMap map;
  explicit Loaded(const adjbuild::Mesh& mesh) {
    const std::vector<uint8_t> bytes = Build(mesh);
    const char* error = nullptr;
    EXPECT_EQ(map.LoadFromMemory(bytes.data(), bytes.size(), &error), 0) << (error ? error : "");
  }
};

TEST(AdjMapLoad, AcceptsBuiltMapAndNamesTerrains) {
  Loaded l(RoadStrip());
  const CKD_AdjMap& map = l.map;
  EXPECT_EQ(map.GetNumTriangles(), 32);
  EXPECT_EQ(map.GetNumOfTerrainType(), 2);
  EXPECT_EQ(map.GetFormat(), 20);
  char name[16];
  int len = 0;
  ASSERT_TRUE(map.GetTerrainTypeName(1, name, sizeof name, &len));
  EXPECT_STREQ(name, "GRASS");
  EXPECT_EQ(len, 5);
  // Index -1 is a valid request here and yields the fixed name BORDER, which is not in the mesh's
  // own name list.
  ASSERT_TRUE(map.GetTerrainTypeName(-1, name, sizeof name, &len));
  EXPECT_STREQ(name, "BORDER");
  EXPECT_EQ(len, 6);
  // A short buffer gets a terminated prefix; the full length is still told.
  char small[4];
  ASSERT_TRUE(map.GetTerrainTypeName(0, small, sizeof small, &len));
  EXPECT_STREQ(small, "TAR");
  EXPECT_EQ(len, 6);
  // The table holds types 0 and 1, so 2 is the first index past it. The call must fail and also
  // empty the buffer, which still holds BORDER from the earlier call.
  EXPECT_FALSE(map.GetTerrainTypeName(2, name, sizeof name, &len));
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(map.GetMaterialName(1), "GRASS");
  // The first argument is a triangle index, not a terrain type. Triangle 4 is in cell 2, a tarmac
  // column, and triangle 0 is in cell 0, which is grass; read as a type, 0 would be TARMAC and the
  // second check would fail.
  EXPECT_TRUE(CKD_AdjMap::IsRoadSurface(4, &map));
  EXPECT_FALSE(CKD_AdjMap::IsRoadSurface(0, &map));
  EXPECT_EQ(map.GetTriangleMark(&map.GetTriangle(0)), -1);  // format 20
}

TEST(AdjMapLoad, RefusesDamagedFilesAndKeepsTheOldMap) {
  const std::vector<uint8_t> good = Build(RoadStrip());
  const size_t t0 = adjbuild::TriangleOffset(0);
  // The triangle records are followed by the terrain name table, so the offset of the triangle
  // after the last one (31) is where the names start.
  const size_t names = adjbuild::TriangleOffset(32);
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, which is why both offsets are
    // passed in as arguments, even to the cases that ignore them.
    void (*damage)(std::vector<uint8_t>&, size_t t0, size_t names);
  };
  // Each entry spoils one thing in a copy of a good file, and offsets are in bytes. The counts sit
  // at 16, 20 and 24, so cutting to 27 bytes loses the last byte of the material count. Neighbour
  // 40 is out of range for 32 triangles, while 5 is in range but does not touch triangle 0, so
  // range checks alone are not enough.
  const Case cases[] = {
      {"magic", [](std::vector<uint8_t>& b, size_t, size_t) { b[3] = 'x'; }},
      {"version", [](std::vector<uint8_t>& b, size_t, size_t) { b[8] = 2; }},
      {"no triangles", [](std::vector<uint8_t>& b, size_t, size_t) { adjbuild::PutI32(b, 16, 0); }},
      {"huge count", [](std::vector<uint8_t>& b, size_t, size_t) { adjbuild::PutI32(b, 16, 0x7FFFFFFF); }},
      {"count beyond file", [](std::vector<uint8_t>& b, size_t, size_t) { adjbuild::PutI32(b, 16, 33); }},
      {"negative names", [](std::vector<uint8_t>& b, size_t, size_t) { adjbuild::PutI32(b, 20, -4); }},
      {"no materials", [](std::vector<uint8_t>& b, size_t, size_t) { adjbuild::PutI32(b, 24, 0); }},
      {"materials beyond file", [](std::vector<uint8_t>& b, size_t, size_t) { adjbuild::PutI32(b, 24, 3); }},
      {"truncated", [](std::vector<uint8_t>& b, size_t, size_t) { b.resize(b.size() - 1); }},
      {"header only", [](std::vector<uint8_t>& b, size_t, size_t) { b.resize(27); }},
      {"neighbour index", [](std::vector<uint8_t>& b, size_t t, size_t) { adjbuild::PutU16(b, t + 2, 40); }},
      {"neighbour mismatch", [](std::vector<uint8_t>& b, size_t t, size_t) { adjbuild::PutU16(b, t + 2, 5); }},
      {"shared edge number",
       [](std::vector<uint8_t>& b, size_t t, size_t) {
         // Triangle 0's edge 0 (the cell's diagonal) has a neighbour; claim
         // edge number 3 for it.
         b[t + 22] |= 0x03;
       }},
      {"material index", [](std::vector<uint8_t>& b, size_t t, size_t) { b[t + 22] |= 0x80; }},
      {"terrain type", [](std::vector<uint8_t>& b, size_t t, size_t) { b[t + 24] = 7; }},
      {"vertical plane", [](std::vector<uint8_t>& b, size_t t, size_t) { adjbuild::PutF32(b, t + 10, 0.0f); }},
      {"nan vertex", [](std::vector<uint8_t>& b, size_t t, size_t) { adjbuild::PutF32(b, t + 26, NAN); }},
      {"name count", [](std::vector<uint8_t>& b, size_t, size_t n) { adjbuild::PutU16(b, n, 400); }},
      {"name offset", [](std::vector<uint8_t>& b, size_t, size_t n) { adjbuild::PutU16(b, n + 4, 900); }},
      {"no terrain names", [](std::vector<uint8_t>& b, size_t, size_t n) { adjbuild::PutU16(b, n, 0); }},
      {"unterminated material",
       [](std::vector<uint8_t>& b, size_t, size_t) {
         // The file ends with the material names. Filling its last 64 bytes with letters leaves no
         // zero byte there to end the last name.
         for (size_t i = b.size() - 64; i < b.size(); ++i) b[i] = 'A';
       }},
  };
  CKD_AdjMap map;
  // The map must hold good data before the loop, because each case also checks that a refused load
  // leaves it in place.
  ASSERT_EQ(map.LoadFromMemory(good.data(), good.size()), 0);
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.damage(bad, t0, names);
    // Reset for each case, so a non-null pointer afterwards proves that this load gave a reason
    // and not an earlier one.
    const char* error = nullptr;
    EXPECT_EQ(map.LoadFromMemory(bad.data(), bad.size(), &error), -1) << c.what;
    EXPECT_NE(error, nullptr) << c.what;
    // These counts belong to the map loaded before the loop. They stay right only if a load checks
    // the whole file before it replaces anything.
    EXPECT_EQ(map.GetNumTriangles(), 32) << c.what;
    EXPECT_EQ(map.GetNumOfTerrainType(), 2) << c.what;
  }
  // The untouched file still loads (the cases above damaged copies only).
  EXPECT_EQ(map.LoadFromMemory(good.data(), good.size()), 0);
}

// A border naming a terrain type beyond the name table does not cost the
// whole map: it loads, and a walker stopped at that border reports it and
// takes terrain type 0.
TEST(AdjMapLoad, BorderOutsideTheNameTableLoadsAndReadsAsTypeZero) {
  // bytes and plain come from the same mesh, so triangle i of the loaded map is also record i in
  // the bytes. The loaded map is used to find the edges, and the bytes are what gets changed.
  std::vector<uint8_t> bytes = Build(RoadStrip());
  Loaded plain(RoadStrip());
  // The right-hand border edges (x = 8) get type 9 (the table has 2).
  int changed = 0;
  for (int i = 0; i < plain.map.GetNumTriangles(); ++i) {
    const AdjTriangle& t = plain.map.GetTriangle(i);
    for (int e = 0; e < 3; ++e) {
      // Edge e runs from vertex e to the next one, with edge 2 wrapping round to vertex 0. Both
      // ends must be at x = 8 for the edge to lie on the right-hand border.
      const int j = (e + 1) % 3;
      if (t.IsBorder(e) && t.m_avVert[e].x == 8.0f && t.m_avVert[j].x == 8.0f) {
        // A record starts with three 16-bit edge fields. A border edge stores 0xFEFF plus its
        // terrain type in the place of a neighbour index, so type 9 becomes 0xFF08.
        adjbuild::PutU16(bytes, adjbuild::TriangleOffset(i) + 2 * static_cast<size_t>(e), 0xFEFF + 9);
        ++changed;
      }
    }
  }
  // The strip is two cells deep, so exactly two edges lie on x = 8. Any other count means the
  // search above picked the wrong edges and the rest would prove nothing.
  ASSERT_EQ(changed, 2);
  CKD_AdjMap map;
  const char* error = nullptr;
  ASSERT_EQ(map.LoadFromMemory(bytes.data(), bytes.size(), &error), 0) << (error ? error : "");
  CKD_StcTriangle w;
  ASSERT_TRUE(w.Locate(7.5f, 1.5f, &map));
  // The report count is shared by the whole program. Clearing it just before the move makes the
  // later check count only reports from here on.
  Physics::ResetReports();
  EXPECT_TRUE(w.MoveTo(GVector3(12.0f, 0.0f, 1.5f)));
  EXPECT_EQ(w.m_iBorderMaterial, 0);
  EXPECT_GE(Physics::GetReportCount(), 1u);
  // The left border keeps its own type (grass).
  ASSERT_TRUE(w.Locate(0.5f, 1.5f, &map));
  EXPECT_TRUE(w.MoveTo(GVector3(-3.0f, 0.0f, 1.5f)));
  EXPECT_EQ(w.m_iBorderMaterial, 1);
}

// Starts each case from a sound grid of one cell and spoils one thing, expecting a refusal with a
// message. The extra copy of face 0 puts a third face on the diagonal that the cell's two faces
// already share, and a name of 70000 letters exceeds the 65536 bytes in 64 KiB.
TEST(AdjBuild, RefusesMeshesItCannotWrite) {
  struct Case {
    const char* what;
    void (*spoil)(adjbuild::Mesh&);
  };
  const Case cases[] = {
      {"no faces", [](adjbuild::Mesh& m) { m.faces.clear(); }},
      {"vertex index", [](adjbuild::Mesh& m) { m.faces[0].v[2] = 99; }},
      {"terrain", [](adjbuild::Mesh& m) { m.faces[0].terrain = 1; }},
      {"material", [](adjbuild::Mesh& m) { m.faces[0].material = 1; }},
      {"degenerate", [](adjbuild::Mesh& m) { m.faces[0].v[2] = m.faces[0].v[1]; }},
      {"vertical", [](adjbuild::Mesh& m) { m.vertices[2].y = 100000.0f; }},
      {"three faces on an edge", [](adjbuild::Mesh& m) { m.faces.push_back(m.faces[0]); }},
      {"names beyond 64 KiB", [](adjbuild::Mesh& m) { m.terrainNames.push_back(std::string(70000, 'N')); }},
  };
  for (const Case& c : cases) {
    adjbuild::Mesh m = adjbuild::MakeFlatGrid(1, 1, 1.0f, 0.0f, 0.0f);
    c.spoil(m);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(adjbuild::BuildAdjMapFile(m, bytes, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // A sloped mesh written by the builder loads and gives its heights back.
  adjbuild::Mesh slope = adjbuild::MakeFlatGrid(2, 2, 1.0f, 0.0f, 0.0f);
  // Height is half of z, so the point at z = 1.6 must come back with y = 0.8. This shows that
  // Locate takes the height from the triangle's plane and not from a corner.
  for (adjbuild::Vertex& v : slope.vertices) v.y = 0.5f * v.z;
  Loaded l(slope);
  CKD_StcTriangle w;
  ASSERT_TRUE(w.Locate(1.3f, 1.6f, &l.map));
  EXPECT_NEAR(w.m_vPos.y, 0.8f, 1e-5f);
}

TEST(AdjMapLoad, ThroughTheEngineFileSystem) {
  char dir[] = "/tmp/orv_adj_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/Track.adj";
  const std::vector<uint8_t> bytes = Build(RoadStrip());
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  ORV::CPCFileSystem fs;
  fs.Initialize();
  CKD_AdjMap map;
  // The file was written as Track.adj, so on a case-sensitive disk this load succeeds only if the
  // file system finds the name regardless of case.
  EXPECT_EQ(map.Load((std::string(dir) + "/TRACK.ADJ").c_str()), 0);  // case-insensitive path
  EXPECT_EQ(map.GetNumTriangles(), 32);
  EXPECT_EQ(map.Load((std::string(dir) + "/missing.adj").c_str()), -1);
  EXPECT_EQ(map.GetNumTriangles(), 32);
  fs.Destroy();
  // The current file system is a program-wide pointer and fs is a local of this test, so the
  // pointer is cleared before fs goes out of scope.
  ORV::SetCurrentFileSystem(nullptr);
  // The file has to go first, because a directory can be removed only when it is empty.
  std::remove(path.c_str());
  std::remove(dir);
}

TEST(AdjWalker, WalksInsideStopsAtBordersAndParksWhenLost) {
  Loaded l(RoadStrip());
  CKD_StcTriangle w;
  ASSERT_TRUE(w.Locate(0.5f, 0.3f, &l.map));
  // A target exactly on a shared edge counts as inside.
  EXPECT_FALSE(w.MoveTo(GVector3(1.0f, 2.0f, 0.5f)));
  EXPECT_EQ(w.m_uFlags & 1u, 0u);
  EXPECT_EQ(w.m_iBorderMaterial, -1);
  EXPECT_FLOAT_EQ(w.m_fDepth, -2.0f);  // target above the ground

  EXPECT_FALSE(w.MoveTo(GVector3(7.5f, -1.0f, 1.5f)));
  EXPECT_TRUE(w.m_oTriangle.IsInside(7.5f, 1.5f));
  EXPECT_EQ(w.m_vPos, GVector3(7.5f, 0.0f, 1.5f));
  EXPECT_FLOAT_EQ(w.m_fDepth, 1.0f);

  // Out across the right border at (8, 1.5): 0.03 m back toward the centre.
  EXPECT_TRUE(w.MoveTo(GVector3(12.0f, 0.0f, 1.5f)));
  EXPECT_EQ(w.m_uFlags & 1u, 1u);
  EXPECT_EQ(w.m_iBorderMaterial, 1);  // grass border
  // The walker does not stay on the border but is set back a little inside it. The pull goes
  // toward the triangle's centre, not straight along x, so the gap is measured in both x and z.
  const float gone = std::hypot(w.m_vPos.x - 8.0f, w.m_vPos.z - 1.5f);
  EXPECT_NEAR(gone, 0.03f, 1e-5f);
  // The border normal points back into the map, here toward negative x, and has no height part.
  EXPECT_NEAR(w.m_vBorderNormal.x, -1.0f, 1e-6f);
  EXPECT_EQ(w.m_vBorderNormal.y, 0.0f);

  // A walker whose triangle is not in any map cannot leave it: parked.
  CKD_StcTriangle lost(l.map.GetTriangle(3), GVector3(0, 0, 0), nullptr);
  // False here does not mean the target was reached, only that no border was hit. With a null map
  // there are no neighbours to walk to, so the walker ends at its triangle's centre.
  EXPECT_FALSE(lost.MoveTo(GVector3(50.0f, 0.0f, 50.0f)));
  EXPECT_EQ(lost.m_vPos, l.map.GetTriangle(3).GetCentre());
  EXPECT_EQ(lost.m_iBorderMaterial, -1);
}

TEST(AdjWalker, StateRoundTripAndGreyValues) {
  adjbuild::Mesh m = adjbuild::MakeFlatGrid(2, 1, 1.0f, 0.0f, 0.0f);
  m.faces[1].grey[0] = 0;
  m.faces[1].grey[2] = 31;
  // Marks are read only from format 21. With it an unmarked triangle gives 0, whereas the format
  // 20 map in the load test gives -1.
  m.format = 21;
  m.faces[1].mark = true;
  Loaded l(m);
  CKD_StcTriangle w;
  ASSERT_TRUE(w.Locate(0.2f, 0.8f, &l.map));
  EXPECT_EQ(w.m_iTriIndex, 1);
  // Stored grey runs from 0 to 31 and is read back as 0 to 1, so 31 becomes exactly 1. Vertex
  // number 3 does not exist and reads as 0.
  EXPECT_EQ(w.GetVertGreyVal(0), 0.0f);
  EXPECT_EQ(w.GetVertGreyVal(2), 1.0f);
  EXPECT_EQ(w.GetVertGreyVal(3), 0.0f);
  // The walker holds its own copy of the triangle, so the mark has to be found without the pointer
  // being one into the map's array.
  EXPECT_EQ(l.map.GetTriangleMark(&w.m_oTriangle), 1);
  EXPECT_EQ(l.map.GetTriangleMark(&l.map.GetTriangle(0)), 0);
  EXPECT_EQ(l.map.GetTriangleMark(nullptr), 0);
  // The grid ends at x = 2, so this move stops at a border. That way the saved state carries a
  // flag and a border material worth comparing.
  w.MoveTo(GVector3(5.0f, 0.0f, 0.8f));
  SKD_StcTriangleState st;
  w.GetState(st);
  CKD_StcTriangle r;
  r.SetState(st, &l.map);
  EXPECT_EQ(r.m_iTriIndex, w.m_iTriIndex);
  EXPECT_EQ(r.m_vPos, w.m_vPos);
  EXPECT_EQ(r.m_iBorderMaterial, w.m_iBorderMaterial);
  EXPECT_EQ(r.m_uFlags, w.m_uFlags);
  // The grid has only four triangles. An index that does not fit the given map must turn into -1
  // instead of being kept.
  st.m_iTriIndex = 99;  // not in this map
  r.SetState(st, &l.map);
  EXPECT_EQ(r.m_iTriIndex, -1);
}

TEST(AdjSegments, NearestOfTwoCrossedTrianglesAndTrims) {
  adjbuild::Mesh m;
  m.terrainNames = {"TARMAC"};
  m.materialNames = {"TARMAC"};
  m.vertices = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {0, 5, 0}, {4, 5, 0}, {0, 5, 4}};
  m.faces.resize(2);
  m.faces[0].v[0] = 0, m.faces[0].v[1] = 1, m.faces[0].v[2] = 2;  // road
  m.faces[1].v[0] = 3, m.faces[1].v[1] = 4, m.faces[1].v[2] = 5;  // bridge above it
  Loaded l(m);
  CollisionContact c{};
  c.m_vA = GVector3(1.0f, 10.0f, 1.0f);
  c.m_vB = GVector3(1.0f, -1.0f, 1.0f);
  // The segment drops 11 m from y = 10 to y = -1. It meets triangle 1 at y = 5, at 5/11 of its
  // length, and triangle 0 only at 10/11, so the nearer hit must win although triangle 0 comes
  // first in the map.
  EXPECT_EQ(l.map.FindNearestSegmentHit(c), 1);
  EXPECT_EQ(c.m_vHitPoint.y, 5.0f);
  EXPECT_NEAR(c.m_fHitT, 5.0f / 11.0f, 1e-6f);
  // Starting at y = 3 puts the whole segment below triangle 1, which leaves triangle 0 as the only
  // one it can hit.
  c.m_vA = GVector3(1.0f, 3.0f, 1.0f);
  int index = -1;
  EXPECT_TRUE(l.map.SegmentCollision(c, 0.0f, 0.0f, &index));
  EXPECT_EQ(index, 0);

  // With trims, a segment shorter than 1 mm leaves the tracking record alone.
  SKD_AdjTracking tr{};
  // The map has two triangles, so 42 can only be the value set here. If it survives the call, the
  // record was not written.
  tr.m_iCurrentTriIndex = 42;
  c.m_pTracking = &tr;
  c.m_vB = c.m_vA + GVector3(0.0f, -0.0005f, 0.0f);
  EXPECT_FALSE(l.map.SegmentCollision(c, 0.1f, 0.1f, nullptr));
  EXPECT_EQ(tr.m_iCurrentTriIndex, 42);
  // A real trimmed hit fills the record; the depth uses the untrimmed end.
  c.m_vB = GVector3(1.0f, -1.0f, 1.0f);
  EXPECT_TRUE(l.map.SegmentCollision(c, 0.1f, 0.1f, nullptr));
  EXPECT_EQ(tr.m_iCurrentTriIndex, 0);
  EXPECT_EQ(tr.m_uFlags, 2u);
  // The real end is 1 m below the ground at y = 0. Measured from an end shortened by 0.1 m, the
  // depth would be 0.9.
  EXPECT_FLOAT_EQ(tr.m_fDepth, 1.0f);
  EXPECT_EQ(tr.m_iMark, -1);
  // Missing everything resets it.
  c.m_vA = GVector3(9.0f, 1.0f, 9.0f);
  c.m_vB = GVector3(9.0f, -1.0f, 9.0f);
  EXPECT_FALSE(l.map.SegmentCollision(c, 0.1f, 0.1f, nullptr));
  EXPECT_EQ(tr.m_iCurrentTriIndex, -1);
  EXPECT_EQ(tr.m_iEdge, -1);
}

// Follows one tracking record through several calls with zero trims. Each call starts from the
// triangle the last one left in the record, so the segments must be tried in this order. A ground
// hit sets the record's flags to 2 and a border hit sets them to 1.
TEST(AdjSegments, TrackedWalkFindsGroundAndBorders) {
  Loaded l(RoadStrip());
  SKD_AdjTracking tr{};
  tr.m_iCurrentTriIndex = 0;
  CollisionContact c{};
  c.m_pTracking = &tr;
  c.m_vA = GVector3(0.5f, 1.0f, 0.5f);
  c.m_vB = GVector3(3.5f, -0.2f, 0.5f);
  EXPECT_TRUE(l.map.SegmentCollision(c, 0.0f, 0.0f, nullptr));
  EXPECT_EQ(tr.m_uFlags, 2u);
  EXPECT_FLOAT_EQ(tr.m_fDepth, 0.2f);
  EXPECT_EQ(c.m_iTerrainType, 0);
  EXPECT_TRUE(l.map.GetTriangle(tr.m_iCurrentTriIndex).IsInside(3.5f, 0.5f));
  // Above the ground: no hit.
  c.m_vA = c.m_vB = GVector3(3.6f, 0.5f, 0.5f);
  c.m_vB.x = 3.7f;
  EXPECT_FALSE(l.map.SegmentCollision(c, 0.0f, 0.0f, nullptr));
  // Off the map's edge: a border hit with the border's terrain.
  c.m_vB = GVector3(3.6f, 0.5f, -3.0f);
  EXPECT_TRUE(l.map.SegmentCollision(c, 0.0f, 0.0f, nullptr));
  EXPECT_EQ(tr.m_uFlags, 1u);
  EXPECT_EQ(c.m_iTerrainType, 0);
  EXPECT_NEAR(c.m_vHitNormal.z, 1.0f, 1e-6f);
  // A record that lost its triangle finds the ground under the start again.
  tr.m_iCurrentTriIndex = -5;
  c.m_vB = GVector3(3.6f, -1.0f, 0.5f);
  EXPECT_TRUE(l.map.SegmentCollision(c, 0.0f, 0.0f, nullptr));
  EXPECT_GE(tr.m_iCurrentTriIndex, 0);
}

TEST(AdjSideDistances, RoadEdgesNoGroundAndOpenRoad) {
  Loaded strip(RoadStrip());
  float d1 = 0, d2 = 0;
  int index = -1;
  GVector3 p1, p2;
  // Without a filter the tarmac is the road, and it spans x = 2 to 6. From x = 4 both sides are 2
  // m away; the first distance and point belong to the given direction and the second to the
  // opposite one. From x = 3, as probed next, they become 3 and 1.
  strip.map.MeasureSideDistances(GVector3(4.0f, 0.0f, 1.3f), GVector3(1.0f, 0.0f, 0.0f), &d1, &d2, &index, nullptr,
                                 &p1, &p2);
  EXPECT_NEAR(d1, 2.0f, 0.002f);
  EXPECT_NEAR(d2, 2.0f, 0.002f);
  EXPECT_NEAR(p1.x, 6.0f, 0.002f);
  EXPECT_GE(index, 0);
  // The index found is a good start for the next probe.
  strip.map.MeasureSideDistances(GVector3(3.0f, 0.0f, 1.3f), GVector3(1.0f, 0.0f, 0.0f), &d1, &d2, &index, nullptr,
                                 nullptr, nullptr);
  EXPECT_NEAR(d1, 3.0f, 0.002f);
  EXPECT_NEAR(d2, 1.0f, 0.002f);

  // The old index is dropped so that the search has no triangle to start from. At x = 40 there is
  // no ground, and the result is 1 m on both sides with the index left at -1.
  index = -1;
  strip.map.MeasureSideDistances(GVector3(40.0f, 0.0f, 1.0f), GVector3(1.0f, 0.0f, 0.0f), &d1, &d2, &index, nullptr,
                                 nullptr, nullptr);
  EXPECT_EQ(d1, 1.0f);
  EXPECT_EQ(d2, 1.0f);
  EXPECT_EQ(index, -1);

  // An everything-goes filter on a closed map never meets a refused edge,
  // but the map's own border stops it.
  auto any = [](int, const CKD_AdjMap*) { return true; };
  index = -1;
  strip.map.MeasureSideDistances(GVector3(4.0f, 0.0f, 1.3f), GVector3(0.0f, 0.0f, 1.0f), &d1, &d2, &index, any,
                                 nullptr, nullptr);
  EXPECT_NEAR(d1, 0.7f, 0.002f);
  EXPECT_NEAR(d2, 1.3f, 0.002f);
  // A walk that reaches its target reports 1000 (here a zero direction).
  strip.map.MeasureSideDistances(GVector3(4.0f, 0.0f, 1.3f), GVector3(0.0f, 0.0f, 0.0f), &d1, &d2, &index, any,
                                 nullptr, nullptr);
  EXPECT_EQ(d1, 1000.0f);
  EXPECT_EQ(d2, 1000.0f);

  // A road wider than 2 km: no edge within 1000 m on either side.
  Loaded wide(adjbuild::MakeFlatGrid(3, 1, 1000.0f, -1500.0f, -500.0f));
  index = -1;
  wide.map.MeasureSideDistances(GVector3(0.0f, 0.0f, 0.0f), GVector3(1.0f, 0.0f, 0.0f), &d1, &d2, &index, nullptr,
                                &p1, &p2);
  EXPECT_GE(index, 0);
  EXPECT_EQ(d1, 1000.0f);
  EXPECT_EQ(d2, 1000.0f);
}

}  // namespace
