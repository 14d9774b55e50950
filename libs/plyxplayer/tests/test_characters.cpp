// Characters and their manager, export names, the matrix record and colour
// transforms.
#include <gtest/gtest.h>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZColorTransform.h"
#include "libs/plyxplayer/ZMesh.h"
#include "libs/plyxplayer/ZExportAssets.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZMatrixRecord.h"
#include "libs/plyxplayer/ZSprite.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"
#include "orv/Memory.h"

using namespace plyxtest;

namespace characters_test {

namespace {

SKD_ZColorTransform Ct(int16_t m0, int16_t m1, int16_t m2, int16_t m3, int16_t a0, int16_t a1, int16_t a2,
                       int16_t a3) {
  SKD_ZColorTransform t;
  const int16_t v[8] = {m0, m1, m2, m3, a0, a1, a2, a3};
  for (int i = 0; i < 4; ++i) {
    t.mul[i] = v[i];
    t.add[i] = v[4 + i];
  }
  return t;
}

TEST(ColorTransform, AppliedToChannels) {
  struct Case {
    const char* name;
    SKD_ZColorTransform t;
    int in;
    int out;
  } cases[] = {
      {"multiplier 128 halves", Ct(128, 128, 128, 128, 0, 0, 0, 0), 200, 100},
      {"multiplier 512 clamps at 255", Ct(512, 512, 512, 512, 0, 0, 0, 0), 200, 255},
      {"identity", SKD_ZColorTransform(), 77, 77},
      {"negative result clamps at 0", Ct(256, 256, 256, 256, -100, -100, -100, -100), 50, 0},
      {"add term", Ct(256, 256, 256, 256, 20, 20, 20, 20), 50, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(c.t.ApplyChannel(ch, c.in), c.out);
  }
  // Alpha sits in the top byte of a colour word.
  EXPECT_EQ(Ct(256, 256, 256, 128, 0, 0, 0, 0).Apply(0xFF102030u), 0x7F102030u);
}

TEST(ColorTransform, CombineAppliesTheInnerFirst) {
  const SKD_ZColorTransform r =
      SKD_ZColorTransform::Combine(Ct(128, 128, 128, 256, 10, 0, 0, 0), Ct(256, 256, 256, 128, 0, 20, 0, 0));
  EXPECT_EQ(r, Ct(128, 128, 128, 128, 10, 20, 0, 0));
}

TEST(ColorTransform, MeshRecoloursOnlyForANewTransform) {
  uint32_t source[2] = {0xFF808080u, 0x80FFFFFFu};
  uint32_t drawn[2] = {0, 0};
  SKD_ZMesh mesh;
  mesh.sourceColors = source;
  mesh.colors = drawn;
  mesh.vertexCount = 2;
  mesh.ApplyColorTransform(Ct(128, 128, 128, 256, 0, 0, 0, 0));
  EXPECT_EQ(drawn[0], 0xFF404040u);
  EXPECT_EQ(drawn[1], 0x807F7F7Fu);
  drawn[0] = 0;
  mesh.ApplyColorTransform(Ct(128, 128, 128, 256, 0, 0, 0, 0));
  EXPECT_EQ(drawn[0], 0u);
}

TEST(MatrixRecord, MapsPointsAsTheRecordSays) {
  CMwfTimelineWriter t;
  std::vector<uint8_t> bytes;
  SMwfMatrix m;
  m.scaleX = 2;
  m.scaleY = 3;
  m.rotateSkew0 = 0.5f;
  m.rotateSkew1 = 0.25f;
  m.translateX = 10;
  m.translateY = 20;
  CMwfTimelineWriter::PutMatrix(bytes, m);
  const ORV::GMatrix g = ZReadMatrixRecord(bytes.data());
  // (x, y) -> (x*sx + y*r1 + tx, x*r0 + y*sy + ty) with row vectors.
  const float x = 4, y = 8;
  EXPECT_FLOAT_EQ(x * g.m[0][0] + y * g.m[1][0] + g.m[3][0], 4 * 2 + 8 * 0.25f + 10);
  EXPECT_FLOAT_EQ(x * g.m[0][1] + y * g.m[1][1] + g.m[3][1], 4 * 0.5f + 8 * 3 + 20);
  EXPECT_EQ(g.m[2][2], 1.0f);
  EXPECT_EQ(g.m[3][3], 1.0f);
}

TEST(ExportAssets, TableRules) {
  ReportLog reports;
  CKD_ZExportAssets table;
  EXPECT_TRUE(table.AddAssets(3, "PCBTN_BACK"));
  EXPECT_FALSE(table.AddAssets(3, "OTHER"));
  EXPECT_STREQ(table.GetName(3), "PCBTN_BACK");
  EXPECT_FALSE(table.AddAssets(4, nullptr));
  EXPECT_TRUE(reports.Contains("Invalid Name"));
  // 23 characters fit; 24 are refused whole, never cut.
  EXPECT_TRUE(table.AddAssets(5, "ABCDEFGHIJKLMNOPQRSTUVW"));
  EXPECT_FALSE(table.AddAssets(6, "ABCDEFGHIJKLMNOPQRSTUVWX"));
  EXPECT_EQ(table.GetName(6), nullptr);
  EXPECT_TRUE(reports.Contains("Assets Name too Long"));
  for (uint16_t id = 100; table.GetCount() < CKD_ZExportAssets::kMaxAssets; ++id) table.AddAssets(id, "n");
  EXPECT_FALSE(table.AddAssets(999, "late"));
  EXPECT_TRUE(reports.Contains("Not enought slots"));
  EXPECT_EQ(table.GetName(999), nullptr);
}

class Characters : public PlyxFixture {};

TEST_F(Characters, ManagerSlots) {
  ReportLog reports;
  CKD_ZCharacterMng mng;
  mng.SetNFlashDefinedChars(2);
  CKD_ZSprite* zero = ORV::GMemNew<CKD_ZSprite>(ORV::gmem, "", 0, "", uint16_t{0}, &mng);
  EXPECT_FALSE(mng.Holds(zero));
  EXPECT_TRUE(reports.Contains("invalid character identifier 0"));
  ORV::GMemDelete(ORV::gmem, zero);
  CKD_ZSprite* one = ORV::GMemNew<CKD_ZSprite>(ORV::gmem, "", 0, "", uint16_t{1}, &mng);
  CKD_ZSprite* extra = ORV::GMemNew<CKD_ZSprite>(ORV::gmem, "", 0, "", uint16_t{500}, &mng);
  EXPECT_EQ(mng.GetCharacter(1), one);
  EXPECT_EQ(mng.GetCharacter(500), extra);
  EXPECT_EQ(mng.GetCharacter(2), nullptr);
  EXPECT_TRUE(reports.Contains("The character does not exist!!"));
  CKD_ZSprite* twice = ORV::GMemNew<CKD_ZSprite>(ORV::gmem, "", 0, "", uint16_t{1}, &mng);
  EXPECT_FALSE(mng.Holds(twice));
  EXPECT_TRUE(reports.Contains("The character is already inserted!"));
  ORV::GMemDelete(ORV::gmem, twice);
  mng.SetNFlashDefinedChars(5);
  EXPECT_TRUE(reports.Contains("List already init"));
  EXPECT_EQ(mng.GetNFlashDefinedChars(), 2);
}

TEST_F(Characters, ReferenceCountingAndGarbage) {
  CKD_ZCharacterMng mng;
  CKD_ZSprite* s = ORV::GMemNew<CKD_ZSprite>(ORV::gmem, "", 0, "", uint16_t{7}, &mng);
  const uint8_t records[6] = {0, 0, 0, 0, 0, 0};
  s->SetDefinition(1, records, records + 6);
  EXPECT_FALSE(s->IsInitialised());
  s->AddRef();
  EXPECT_TRUE(s->IsInitialised());
  s->AddRef();
  s->Release();
  EXPECT_EQ(mng.GetGarbageCount(), 0u);
  s->Release();
  EXPECT_EQ(mng.GetGarbageCount(), 1u);
  s->AddRef();  // taken back before the garbage was emptied: data kept
  EXPECT_EQ(mng.GetGarbageCount(), 0u);
  EXPECT_TRUE(s->IsInitialised());
  s->Release();
  mng.CollectGarbage();
  EXPECT_EQ(mng.FindCharacter(7), nullptr);
}

TEST_F(Characters, OneFrameSpriteWrappingOnePlacementExportsThePlacedCharacter) {
  struct Case {
    const char* name;
    int placements;
    uint16_t named;
  } cases[] = {{"one placement", 1, 12}, {"two placements", 2, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMwfTimelineWriter wrapper;
    for (int i = 0; i < c.placements; ++i) wrapper.PlaceObject2(PlaceNew(static_cast<uint16_t>(i + 1), 12));
    wrapper.ShowFrame();
    CMwfTimelineWriter t;
    t.DefineSprite(12, EmptySprite(1));
    t.DefineSprite(20, wrapper);
    t.ExportAssets({{20, "BTN_ok"}});
    t.ShowFrame();
    SMwfHeader h;
    h.characterSlots = 20;
    const std::vector<uint8_t> bytes = CMwfWriter::Movie(h, t);
    CKD_ZFlashFile movie(&Player(), 1);
    ASSERT_TRUE(movie.OpenFromMemory("x.mwf", bytes.data(), static_cast<uint32_t>(bytes.size())));
    movie.Frame(0);
    EXPECT_STREQ(movie.GetCharacterMng()->GetExportAssets().GetName(c.named), "BTN_ok");
    movie.Close();
  }
}

}  // namespace

namespace {

TEST(Geometry, RayAgainstSegment) {
  using V = ORV::GVector2;
  struct Case {
    const char* name;
    V origin, direction, a, b;
    bool hit;
    V at;
  } cases[] = {
      {"straight on", V(0, 0), V(1, 0), V(5, -1), V(5, 1), true, V(5, 0)},
      {"segment end counts", V(0, 0), V(1, 0), V(5, 0), V(5, 1), true, V(5, 0)},
      {"behind the origin", V(0, 0), V(-1, 0), V(5, -1), V(5, 1), false, V(0, 0)},
      {"past the segment", V(0, 0), V(1, 0), V(5, 1), V(5, 2), false, V(0, 0)},
      {"parallel", V(0, 0), V(1, 0), V(0, 1), V(5, 1), false, V(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V at(0, 0);
    EXPECT_EQ(CKD_ZCharacter::RaySegment(c.origin, c.direction, c.a, c.b, &at), c.hit);
    if (c.hit) {
      EXPECT_FLOAT_EQ(at.x, c.at.x);
      EXPECT_FLOAT_EQ(at.y, c.at.y);
    }
  }
}

TEST_F(Characters, SpriteGeometryGoesToItsChildrenOnly) {
  ReportLog reports;
  CKD_ZCharacterMng mng;
  CKD_ZSprite* s = ORV::GMemNew<CKD_ZSprite>(ORV::gmem, "", 0, "", uint16_t{7}, &mng);
  ORV::GVector2 p(0, 0);
  EXPECT_FALSE(s->Intersection(ORV::GMatrix(ORV::IdentityFlag), p, p, nullptr));
  EXPECT_TRUE(reports.Contains("A call directly to this object with this function is forbidden"));
  // An instance without children has no geometry.
  EXPECT_FALSE(s->GetMiddlePoint(static_cast<CKD_ZPlacedObj*>(nullptr), &p));
}

TEST_F(Characters, MovieMadeFromAnotherTakesItsView) {
  RecordingView view;
  CKD_ZFlashFile first(&Player(), 5);
  first.SetView(&view, 0);
  first.SetKept(true);
  CKD_ZFlashFile second(&first);
  EXPECT_EQ(second.GetId(), 5);
  EXPECT_TRUE(second.IsKept());
  EXPECT_EQ(second.GetView(), &view);
  EXPECT_TRUE(second.IsViewInitialised());
  EXPECT_EQ(first.GetView(), nullptr);
  second.Close();
  EXPECT_EQ(view.closes, 1);
}

}  // namespace

}  // namespace characters_test
