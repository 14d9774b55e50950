// The element getters, on trees read from binary caches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BmlBuilder.h"
#include "XmlTestUtil.h"

using namespace xmltest;

namespace {

// Child order matters here, because the narrow test finds elements by index: Empty is 0, B1 is 1,
// I1 is 4, Q1 is 12, and Attr has to stay last.
const char kValues[] = R"(<?xml version="1.0"?>
<Values>
  <Empty/>
  <B1>TRUE</B1><B2>False</B2><B3>yes</B3>
  <I1>12abc</I1><I2>abc</I2><I3>-42</I3>
  <U1>-1</U1><U2>5000000000</U2><U3>4000000000</U3>
  <L1>123456789012</L1><F1>-3.25</F1>
  <Q1>"abc"</Q1><Q2>""</Q2><Q3>"</Q3><Q4>plain</Q4>
  <C1>255, 128, 0</C1><C2>1,2,3,4</C2><C3>256, 0, 0</C3><C4>1, 2</C4>
  <Attr Name="v" other="w"/>
</Values>)";

class XmlGetters : public ::testing::Test {
 protected:
  // The cache is built once for the suite, and the tests then open it through s_path. The two
  // statics are plain pointers, freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    s_dir = new std::filesystem::path(ScratchDir("getters"));
    s_path = new std::string(MakeCache(*s_dir, "Values.xml", kValues));
    ASSERT_FALSE(s_path->empty());
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*s_dir);
    delete s_dir;
    delete s_path;
  }
  // Walks the root's children along m_poNext and returns the first whose wide name matches, or
  // null. Callers mostly dereference the result at once, so a name missing from kValues crashes
  // the test instead of failing it.
  CKD_AbsXmlElement* Child(Doc& d, const char16_t* name) {
    for (CKD_AbsXmlElement* e = d.Root()->GetFirstChild(); e; e = e->m_poNext)
      if (std::u16string(e->GetNameW()) == name) return e;
    return nullptr;
  }
  static std::filesystem::path* s_dir;
  static std::string* s_path;
};
std::filesystem::path* XmlGetters::s_dir;
std::string* XmlGetters::s_path;

// Open hands out a document even when there is no file. Only Load fails: it reports the path and
// leaves m_poRoot null, and the document must still be closed.
TEST_F(XmlGetters, MissingCacheOpensButDoesNotLoad) {
  ReportCapture reports;
  std::string missing = (*s_dir / "Nothing.xml").string();
  CKD_AbsXmlDoc* doc = CKD_AbsXmlMng::Instance().Open(missing.c_str(), true);
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(CKD_AbsXmlMng::Instance().Load(doc, true));
  EXPECT_TRUE(reports.Contains("cannot read from file " + missing));
  EXPECT_EQ(doc->m_poRoot, nullptr);
  CKD_AbsXmlMng::Instance().Close(doc);
}

