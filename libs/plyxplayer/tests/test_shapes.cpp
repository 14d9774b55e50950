// Shapes turned into meshes: strip order, path closing, point caps, curve
// flattening, gradients, line strokes, bitmap fills and DefineBits; and
// malformed shape records cut at every byte.
#include <gtest/gtest.h>

#include <cmath>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/MwfShapeWriter.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZBitmap.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZGradient.h"
#include "libs/plyxplayer/ZShape.h"
#include "libs/plyxplayer/ZShapeRecord.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

using namespace plyxtest;

namespace {

// Encodes shape records into a one-frame movie, lets the player read it, and compares the
// resulting meshes with positions, colours and picture coordinates worked out by hand. Most tests
// describe a shape in writer terms and pass it to Define, which wraps it in a movie through Open
// and looks the finished character up again through Shape. The movie and its bytes belong to the
// fixture, and another Open replaces both, so a shape pointer has to be fetched anew after it. The
// last test feeds raw record bodies instead, to exercise the reader's bounds.
SMwfFillStyle Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  SMwfFillStyle f;
  f.color = SMwfRgba{r, g, b, a};
  return f;
}

// One scale serves both axes and the shift comes from (tx, ty), so with scale 1 and no shift a
// test can write gradient coordinates directly as vertex positions.
SMwfFillStyle Gradient(uint8_t type, float scale, float tx, float ty) {
  SMwfFillStyle f;
  f.type = type;
  f.matrix.scaleX = f.matrix.scaleY = scale;
  f.matrix.translateX = tx;
  f.matrix.translateY = ty;
  // Red is the ratio: one entry per ratio up to 254.
  for (int i = 0; i < 255; ++i) f.gradient.push_back({uint8_t(i), SMwfRgba{uint8_t(i), 0, 0, 255}});
  return f;
}

