// The metadata reader: records filled from XML through static type tables.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "XmlTestUtil.h"
#include "libs/xmllib/XmlMetadata.h"

using namespace xmltest;

namespace {

// The reader fills this record through the offsets in kBikeMembers, so a field whose type changes
// needs its row changed too. laps and lapCount belong together, and title points to text while tag
// holds it inline.
struct SBike {
  uint32_t id;
  float speed;
  float angle;
  float time;
  int32_t* laps;
  int32_t lapCount;
  uint32_t kind;
  uint32_t colour;
  float pos[3];
  uint8_t active;
  int32_t top;
  char* title;
  char16_t tag[4];
  int16_t shorts[2];
};

// bike is a link to a record owned by the root's array. name holds five characters and a
// terminator.
struct SRider {
  SBike* bike;
  char name[6];
};

// The two lists are stored differently: bikes points to the records themselves, laid end to end,
// while riders points to an array of pointers, one for each record.
struct SRoot {
  SBike* bikes;
  int32_t bikeCount;
  SRider** riders;
  int32_t riderCount;
};

const SKD_XmlMetaEnum kKinds[] = {{"Sport", 1}, {"Touring", 2}};

// Row for a plain member: no nested type, no count field, no enum table, length 1 and no default
// text. Members that need one of these are written out in full below.
#define M(name, type, field) \
  SKD_XmlMetaMember { name, type, static_cast<int32_t>(offsetof(SBike, field)), nullptr, 0, nullptr, 0, 1, 0, 0, nullptr }

// The laps row also gives the offset of lapCount, which makes it a counted array. tag has length 4
// for its inline units, and the text at the end of the active row is used when the attribute is
// missing.
const SKD_XmlMetaMember kBikeMembers[] = {
    {"id", XMV_ID, offsetof(SBike, id), nullptr, 0, nullptr, 0, 1, 1, 0, nullptr},
    M("speed", XMV_SPEED, speed),
    M("angle", XMV_ANGLE, angle),
    M("time", XMV_TIME, time),
    {"laps", XMV_INT, offsetof(SBike, laps), nullptr, offsetof(SBike, lapCount), nullptr, 0, 1, 0, 0, nullptr},
    {"kind", XMV_ENUM, offsetof(SBike, kind), nullptr, 0, kKinds, 2, 1, 0, 0, nullptr},
    M("colour", XMV_COLOUR, colour),
    M("pos", XMV_VECTOR3, pos),
    {"active", XMV_BOOL, offsetof(SBike, active), nullptr, 0, nullptr, 0, 1, 0, 0, u"TRUE"},
    M("top", XMV_INT, top),
    {"title", XMV_STRING, offsetof(SBike, title), nullptr, 0, nullptr, 0, 1, 0, 1, nullptr},
    {"tag", XMV_WSTRING, offsetof(SBike, tag), nullptr, 0, nullptr, 0, 4, 0, 0, nullptr},
    M("short", XMV_SHORT, shorts),
};
// The 13 is the number of rows in kBikeMembers, counted by hand; adding a row means raising it.
const SKD_XmlMetaType kBike = {sizeof(SBike), alignof(SBike), kBikeMembers, 13, "SBike",
                               nullptr, nullptr, 0, nullptr};

// Giving kBike as the type of an XMV_ID member makes it a link: the text is matched against the
// ids of bikes, and the field receives a pointer.
const SKD_XmlMetaMember kRiderMembers[] = {
    {"bike", XMV_ID, offsetof(SRider, bike), &kBike, 0, nullptr, 0, 1, 0, 1, nullptr},
    {"name", XMV_STRING, offsetof(SRider, name), nullptr, 0, nullptr, 0, 6, 0, 0, nullptr},
};
const SKD_XmlMetaType kRider = {sizeof(SRider), alignof(SRider), kRiderMembers, 2, "SRider",
                                nullptr, nullptr, 0, nullptr};

// Both rows name a count field. The 1 near the end of the Rider row goes with the pointer array in
// SRoot, where Bike has 0.
const SKD_XmlMetaMember kRootMembers[] = {
    {"Bike", XMV_NESTED, offsetof(SRoot, bikes), &kBike, offsetof(SRoot, bikeCount), nullptr, 0, 1, 0, 0, nullptr},
    {"Rider", XMV_NESTED, offsetof(SRoot, riders), &kRider, offsetof(SRoot, riderCount), nullptr, 0, 1, 0, 1,
     nullptr},
};
const SKD_XmlMetaType kRoot = {sizeof(SRoot), alignof(SRoot), kRootMembers, 2, "SRoot", nullptr, nullptr, 0, nullptr};

// MetadataOverride is a path from the Bike element, so "../Defaults" goes up to Root and down to
// Defaults. Defaults matches no row of kRootMembers and makes no record of its own. The second
// Bike has no override.
const char kBikes[] = R"(<Root>
  <Defaults top="7" speed="72" title="fallback"/>
  <Bike id="b1" speed="36" angle="180" time="1:30" laps="1;2;3" kind="sport" colour="255,128,0,64"
        pos="1.5,2,-3" title="First" tag="abcdef" short="-2" MetadataOverride="../Defaults"/>
  <Bike id="0x1F" time="1:0:0" laps="" kind="Moped" active="false" title=""/>
  <Rider bike="b1" name="Valentino"/><Rider bike="0x1F"/><Rider bike="B1"/><Rider bike="nobody"/>
</Root>)";

class XmlMetadataTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = ScratchDir("metadata"); }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::filesystem::path m_dir;
};

TEST_F(XmlMetadataTest, ReadsRecordsWithConversionsArraysAndLinks) {
  std::string path = MakeCache(m_dir, "bikes.xml", kBikes);
  ASSERT_FALSE(path.empty());
  CKD_XmlMetadata reader;
  auto* root = static_cast<SRoot*>(reader.ReadXML(path.c_str(), &kRoot));
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->bikeCount, 2);
  const SBike& b1 = root->bikes[0];
  const SBike& b2 = root->bikes[1];
  // An id that is not a number is stored as the hash of its name, which FindIdName can turn back
  // into text. "0x1F" is read as a number instead.
  EXPECT_EQ(b1.id, CKD_XmlMetadata::NameHash("b1"));
  EXPECT_STREQ(CKD_XmlMetadata::FindIdName(b1.id), "b1");
  EXPECT_EQ(b2.id, 0x1Fu);
  // Units are converted while reading: 36 km/h becomes 10 m/s and 180 degrees becomes pi. "1:30"
  // is 60 + 30 = 90 seconds, and "1:0:0" is 3600.
  EXPECT_FLOAT_EQ(b1.speed, 10.0f);
  EXPECT_FLOAT_EQ(b1.angle, 3.1415927f);
  EXPECT_FLOAT_EQ(b1.time, 90.0f);
  EXPECT_FLOAT_EQ(b2.time, 3600.0f);
  ASSERT_EQ(b1.lapCount, 3);
  EXPECT_EQ(b1.laps[0], 1);
  EXPECT_EQ(b1.laps[2], 3);
  // An empty list gives a count of 0 and a null pointer, so check lapCount before touching laps.
  EXPECT_EQ(b2.lapCount, 0);
  EXPECT_EQ(b2.laps, nullptr);
  // Enum names match without regard to case, so "sport" finds "Sport". "Moped" is not in kKinds
  // and yields the marker 0xBAADF00D, not 0.
  EXPECT_EQ(b1.kind, 1u);
  EXPECT_EQ(b2.kind, 0xBAADF00Du);
  // The fourth component, 64, lands in the top byte as 0x40, above FF, 80 and 00.
  EXPECT_EQ(b1.colour, 0x40FF8000u);
  EXPECT_FLOAT_EQ(b1.pos[2], -3.0f);
  EXPECT_EQ(b1.active, 1);  // default "TRUE"
  EXPECT_EQ(b2.active, 0);
  EXPECT_EQ(b1.shorts[0], -2);
  // Missing attributes come from the override source; present ones stay.
  EXPECT_EQ(b1.top, 7);
  EXPECT_EQ(b2.top, 0);
  EXPECT_STREQ(b1.title, "First");
  EXPECT_EQ(b2.title, nullptr);  // an empty text holds no item
  EXPECT_EQ(std::u16string(b1.tag), u"abc");  // fixed field of 4 units
  // Links: equal ids resolve to the same record; unknown ones stay null.
  ASSERT_EQ(root->riderCount, 4);
  EXPECT_EQ(root->riders[0]->bike, &root->bikes[0]);
  EXPECT_EQ(root->riders[2]->bike, &root->bikes[0]);  // ids hash without regard to case
  EXPECT_EQ(root->riders[1]->bike, &root->bikes[1]);
  EXPECT_EQ(root->riders[3]->bike, nullptr);
  // "Valentino" is cut to the five characters that fit before the terminator.
  EXPECT_STREQ(root->riders[0]->name, "Valen");
  // One block holds everything, beginning with the root record.
  auto* begin = reinterpret_cast<unsigned char*>(root);
  EXPECT_GT(reinterpret_cast<unsigned char*>(root->riders[3]), begin);
  EXPECT_LT(reinterpret_cast<unsigned char*>(b1.title), begin + 4096);
  // One call on the root is enough, since the arrays, riders and strings lie in the same block.
  // Pointers into them, b1 and b2 included, are invalid afterwards.
  CKD_XmlMetadata::Free(root);
}

