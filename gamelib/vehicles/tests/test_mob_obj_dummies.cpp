// The mobile-object dummy list: kinds from names, the writer's text read
// back field for field, names of no object left out, and every malformed
// list refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "gamelib/vehicles/mobobj/SKD_MobObjDummy.h"

namespace {

bool ReadDummyText(const std::string& text, std::vector<SKD_MobObjDummy>* out) {
  CEnFile f;
  // Nothing here clears out, so when a test finds it empty after a refusal, ReadMobObjDummies did
  // that.
  if (!f.OpenFromBuffer(text.data(), static_cast<int64_t>(text.size()))) return false;
  return ReadMobObjDummies(f, out);
}

SKD_MobObjDummy Dummy(const char* name, float x, float yaw) {
  SKD_MobObjDummy d;
  std::snprintf(d.m_szName, sizeof d.m_szName, "%s", name);
  d.m_iKind = MobObjKindOfName(name);
  // -1/3 has no exact value in decimal or binary, so it only reads back equal if the text keeps
  // enough digits.
  d.m_vPosition = ORV::GVector3(x, 0.25f, -1.0f / 3.0f);
  d.m_fYaw = yaw;
  d.m_vBoxMin = ORV::GVector3(-0.18f, 0.0f, -0.18f);
  // Each minimum is below its maximum, as the reader refuses a box that is inside out.
  d.m_vBoxMax = ORV::GVector3(0.18f, 0.5f, 0.18f);
  return d;
}

TEST(MobObjDummies, KindsFollowTheNames) {
  const struct {
    const char* name;
    int kind;
  } cases[] = {{"MO_Cone", 0},     {"MO_Cone17", 0}, {"MO_Box3", 1}, {"MO_Barrier_left", 1},
               {"mo_cone1", -1},   {"Cone01", -1},   {"MO_", -1},    {"", -1},
               {nullptr, -1}};
  // The kind comes from the start of the name, with case counting, and whatever follows is free:
  // MO_Cone17 is 0 like MO_Cone, while mo_cone1 is no object. Box and Barrier share kind 1. A null
  // name is allowed and gives -1.
  for (const auto& c : cases) EXPECT_EQ(MobObjKindOfName(c.name), c.kind) << (c.name ? c.name : "null");
}

TEST(MobObjDummies, TheWritersTextReadsBackAndSkipsOtherDummies) {
  // Lamp04 has kind -1. The writer still puts it in the text and the reader leaves it out, so
  // three are written and two come back.
  const std::vector<SKD_MobObjDummy> written = {Dummy("MO_Cone01", -2.7f, 0.0f), Dummy("Lamp04", 1.0f, 0.5f),
                                                Dummy("MO_Barrier02", 1e-7f, -3.1415927f)};
  std::vector<SKD_MobObjDummy> read;
  ASSERT_TRUE(ReadDummyText(WriteMobObjDummies(written), &read));
  ASSERT_EQ(read.size(), 2u);
  // Skips index 1, the lamp; the two that remain keep their order.
  const SKD_MobObjDummy* expected[] = {&written[0], &written[2]};
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    const SKD_MobObjDummy& e = *expected[i];
    EXPECT_STREQ(read[i].m_szName, e.m_szName);
    EXPECT_EQ(read[i].m_iKind, e.m_iKind);
    // Bit for bit: the text keeps every float's shortest exact form.
    EXPECT_EQ(read[i].m_vPosition.x, e.m_vPosition.x);
    EXPECT_EQ(read[i].m_vPosition.z, e.m_vPosition.z);
    EXPECT_EQ(read[i].m_fYaw, e.m_fYaw);
    EXPECT_EQ(read[i].m_vBoxMin.y, e.m_vBoxMin.y);
    EXPECT_EQ(read[i].m_vBoxMax.x, e.m_vBoxMax.x);
  }
  ASSERT_TRUE(ReadDummyText("MobileObjects 0\n", &read));
  // A count of 0 is a valid list, not a failure. The vector still held the two dummies from
  // before, so the reader has to empty it.
  EXPECT_TRUE(read.empty());
  // A name longer than the reader keeps is cut by the writer.
  ASSERT_TRUE(ReadDummyText(WriteMobObjDummies({Dummy("MO_Cone_with_a_very_long_name_x", 0.0f, 0.0f)}), &read));
  ASSERT_EQ(read.size(), 1u);
  // The name has 31 characters and comes back with its first 30, so the text written stays within
  // what the reader accepts.
  EXPECT_EQ(std::string(read[0].m_szName), "MO_Cone_with_a_very_long_name_");
}

TEST(MobObjDummies, MalformedListsAreRefusedWhole) {
  // One valid line: the name, three numbers of position, the yaw, then three each for the lowest
  // and highest corner of the box. The cases change one thing about it or about the header. The
  // inside-out box, for example, has a lowest y of 0.6 above a highest y of 0.5.
  const std::string good = "MO_Cone01 1 0 2 0 -0.2 0 -0.2 0.2 0.5 0.2\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another header", "MobileObject 1\n" + good},
      {"no count", "MobileObjects\n"},
      {"negative count", "MobileObjects -1\n"},
      {"fractional count", "MobileObjects 1.5\n" + good},
      {"count over the limit", "MobileObjects 257\n" + good},
      {"fewer dummies than counted", "MobileObjects 2\n" + good},
      {"a field short", "MobileObjects 1\nMO_Cone01 1 0 2 0 -0.2 0 -0.2 0.2 0.5\n"},
      {"a word for a number", "MobileObjects 1\nMO_Cone01 1 0 two 0 -0.2 0 -0.2 0.2 0.5 0.2\n"},
      {"a number with a tail", "MobileObjects 1\nMO_Cone01 1 0 2m 0 -0.2 0 -0.2 0.2 0.5 0.2\n"},
      {"not a number", "MobileObjects 1\nMO_Cone01 nan 0 2 0 -0.2 0 -0.2 0.2 0.5 0.2\n"},
      {"infinite", "MobileObjects 1\nMO_Cone01 1 0 inf 0 -0.2 0 -0.2 0.2 0.5 0.2\n"},
      {"box inside out", "MobileObjects 1\nMO_Cone01 1 0 2 0 -0.2 0.6 -0.2 0.2 0.5 0.2\n"},
      {"name too long", "MobileObjects 1\nMO_Cone_with_a_far_too_long_name_for_it 1 0 2 0 -0.2 0 -0.2 0.2 0.5 0.2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with one dummy in the list, so the check for empty shows that a refusal also clears
    // what the caller had.
    std::vector<SKD_MobObjDummy> read = {Dummy("MO_Cone01", 0.0f, 0.0f)};
    EXPECT_FALSE(ReadDummyText(c.text, &read));
    EXPECT_TRUE(read.empty());
  }
  std::vector<SKD_MobObjDummy> read;
  // A null path, an empty one and a file that does not exist all come back as an ordinary false,
  // so a caller needs no check of its own before loading.
  EXPECT_FALSE(LoadMobObjDummies(nullptr, &read));
  EXPECT_FALSE(LoadMobObjDummies("", &read));
  EXPECT_FALSE(LoadMobObjDummies("no/such/file.mob", &read));
}

}  // namespace