class Shapes : public PlyxFixture {
 protected:
  // The movie was built on the fixture's player, so it has to go before the base class takes its
  // own state down.
  void TearDown() override {
    m_movie.reset();
    PlyxFixture::TearDown();
  }
  // A movie whose first frame defines the records given and places
  // character 1 (so that it is initialised).
  CKD_ZFlashFile& Open(const std::function<void(CMwfTimelineWriter&)>& define, bool place = true) {
    CMwfTimelineWriter t;
    define(t);
    // The placement follows the definitions in the stream, so the character is known by the time
    // the record that places it is read.
    if (place) t.PlaceObject2(PlaceNew(1, 1));
    t.ShowFrame();
    m_bytes = CMwfWriter::Movie(SMwfHeader(), t);
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns something.
    EXPECT_TRUE(m_movie->OpenFromMemory("s.mwf", m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    // Plays the first frame with no time passing; the lookup in Shape relies on the definitions
    // having been read here.
    m_movie->Frame(0);
    return *m_movie;
  }
  CKD_ZShape* Shape(uint16_t id = 1) {
    CKD_ZCharacter* c = m_movie->GetCharacterMng()->FindCharacter(id);
    // The type is checked before the downcast, so an unknown id and a character of another kind
    // both come back as null.
    return c && c->GetType() == kCharShape ? static_cast<CKD_ZShape*>(c) : nullptr;
  }
  // The shape needs id 1, because Open places character 1 by default; a test with another id calls
  // Open itself and writes its own placement.
  CKD_ZShape* Define(const SMwfShape& shape) {
    Open([&](CMwfTimelineWriter& t) { MwfRecords::DefineShape(t, shape); });
    return Shape(shape.id);
  }
  ReportLog m_log;
  std::vector<uint8_t> m_bytes;
  std::unique_ptr<CKD_ZFlashFile> m_movie;
};

std::vector<std::pair<float, float>> Pts(std::initializer_list<std::pair<float, float>> p) { return p; }

// The strip takes points from both ends of the path in turn: first, last, second, last but one.
// The square's path is (10, 10), (30, 10), (30, 30), (10, 30); its fourth edge returns to the
// start and adds no point, so the order becomes (10, 10), (10, 30), (30, 10), (30, 30).
TEST_F(Shapes, FillPathsBecomeAlternatingStrips) {
  struct Case {
    const char* name;
    std::vector<SMwfShapeRecord> records;
    unsigned meshes;
    // For the triangle ending at (0, 0.005) the last point merges with the start, leaving three;
    // ending at (0, 0.02) it stays as a fourth and moves to second place in the strip.
    std::vector<std::pair<float, float>> vertices;  // of the first mesh
  } cases[] = {
      {"a square closes into corner 1, 4, 2, 3",
       {SMwfShapeRecord::Style(10, 10, 1, 0), SMwfShapeRecord::Line(20, 0), SMwfShapeRecord::Line(0, 20),
        SMwfShapeRecord::Line(-20, 0), SMwfShapeRecord::Line(0, -20)},
       1,
       {{10, 10}, {10, 30}, {30, 10}, {30, 30}}},
      {"an end within 0.01 of the start closes the path",
       {SMwfShapeRecord::Style(0, 0, 1, 0), SMwfShapeRecord::Line(10, 0), SMwfShapeRecord::Line(0, 10),
        SMwfShapeRecord::Line(-10, -9.995f)},
       1,
       {{0, 0}, {10, 10}, {10, 0}}},
      {"an end 0.02 away adds its point",
       {SMwfShapeRecord::Style(0, 0, 1, 0), SMwfShapeRecord::Line(10, 0), SMwfShapeRecord::Line(0, 10),
        SMwfShapeRecord::Line(-10, -9.98f)},
       1,
       {{0, 0}, {0, 0.02f}, {10, 0}, {10, 10}}},
      {"a single edge makes no triangle but a mesh of 2", {SMwfShapeRecord::Style(0, 0, 1, 0), SMwfShapeRecord::Line(5, 0)}, 1,
       {{0, 0}, {5, 0}}},
      {"no fill, no mesh", {SMwfShapeRecord::Style(0, 0, 0, 0), SMwfShapeRecord::Line(5, 0), SMwfShapeRecord::Line(0, 5)}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SMwfShape s;
    s.id = 1;
    // Style indices count from 1: the 1 in the Style records picks this red, and 0 picks nothing.
    s.fills = {Solid(255, 0, 0)};
    s.records = c.records;
    CKD_ZShape* shape = Define(s);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetFillMeshCount(), c.meshes);
    // Without a mesh there is no index 0 to ask for below.
    if (!c.meshes) continue;
    const SKD_ZMesh& m = shape->GetFillMesh(0);
    ASSERT_EQ(m.vertexCount, c.vertices.size());
    // A strip of n vertices holds n - 2 triangles, so the lone edge with its 2 vertices gives 0.
    EXPECT_EQ(m.primitiveCount, c.vertices.size() - 2);
    for (size_t i = 0; i < c.vertices.size(); ++i) {
      EXPECT_NEAR(m.positions[i].x, c.vertices[i].first, 1e-4) << i;
      EXPECT_NEAR(m.positions[i].y, c.vertices[i].second, 1e-4) << i;
      // The packed colour has alpha in the top byte, then red, green and blue.
      EXPECT_EQ(m.sourceColors[i], 0xFFFF0000u);
    }
  }
}

TEST_F(Shapes, FillPathsKeepTheirFirstFiftyPointsAndCurvesTwenty) {
  SMwfShape s;
  s.id = 1;
  s.fills = {Solid(0, 0, 255)};
  s.records.push_back(SMwfShapeRecord::Style(0, 0, 1, 0));
  // Sixty edges give 61 points with the start. Each moves x on by 1, so the path ends at (60, 0),
  // far from its start, and nothing is dropped by closing: the 50 below comes from the cap alone.
  for (int i = 0; i < 60; ++i) s.records.push_back(SMwfShapeRecord::Line(1, (i % 2) ? 1.0f : -1.0f));
  CKD_ZShape* shape = Define(s);
  ASSERT_EQ(shape->GetFillMeshCount(), 1u);
  EXPECT_EQ(shape->GetFillMesh(0).vertexCount, 50u);

  // A large curve flattens into at most 20 points, its end exact.
  const CKD_ZCurvedEdgeRecord curve(500, 0, 0, 500);
  // Two floats, x and y, for each point that Flatten may write.
  float xy[2 * CKD_ZCurvedEdgeRecord::kMaxPoints];
  const int n = curve.Flatten(xy);
  EXPECT_GT(n, 2);
  EXPECT_LE(n, 20);
  // The deltas chain: the control point lies at (500, 0) and the end a further (0, 500) from it,
  // hence (500, 500) in the last pair written.
  EXPECT_FLOAT_EQ(xy[2 * n - 2], 500);
  EXPECT_FLOAT_EQ(xy[2 * n - 1], 500);
  // Half a pixel each way is too small to divide, so a single point comes out; the start is not
  // part of the count.
  const CKD_ZCurvedEdgeRecord tiny(0.5f, 0, 0, 0.5f);
  EXPECT_EQ(tiny.Flatten(xy), 1);
}

// Linear ratios follow (u + 16384) * 255 / 32768, cut to a whole number and kept to 8 bits: u =
// 20000 gives 283, and 283 - 256 = 27. Radial ratios use the distance from the centre, 16384 * 255
// / 32768 = 127.5, cut to 127.
TEST_F(Shapes, GradientsAreEvaluatedPerVertex) {
  // The ramp gives red = ratio (255, past the last entry, the last: 254).
  struct Case {
    const char* name;
    uint8_t type;
    float x;  // the vertex, gradient centred on 0 with scale 1
    uint8_t red;
  } cases[] = {
      {"linear u = -16384 is ratio 0", 16, -16384, 0},
      {"linear u = 16384 is ratio 255", 16, 16384, 254},
      {"linear u = 20000 wraps to ratio 27", 16, 20000, 27},
      {"radial at 16384 is ratio 127", 18, 16384, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SMwfShape s;
    s.id = 1;
    s.fills = {Gradient(c.type, 1.0f, 0, 0)};
    // A thin triangle is enough, as just its first corner is checked. That corner opens the strip,
    // so it is vertex 0, and with y = 0 its distance from the centre is x itself.
    s.AddPolygon(Pts({{c.x, 0}, {c.x, 1}, {c.x + 0.001f, 0.5f}}), 1, 0);
    CKD_ZShape* shape = Define(s);
    ASSERT_EQ(shape->GetFillMeshCount(), 1u);
    EXPECT_EQ((shape->GetFillMesh(0).sourceColors[0] >> 16) & 0xFF, c.red);
  }
}

// Ratios outside the entries take the nearest end's colour. 128 lies halfway from 64 to 192: red
// is 127 and green 64, while alpha comes to 0xFE although both ends have 0xFF, which is what 127 +
// 127 gives when each half of 255 is cut before adding.
TEST(Gradient, ColourBetweenEntriesAndBeyondTheEnds) {
  CKD_ZGradient g;
  ASSERT_TRUE(g.SetNumber(2));
  g.SetEntry(0, 64, 0xFF000000u);
  g.SetEntry(1, 192, 0xFFFF8000u);
  struct Case {
    uint8_t ratio;
    uint32_t color;
  } cases[] = {{0, 0xFF000000u}, {64, 0xFF000000u}, {128, 0xFE7F4000u}, {192, 0xFFFF8000u}, {255, 0xFFFF8000u}};
  for (const Case& c : cases) EXPECT_EQ(g.GetColorAt(c.ratio), c.color) << int(c.ratio);
}

// The corner's two vertices lie where the offset edges of both segments meet: y = 1 with x = 9
// gives (9, 1), and y = -2 with x = 12 gives (12, -2). The open ends are cut square at the path's
// end points.
TEST_F(Shapes, LinesAreStrokedWithMiterJoins) {
  SMwfShape s;
  s.id = 1;
  s.lines = {SMwfLineStyle{3, SMwfRgba{0, 255, 0, 255}}};
  s.records = {SMwfShapeRecord::Style(0, 0, 0, 1), SMwfShapeRecord::Line(10, 0), SMwfShapeRecord::Line(0, 10)};
  CKD_ZShape* shape = Define(s);
  ASSERT_EQ(shape->GetLineMeshCount(), 1u);
  const SKD_ZMesh& m = shape->GetLineMesh(0);
  // Each of the three path points gives a pair, and both segments share the corner's pair.
  ASSERT_EQ(m.vertexCount, 6u);
  // The normal of the first segment (going +x) points to -y: a 3-pixel line
  // lies 1 pixel one side and 2 the other.
  const float expected[6][2] = {{0, 1}, {0, -2}, {9, 1}, {12, -2}, {9, 10}, {12, 10}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(m.positions[i].x, expected[i][0], 1e-4) << i;
    EXPECT_NEAR(m.positions[i].y, expected[i][1], 1e-4) << i;
    EXPECT_EQ(m.sourceColors[i], 0xFF00FF00u);
  }
}

TEST_F(Shapes, BitmapFillsAndDefineBits) {
  // The fill names a bitmap of 64 x 32 laid over (0, 0)-(64, 32): picture
  // coordinates run 0 to 1. A fill naming nothing is opaque white.
  SMwfShape s;
  // Id 1 belongs to the bitmap, so the shape takes 2.
  s.id = 2;
  SMwfFillStyle f;
  f.type = 65;
  f.bitmap = 1;
  // A copy that differs in the bitmap id alone, so any difference between the two meshes comes
  // from the failed lookup.
  SMwfFillStyle missing = f;
  missing.bitmap = 9;
  s.fills = {f, missing};
  s.AddPolygon(Pts({{0, 0}, {64, 0}, {64, 32}, {0, 32}}), 1, 0);
  s.AddPolygon(Pts({{100, 0}, {110, 0}, {110, 10}}), 2, 0);
  CMwfTimelineWriter extra;
  // The bitmap goes before the shape that names it, and the shape before its placement. Open is
  // told not to add its own placement, which would place the bitmap, character 1.
  Open([&](CMwfTimelineWriter& t) {
    std::vector<uint8_t> body;
    CMwfTimelineWriter::PutU16(body, 1);
    CMwfTimelineWriter::PutU32(body, 0xABCD);
    CMwfTimelineWriter::PutU16(body, 64);
    CMwfTimelineWriter::PutU16(body, 32);
    body.push_back(0);
    body.push_back(0);  // 12 bytes: reported, still read
    t.Raw(kTagDefineBits, body);
    MwfRecords::DefineShape(t, s);
    t.PlaceObject2(PlaceNew(2, 2));
  }, false);
  EXPECT_TRUE(m_log.Contains("size of the tag should be wrong!"));
  CKD_ZCharacter* bitmap = m_movie->GetCharacterMng()->FindCharacter(1);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->GetType(), kCharBitmap);
  EXPECT_EQ(static_cast<CKD_ZBitmap*>(bitmap)->GetPictureId(), 0xABCDu);
  EXPECT_EQ(static_cast<CKD_ZBitmap*>(bitmap)->GetWidth(), 64);
  CKD_ZShape* shape = Shape(2);
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->GetFillMeshCount(), 2u);
  const SKD_ZMesh& m = shape->GetFillMesh(0);
  EXPECT_NEAR(m.uv[2].x, 1.0f, 1e-5);  // vertex 2 is the second corner, (64, 0)
  EXPECT_NEAR(m.uv[2].y, 0.0f, 1e-5);
  EXPECT_NEAR(m.uv[3].x, 1.0f, 1e-5);  // (64, 32)
  EXPECT_NEAR(m.uv[3].y, 1.0f, 1e-5);
  EXPECT_EQ(m.sourceColors[0], 0xFFFFFFFFu);
  EXPECT_TRUE(m_log.Contains("the bitmap 9 of a fill does not exist"));
  // A missing bitmap costs the fill its picture but not its mesh, which was counted above.
  EXPECT_EQ(shape->GetFillMesh(1).sprite, nullptr);
  EXPECT_EQ(shape->GetFillMesh(1).sourceColors[0], 0xFFFFFFFFu);
}

TEST_F(Shapes, StyleIndicesOutsideTheirTableAreNoStyle) {
  SMwfShape s;
  s.id = 1;
  s.fills = {Solid(1, 2, 3)};
  s.AddPolygon(Pts({{0, 0}, {5, 0}, {5, 5}}), 7, 4);
  CKD_ZShape* shape = Define(s);
  EXPECT_EQ(shape->GetFillMeshCount(), 0u);
  EXPECT_EQ(shape->GetLineMeshCount(), 0u);
  EXPECT_TRUE(m_log.Contains("The index is out of range"));
}

TEST_F(Shapes, ACutShapeRecordNeverReadsPastItsBody) {
  SMwfShape s;
  s.id = 1;
  s.fills = {Solid(9, 9, 9), Gradient(18, 2.0f, 5, 5)};
  s.lines = {SMwfLineStyle{2, SMwfRgba{}}};
  // The path runs (1, 1), (11, 1), by the curve to (17, 1), and back to (1, 1), so the cuts fall
  // inside a style change, straight edges and a curve as well as both fill kinds and the line
  // style.
  s.records = {SMwfShapeRecord::Style(1, 1, 2, 1), SMwfShapeRecord::Line(10, 0), SMwfShapeRecord::Curve(3, 3, 3, -3),
               SMwfShapeRecord::Line(-16, 0)};
  const std::vector<uint8_t> body = MwfRecords::DefineShapeBody(s);
  // The record's own bytes are copied exactly, so any read past the cut
  // lands outside the sanitizer's allocation.
  for (size_t cut = 0; cut <= body.size(); ++cut) {
    SCOPED_TRACE(cut);
    Open([&](CMwfTimelineWriter& t) {
      t.Raw(kTagDefineShape, std::vector<uint8_t>(body.begin(), body.begin() + cut));
    });
    CKD_ZShape* shape = Shape();
    // A cut record may yield a shape or none; reading it without a fault is the whole demand, so
    // results are checked for the full body alone.
    if (cut == body.size()) {
      ASSERT_NE(shape, nullptr);
      EXPECT_EQ(shape->GetFillMeshCount(), 1u);
      EXPECT_EQ(shape->GetLineMeshCount(), 1u);
    }
  }
}

}  // namespace
