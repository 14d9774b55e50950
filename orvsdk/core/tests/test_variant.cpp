// Typed values: text forms, type names, copies and owned storage.
#include <gtest/gtest.h>

#include <string>

#include "orv/GVariant.h"
#include "orvsdk/core/tests/TestAllocators.h"

using namespace ORV;

// Covers a typed value's whole life: parsing from text, printing back, copying, and reading when
// the type does not match or storage could not be had. Parsing sets both type and value, and
// printing gives the text to compare. Strings, vectors and matrices are used for the ownership and
// failure cases, where a copy must not depend on its source.
TEST(Variant, TextFormsOfEveryType) {
  struct Case {
    const char* text;
    eVariantType type;
    const char* back;  // ToString of the parsed value
  };
  // The third column is often not the input. Colour 0x11223344 prints as 34 51 68 17, because the
  // top byte 0x11 is alpha and is printed last. "yes" parses as false, and a four-part vector
  // given two numbers fills the rest with zero.
  const Case cases[] = {
      {"255 64 32 128", eVariantType_Color, "255 64 32 128"},
      {"0x11223344", eVariantType_Color, "34 51 68 17"},
      {"TRUE", eVariantType_Bool, "true"},
      {"1", eVariantType_Bool, "true"},
      {"yes", eVariantType_Bool, "false"},
      {"-42", eVariantType_Int32, "-42"},
      {"-9000000000", eVariantType_Int64, "-9000000000"},
      {"4000000000", eVariantType_UInt32, "4000000000"},
      {"18446744073709551615", eVariantType_UInt64, "18446744073709551615"},
      {"1.5", eVariantType_Real, "1.500000"},
      {"0.25", eVariantType_Double, "0.250000"},
      {"hello world", eVariantType_String, "hello world"},
      {"1 2", eVariantType_Vector2, "1.000000 2.000000"},
      {"1 2 3", eVariantType_Vector3, "1.000000 2.000000 3.000000"},
      {"1 2", eVariantType_Vector4, "1.000000 2.000000 0.000000 0.000000"},
      {"1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1", eVariantType_Matrix,
       "1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 "
       "0.000000 5.000000 6.000000 7.000000 1.000000"},
  };
  for (const Case& c : cases) {
    GVariant v;
    v.FromString(c.text, c.type);
    EXPECT_EQ(v.GetType(), c.type) << c.text;
    EXPECT_STREQ(v.ToString().c_str(), c.back) << c.text;
  }

  GVariant color;
  color.FromString("255 64 32 128", "COLOR");
  // Red 255, green 64, blue 32 and alpha 128 pack as 0x80, 0xFF, 0x40, 0x20 from the top byte
  // down.
  EXPECT_EQ(color.GetColor().m_dwColor, 0x80FF4020u);
  EXPECT_STREQ(GVariant(GColor(0x80FF4020u)).ToString().c_str(), "255 64 32 128");
  color.FromString("0x11223344", eVariantType_Color);
  EXPECT_EQ(color.GetColor().m_dwColor, 0x11223344u);

  int target = 0;
  GVariant pointer(static_cast<void*>(&target));
  GVariant parsed;
  // The address differs from run to run, so the check is the round trip through text and not the
  // text itself.
  parsed.FromString(pointer.ToString().c_str(), eVariantType_Pointer);
  EXPECT_EQ(parsed.GetPointer(), &target);
}

TEST(Variant, TypeNamesAndEmptyResults) {
  EXPECT_EQ(GVariant::String2Type("Float4x4"), eVariantType_Matrix);
  EXPECT_EQ(GVariant::String2Type("point3"), eVariantType_Vector3);
  EXPECT_EQ(GVariant::String2Type("FLOAT"), eVariantType_Real);
  // Pointer values exist as a type but have no name here, so the lookup answers the empty type, as
  // it does for null.
  EXPECT_EQ(GVariant::String2Type("pointer"), eVariantType_Empty);
  EXPECT_EQ(GVariant::String2Type(nullptr), eVariantType_Empty);

  // The variant starts with a value, so the check shows that parsing as the empty type discards
  // the old content.
  GVariant v(7);
  v.FromString("12", eVariantType_Empty);
  EXPECT_TRUE(v.IsEmpty());
  v.SetString("x");
  v.FromString(nullptr, eVariantType_Int32);
  EXPECT_TRUE(v.IsEmpty());
  v.FromString("12", static_cast<eVariantType>(99));  // unknown code kept, no value
  EXPECT_EQ(v.GetType(), 99);
  EXPECT_STREQ(v.ToString().c_str(), "");
  // Reading owned storage of another type gives the zero value.
  GVariant number(5);
  EXPECT_STREQ(number.GetString().c_str(), "");
  EXPECT_EQ(number.GetVector3(), GVector3::ZERO);
}

TEST(Variant, CopiesOwnTheirStorage) {
  GVariant a("speed");
  GVariant b(a);
  GVariant c;
  c = a;
  // Changing the source to an integer drops its string; copies that shared the storage would lose
  // theirs too.
  a.SetInt32(3);
  EXPECT_STREQ(b.GetString().c_str(), "speed");
  EXPECT_STREQ(c.GetString().c_str(), "speed");
  // Self-assignment must not release the string before copying from it.
  b = b;
  EXPECT_STREQ(b.GetString().c_str(), "speed");

  GVariant m(GMatrix::IDENTITY);
  GVariant n = m;
  m.SetBool(true);
  EXPECT_EQ(n.GetMatrix(), GMatrix::IDENTITY);
  EXPECT_TRUE(m.GetBool());
}

TEST(Variant, FailedStorageReadsAsZero) {
  orvtest::RecordingAllocator recorder;
  recorder.failing = true;
  GVariant v;
  {
    // Storage requests fail while this scope lasts; the reads below come after it has ended.
    orvtest::ScopedAllocator scope(&recorder);
    v.SetVector3(GVector3(1, 2, 3));
    v.FromString("1 2", eVariantType_Vector2);
  }
  // The type of the last write is kept although its storage failed. The getter then answers zero,
  // while the text is empty and not a pair of zeros.
  EXPECT_TRUE(v.IsVector2());
  EXPECT_EQ(v.GetVector2(), GVector2::ZERO);
  EXPECT_STREQ(v.ToString().c_str(), "");
  // Copying a value that has a type but no storage has to work as well, and the copy reads as zero
  // in the same way.
  GVariant copy(v);
  EXPECT_EQ(copy.GetVector2(), GVector2::ZERO);
}
