// Serialisation objects: layout, alignment, failure accounting, rollback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamelib/files/saves/SaveObj.h"

namespace {

// Checks that one Serialize walk can measure, save and load an object. The small types here have
// layouts that can be worked out by hand; SaveAll measures one, saves it into a buffer of just
// that size and returns the bytes, which the tests compare, alter or load into a second object.
// Inside a walk, IsWriting is true while members are being loaded, not while an image is being
// saved. A load that fails puts the members back as they were.
struct COneByte : CKD_SaveObj {
  uint8_t a = 0x11;
  void Serialize(uint16_t) override { SerializeGUInt8(&a); }
};

struct CByteThenInt : CKD_SaveObj {
  uint8_t a = 0x11;
  // Four different bytes, so the image shows their order: 55 44 33 22, lowest first, after three
  // bytes of padding.
  int32_t b = 0x22334455;
  void Serialize(uint16_t) override {
    SerializeGUInt8(&a);
    SerializeGInt32(&b);
  }
};

struct CByteThenShort : CKD_SaveObj {
  int8_t a = 1;
  int16_t b = 0x0203;
  void Serialize(uint16_t) override {
    SerializeGInt8(&a);
    SerializeGInt16(&b);
  }
};

struct CBytes : CKD_SaveObj {
  uint8_t data[5] = {1, 2, 3, 4, 5};
  // The image starts with a 4-byte length, so five bytes of data take 4 + 5 = 9, padded to 12.
  void Serialize(uint16_t) override { SerializeBytes(data, 5); }
};

// Offsets in the image: a at 0, child at 4 to 7, f at 8 to 11 and flag at 12, padded to 16.
struct CParent : CKD_SaveObj {
  uint8_t a = 7;
  CByteThenShort child;
  float f = 1.5f;
  bool flag = true;
  void Serialize(uint16_t id) override {
    SerializeGUInt8(&a);
    SerializeObj(&child, id);
    SerializeGReal(&f);
    SerializeGBool(&flag);
  }
};

// Stores its members only for id 2, like a slot header.
struct CForId2 : CKD_SaveObj {
  int32_t v = 5;
  void Serialize(uint16_t id) override {
    if (id == 2) SerializeGInt32(&v);
  }
};

std::vector<uint8_t> SaveAll(CKD_SaveObj& o, uint16_t id = 0) {
  // Sized by the measuring pass, so the save has no spare room and both passes must agree on the
  // length.
  std::vector<uint8_t> image(o.GetSize(id));
  uint32_t written = 0;
  EXPECT_TRUE(o.Save(id, image.data(), static_cast<uint32_t>(image.size()), &written));
  EXPECT_EQ(written, image.size());
  return image;
}

TEST(SaveObj, LayoutAlignsEachValueAndPadsTheImageToFour) {
  COneByte one;
  EXPECT_EQ(one.GetSize(0), 4u);

  CByteThenInt bi;
  auto image = SaveAll(bi);
  ASSERT_EQ(image.size(), 8u);
  EXPECT_EQ(image, (std::vector<uint8_t>{0x11, 0, 0, 0, 0x55, 0x44, 0x33, 0x22}));

  CByteThenShort bs;
  image = SaveAll(bs);
  EXPECT_EQ(image, (std::vector<uint8_t>{1, 0, 3, 2}));

  CBytes bytes;
  image = SaveAll(bytes);
  ASSERT_EQ(image.size(), 12u);
  EXPECT_EQ(image, (std::vector<uint8_t>{5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));

  // The nested object starts 4-aligned; its own 2-byte member, at its
  // offset 2, lands at offset 4 + 2 of the parent image.
  CParent parent;
  image = SaveAll(parent);
  ASSERT_EQ(image.size(), 16u);
  EXPECT_EQ(image[0], 7);
  EXPECT_EQ(image[4], 1);
  EXPECT_EQ(image[6], 3);
  EXPECT_EQ(image[7], 2);
  float f;
  // Copied out because the image is plain bytes, which may not be read through a float pointer.
  std::memcpy(&f, &image[8], 4);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(image[12], 1);

  CForId2 h;
  // A walk that visits no member gives an empty image, without even padding.
  EXPECT_EQ(h.GetSize(1), 0u);
  EXPECT_EQ(h.GetSize(2), 4u);
}

TEST(SaveObj, RoundTripRestoresEveryMember) {
  CParent src;
  // These values all differ from the defaults, so dst can only have got them from the image.
  src.a = 99;
  src.child.a = -3;
  src.child.b = -1234;
  src.f = -0.25f;
  src.flag = false;
  auto image = SaveAll(src);

  CParent dst;
  uint32_t consumed = 0;
  ASSERT_TRUE(dst.Load(0, image.data(), static_cast<uint32_t>(image.size()), &consumed));
  EXPECT_EQ(consumed, image.size());
  EXPECT_EQ(dst.a, 99);
  EXPECT_EQ(dst.child.a, -3);
  EXPECT_EQ(dst.child.b, -1234);
  EXPECT_EQ(dst.f, -0.25f);
  EXPECT_FALSE(dst.flag);
}

TEST(SaveObj, TooSmallCapacityFailsButReportsTheFullSize) {
  CParent p;
  std::vector<uint8_t> image(p.GetSize(0) - 1);
  uint32_t written = 0;
  EXPECT_FALSE(p.Save(0, image.data(), static_cast<uint32_t>(image.size()), &written));
  // The walk goes on counting past the end of the buffer: 15 bytes are offered and 16 reported,
  // which tells the caller how much is needed.
  EXPECT_EQ(written, image.size() + 1);

  CBytes b;
  // Room for the length and four of the five data bytes, so the buffer ends in the middle of a
  // value.
  uint8_t small[8];
  EXPECT_FALSE(b.Save(0, small, sizeof small, &written));
  EXPECT_EQ(written, 12u);
}

TEST(SaveObj, LoadNeedsTheExactImageAndLeavesTheObjectAsItWasOnFailure) {
  CParent src;
  src.a = 42;
  src.child.b = 777;
  src.f = 9.f;
  auto image = SaveAll(src);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"one extra byte", [&] { auto v = image; v.push_back(0); return v; }()},
      {"one byte short", std::vector<uint8_t>(image.begin(), image.end() - 1)},
      {"empty", {}},
  };
  for (auto& c : cases) {
    CParent dst;
    dst.a = 1;
    dst.child.b = 2;
    dst.f = 3.f;
    dst.flag = false;
    uint32_t consumed = 0;
    EXPECT_FALSE(dst.Load(0, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &consumed)) << c.what;
    // Reports what the object needs, 16, whether 17, 15 or 0 bytes were given.
    EXPECT_EQ(consumed, image.size()) << c.what;
    // The last member sits at offset 12, so even the image that is one byte short holds all the
    // values. The members must still keep their old ones.
    EXPECT_EQ(dst.a, 1) << c.what;
    EXPECT_EQ(dst.child.b, 2) << c.what;
    EXPECT_EQ(dst.f, 3.f) << c.what;
    EXPECT_FALSE(dst.flag) << c.what;
  }
}