TEST_F(XmlGetters, NavigationBounds) {
  Doc d(*s_path, true);
  ASSERT_TRUE(d.Loaded());
  CKD_AbsXmlElement* root = d.Root();
  EXPECT_EQ(std::u16string(root->GetNameW()), u"Values");
  // Valid indices run from 0 to m_uChildCount - 1, and both neighbours of that range give null.
  EXPECT_EQ(root->GetChild(-1), nullptr);
  EXPECT_EQ(root->GetChild(static_cast<int>(root->m_uChildCount)), nullptr);
  ASSERT_NE(root->GetChild(static_cast<int>(root->m_uChildCount) - 1), nullptr);
  EXPECT_EQ(std::u16string(root->GetChild(1)->GetNameW()), u"B1");
  CKD_AbsXmlElement* empty = Child(d, u"Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetFirstChild(), nullptr);
  EXPECT_EQ(empty->m_poParent, root);
  // Text nodes are the first child of their element.
  CKD_AbsXmlElement* text = Child(d, u"B1")->GetFirstChild();
  EXPECT_TRUE(text->IsText());
  EXPECT_FALSE(text->IsElement());
  EXPECT_EQ(std::u16string(text->GetNameW()), u"text");
}

TEST_F(XmlGetters, DefaultsWithoutChild) {
  // An element without a child yields the caller's default, which is also stored through the out
  // pointer. GetStringW differs: it returns an empty string and leaves the buffer as it was.
  Doc d(*s_path, true);
  CKD_AbsXmlElement* empty = Child(d, u"Empty");
  int32_t i = 0;
  EXPECT_EQ(empty->GetInt(7, &i), 7);
  EXPECT_EQ(i, 7);
  bool b = false;
  EXPECT_TRUE(empty->GetBool(true, &b));
  EXPECT_TRUE(b);
  EXPECT_FLOAT_EQ(empty->GetFloat(2.5f), 2.5f);
  char16_t out[8] = u"keep";
  EXPECT_EQ(std::u16string(empty->GetStringW(out, 8)), u"");
  EXPECT_EQ(std::u16string(out), u"keep");
}

TEST_F(XmlGetters, TypedValues) {
  Doc d(*s_path, true);
  struct BoolCase { const char16_t* name; bool def; bool want; };
  // The first two cases pass the opposite default, so the result must come from the text. "yes" is
  // not a recognised value, so B3 runs with both defaults and gives each one back.
  for (auto c : {BoolCase{u"B1", false, true}, BoolCase{u"B2", true, false}, BoolCase{u"B3", true, true},
                 BoolCase{u"B3", false, false}})
    EXPECT_EQ(Child(d, c.name)->GetBool(c.def), c.want);
  // Leading digits are enough, so "12abc" gives 12. "abc" gives 0 and not the default 5, because
  // the default stands in for a missing child, not for unreadable text.
  EXPECT_EQ(Child(d, u"I1")->GetInt(5), 12);
  EXPECT_EQ(Child(d, u"I2")->GetInt(5), 0);
  EXPECT_EQ(Child(d, u"I3")->GetInt(5), -42);
  // -1 wraps to 4294967295, while 5000000000 is clamped to that same maximum; wrapping would have
  // given 705032704. 4000000000 does not fit a signed int but comes through unchanged.
  EXPECT_EQ(Child(d, u"U1")->GetUInt(5), 4294967295u);
  EXPECT_EQ(Child(d, u"U2")->GetUInt(5), 4294967295u);
  EXPECT_EQ(Child(d, u"U3")->GetUInt(5), 4000000000u);
  int64_t l = 0;
  EXPECT_EQ(Child(d, u"L1")->GetInt64(0, &l), 123456789012ll);
  EXPECT_EQ(l, 123456789012ll);
  EXPECT_FLOAT_EQ(Child(d, u"F1")->GetFloat(0), -3.25f);
}

TEST_F(XmlGetters, StringQuotes) {
  Doc d(*s_path, true);
  // One enclosing pair of quotes is removed. The lone quote in Q3 has no partner and is kept.
  EXPECT_EQ(std::u16string(Child(d, u"Q1")->GetStringW()), u"abc");
  EXPECT_EQ(std::u16string(Child(d, u"Q2")->GetStringW()), u"");
  EXPECT_EQ(std::u16string(Child(d, u"Q3")->GetStringW()), u"\"");
  // out is filled only when it is large enough.
  char16_t small[3] = u"zz";
  // The size here counts char16_t units, unlike the byte sizes of GetNameW and GetAttributeW.
  // "abc" needs 4 units with its terminator, so 3 leaves the buffer untouched and 4 fills it.
  Child(d, u"Q1")->GetStringW(small, 3);
  EXPECT_EQ(std::u16string(small), u"zz");
  char16_t big[4] = {};
  Child(d, u"Q1")->GetStringW(big, 4);
  EXPECT_EQ(std::u16string(big), u"abc");
  // The raw text keeps its quotes.
  EXPECT_EQ(std::u16string(Child(d, u"Q1")->GetFirstChild()->GetTextW()), u"\"abc\"");
}

TEST_F(XmlGetters, Colours) {
  Doc d(*s_path, true);
  uint32_t c = 0;
  // Three components pack as 0xAARRGGBB with alpha FF, so 255, 128, 0 gives 0xFFFF8000. A fourth
  // component becomes the top byte: 1,2,3,4 gives 0x04010203.
  EXPECT_TRUE(Child(d, u"C1")->GetColour(&c));
  EXPECT_EQ(c, 0xFFFF8000u);
  EXPECT_TRUE(Child(d, u"C2")->GetColour(&c));
  EXPECT_EQ(c, 0x04010203u);
  // 256 is not clamped: only its low byte, 0, survives, and the call still succeeds.
  EXPECT_TRUE(Child(d, u"C3")->GetColour(&c));
  EXPECT_EQ(c, 0xFF000000u);
  // Two components are too few. The call fails but still overwrites the output, with opaque white.
  EXPECT_FALSE(Child(d, u"C4")->GetColour(&c));
  EXPECT_EQ(c, 0xFFFFFFFFu);
}

TEST_F(XmlGetters, AttributesAreCaseSensitiveOnCaches) {
  Doc d(*s_path, true);
  CKD_AbsXmlElement* a = Child(d, u"Attr");
  EXPECT_TRUE(a->HasAttributeW(u"Name"));
  EXPECT_FALSE(a->HasAttributeW(u"name"));
  EXPECT_EQ(std::u16string(a->GetAttributeW(u"Name")), u"v");
  // A failed lookup gives an empty string, not null, so HasAttributeW is needed to tell a missing
  // attribute from an empty one.
  EXPECT_EQ(std::u16string(a->GetAttributeW(u"name")), u"");
  char16_t out[1];
  EXPECT_EQ(a->GetAttributeW(u"other", out, sizeof out), out);
  EXPECT_EQ(std::u16string(out), u"");  // cut to the terminator
  // Text elements have no attributes.
  EXPECT_FALSE(Child(d, u"B1")->GetFirstChild()->HasAttributeW(u"Name"));
}

TEST_F(XmlGetters, NarrowDocumentsShareTheScratchBuffer) {
  Doc d(*s_path, false);
  ASSERT_TRUE(d.Loaded());
  // Both calls return the same buffer, so the second name overwrites the first. Copy a narrow name
  // before asking for another.
  const char* first = d.Root()->GetChild(1)->GetNameA();
  const char* second = d.Root()->GetChild(2)->GetNameA();
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "B2");
  EXPECT_EQ(Child(d, u"I1") == nullptr, true);  // wide names do not apply to a narrow tree
  CKD_AbsXmlElement* attr = d.Root()->GetChild(static_cast<int>(d.Root()->m_uChildCount) - 1);
  EXPECT_STREQ(attr->GetAttributeA("other"), "w");
  EXPECT_EQ(d.Root()->GetChild(4)->GetInt(0), 12);
  EXPECT_STREQ(d.Root()->GetChild(12)->GetStringA(), "abc");
}