// ---- variants

struct SShape {
  int32_t type;
  float size;
};
struct SBox : SShape {
  float depth;
};

// Declared ahead because the tables refer to each other: kShape names kCircle as its next variant,
// and kCircle names kShape as its base.
extern const SKD_XmlMetaType kCircle;
const SKD_XmlMetaMember kShapeMembers[] = {
    {"type", XMV_INT, offsetof(SShape, type), nullptr, 0, nullptr, 0, 1, 0, 0, nullptr},
    {"size", XMV_FLOAT, offsetof(SShape, size), nullptr, 0, nullptr, 0, 1, 0, 0, u"1.5"},
};
// "type" is the member whose value selects the variant. The number before the last pointer is the
// value a type answers to: 1 for kCircle, 2 for kBox.
const SKD_XmlMetaType kShape = {sizeof(SShape), 4, kShapeMembers, 2, "SShape", nullptr, "type", 0, &kCircle};
const SKD_XmlMetaType kCircle = {sizeof(SShape), 4, nullptr, 0, "SCircle", &kShape, nullptr, 1, nullptr};
// A derived record is not standard-layout, so offsetof on it is only
// conditionally supported; g++ gives the platform ABI's offset, which is
// what the metadata of derived game records relies on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const SKD_XmlMetaMember kBoxMembers[] = {
    {"depth", XMV_FLOAT, offsetof(SBox, depth), nullptr, 0, nullptr, 0, 1, 0, 0, nullptr},
};
#pragma GCC diagnostic pop
// Lists only depth; type and size come from the rows of the base, kShape.
const SKD_XmlMetaType kBox = {sizeof(SBox), 4, kBoxMembers, 1, "SBox", &kShape, nullptr, 2, nullptr};

TEST_F(XmlMetadataTest, VariantChosenBySelector) {
  // Link the box into the chain of variants (tables are const: a local copy).
  SKD_XmlMetaType circle = kCircle;
  SKD_XmlMetaType shape = kShape;
  // The chain runs shape, circle, box. With type="2" the circle's 1 does not match and the search
  // goes on to the box, so the record returned is a whole SBox. Its size is missing from the XML
  // and takes the default 1.5 of the base row.
  circle.m_pNextVariant = &kBox;
  shape.m_pNextVariant = &circle;
  circle.m_pBase = &shape;
  std::string path = MakeCache(m_dir, "shape.xml", "<Shape type=\"2\" depth=\"4\"/>");
  CKD_XmlMetadata reader;
  auto* box = static_cast<SBox*>(reader.ReadXML(path.c_str(), &shape));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->type, 2);
  EXPECT_FLOAT_EQ(box->depth, 4.0f);
  EXPECT_FLOAT_EQ(box->size, 1.5f);
  CKD_XmlMetadata::Free(box);
}

// A failed load gives null and a report naming the path, so there is no record to free.
TEST_F(XmlMetadataTest, MissingDocumentGivesNull) {
  ReportCapture reports;
  CKD_XmlMetadata reader;
  std::string path = (m_dir / "none.xml").string();
  EXPECT_EQ(reader.ReadXML(path.c_str(), &kRoot), nullptr);
  EXPECT_TRUE(reports.Contains("Unable to load \"" + path + "\" xml file"));
}

TEST(XmlMetadataHash, EngineNameHash) {
  // Exact values are pinned because ids are stored and linked as these hashes. "bool" and "BOOL"
  // agree, which is what lets the rider's "B1" find the bike "b1".
  EXPECT_EQ(CKD_XmlMetadata::NameHash(""), 0xCFCFCFD0u);
  EXPECT_EQ(CKD_XmlMetadata::NameHash("a"), 0xCFCFD011u);
  EXPECT_EQ(CKD_XmlMetadata::NameHash("bool"), 0x1C1F1F12u);
  EXPECT_EQ(CKD_XmlMetadata::NameHash("BOOL"), 0x1C1F1F12u);
  EXPECT_EQ(CKD_XmlMetadata::NameHash("abcde"), 0x714920ECu);
}

}  // namespace