// A member walk that refuses a value (as database records do for unknown
// keys) fails the load; members loaded before it are put back.
struct CRefusing : CKD_SaveObj {
  int32_t first = 10;
  int32_t key = 1;
  void Serialize(uint16_t) override {
    SerializeGInt32(&first);
    SerializeGInt32(&key);
    // Refuses only while loading, so the same negative key can be saved and used to build the
    // image.
    if (IsWriting() && key < 0) FailPass();
  }
};

TEST(SaveObj, WalkThatFailsThePassRollsBack) {
  CRefusing src;
  src.first = 55;
  src.key = -1;
  auto image = SaveAll(src);
  CRefusing dst;
  EXPECT_FALSE(dst.Load(0, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  // The walk had already read 55 into this member before the key was refused, so 10 shows the
  // rollback.
  EXPECT_EQ(dst.first, 10);
  EXPECT_EQ(dst.key, 1);
}

TEST(SaveObj, BoolLoadsAnyNonZeroByteAsTrueAndPassStateIsVisibleToWalks) {
  struct CB : CKD_SaveObj {
    bool b = false;
    // The counters are not serialised, so a rollback would not reset them and they count across
    // passes.
    int seenWriting = 0, seenSizePass = 0;
    void Serialize(uint16_t) override {
      if (IsWriting()) ++seenWriting;
      if (!HasBuffer()) ++seenSizePass;
      SerializeGBool(&b);
    }
  } o;
  uint8_t image[4] = {0x7F, 0, 0, 0};
  ASSERT_TRUE(o.Load(0, image, 4, nullptr));
  EXPECT_TRUE(o.b);
  EXPECT_GE(o.seenWriting, 1);
  EXPECT_GE(o.seenSizePass, 1);  // the size pass of the rollback snapshot
  // No pass may stay current once Load has returned, or a later walk could find a finished one.
  EXPECT_EQ(CKD_SavePass::Current(), nullptr);
}

TEST(SaveObj, StoredLengthOfBytesIsIgnoredOnLoad) {
  CBytes src;
  auto image = SaveAll(src);
  image[0] = 200;  // a lying length prefix
  CBytes dst;
  // Clears the initial values, so the 5 found at the end must come from the image.
  std::memset(dst.data, 0, 5);
  // The walk asks for five bytes and that decides the amount; the 200 in the prefix is read past
  // but not used.
  ASSERT_TRUE(dst.Load(0, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  EXPECT_EQ(dst.data[4], 5);
}

TEST(SaveObj, NestedObjectThatRefusesItsImageFailsTheWholeLoad) {
  // The nested object reads its whole image, then refuses what it read (a
  // record count of other data): the parent must not load either.
  struct CChild : CKD_SaveObj {
    int32_t count = 2;
    void Serialize(uint16_t) override {
      // Works on a copy, so the loaded number can be compared with the object's own count instead
      // of replacing it.
      int32_t stored = count;
      SerializeGInt32(&stored);
      if (IsWriting() && stored != count) FailPass();
    }
  };
  struct CParent : CKD_SaveObj {
    int32_t value = 1;
    CChild child;
    void Serialize(uint16_t) override {
      SerializeGInt32(&value);
      SerializeObj(&child, 0);
    }
  } saved, loaded;
  saved.value = 7;
  // Two 4-byte values, the parent's and the child's, with no padding.
  uint8_t image[8];
  uint32_t written = 0;
  ASSERT_TRUE(saved.Save(0, image, sizeof image, &written));
  // The image has the right size but holds count 2, so only the child's refusal can fail this
  // load.
  loaded.child.count = 3;
  EXPECT_FALSE(loaded.Load(0, image, written, nullptr));
  // The parent had already read 7 when the child refused, so its own member must be put back too.
  EXPECT_EQ(loaded.value, 1);
}

}  // namespace