TEST_F(XmlGetters, TagNameCopyIsCutAndTerminated) {
  Doc d(*s_path, true);
  ReportCapture reports;
  char16_t out[4];
  // The size is in bytes: 8 bytes hold three units and the terminator, hence "Val" and a report.
  // The 16 bytes of full hold the whole name.
  d.Root()->GetNameW(out, sizeof out);  // "Values" needs 16 bytes
  EXPECT_EQ(std::u16string(out), u"Val");
  EXPECT_TRUE(reports.Contains("sottodimensionato"));
  char16_t full[8];
  d.Root()->GetNameW(full, sizeof full);
  EXPECT_EQ(std::u16string(full), u"Values");
}

TEST(XmlBinaryGetters, FirstOfTwoSameNamedAttributesWins) {
  BmlNode root = Elem(u"R");
  // XML text cannot carry two attributes of the same name, so the tree is built by hand and turned
  // into a binary image. The empty x shows that an attribute without text still counts as present.
  root.attrs = {{u"id", u"first"}, {u"id", u"second"}, {u"x", u""}};
  CKD_XmlDoc doc("mem.xml", true, nullptr);
  std::string image = Image(root);
  ASSERT_TRUE(doc.LoadBinaryImage(image.data(), image.size()));
  EXPECT_EQ(std::u16string(doc.m_poRoot->GetAttributeW(u"id")), u"first");
  EXPECT_TRUE(doc.m_poRoot->HasAttributeW(u"x"));
  // Closed by hand because the manager did not open this document. image is declared after doc and
  // destroyed before it, so this runs while the bytes still exist.
  doc.SetMode(kXmlDocClosed);
}

}  // namespace
