// The binary cache: its byte layout, the checks on damaged images, the
// writer's capacity, and XML -> .bml -> tree round trips.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BmlBuilder.h"
#include "XmlTestUtil.h"
#include "libs/xmllib/XmlStrings.h"

using namespace xmltest;

namespace {

// Checks the binary cache from several sides: string records and chunk words against known
// numbers, converter output against images built by hand, damaged images that must be refused, and
// trees read back against libxml2's own parse. In-memory damage tests go through SampleImage and
// Loads, which also walks whatever was accepted; tests with files use the BmlFiles fixture, whose
// scratch folder lasts for one test. Word positions follow the format: a 12-byte image header,
// then chunks with 36-byte headers.
uint32_t WordAt(const std::string& s, size_t at) {
  uint32_t v;
  memcpy(&v, s.data() + at, 4);
  return v;
}

TEST(BmlFormat, StringRecords) {
  struct Case { const char16_t* text; uint32_t sizeWord; uint32_t length; };
  // The size word counts the text, its terminator and the padding, and the record adds 4 for the
  // word itself. For "text" that is 10, padded to 12, and 16 in all; an empty text still takes 2,
  // padded to 4, and 8 in all.
  for (auto c : {Case{u"text", 12, 16}, Case{u"abc", 8, 12}, Case{u"", 4, 8}, Case{u"a", 4, 8},
                 Case{u"\u03a9\u4e2d", 8, 12}}) {
    unsigned char buf[64];
    memset(buf, 0xCC, sizeof buf);
    ASSERT_EQ(CKD_XmlChunkHeader::WriteString(c.text, buf, sizeof buf, false), c.length);
    uint32_t size;
    memcpy(&size, buf, 4);
    EXPECT_EQ(size, c.sizeWord);
    std::u16string back(reinterpret_cast<const char16_t*>(buf + 4));
    EXPECT_EQ(back, c.text);
    for (uint32_t i = 4 + 2 * static_cast<uint32_t>(back.size()); i < c.length; ++i) EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[c.length], 0xCC);  // nothing past the record
    // Too small a room writes nothing.
    EXPECT_EQ(CKD_XmlChunkHeader::WriteString(c.text, buf, c.length - 1, false), 0u);
  }
  unsigned char wide[32];
  // With the last argument true each character takes four bytes: two letters and a terminator make
  // 12, with the size word 16, and 'b' lies at 4 + 4 = 8.
  ASSERT_EQ(CKD_XmlChunkHeader::WriteString(u"ab", wide, sizeof wide, true), 16u);
  EXPECT_EQ(WordAt(std::string(reinterpret_cast<char*>(wide), 16), 0), 12u);
  EXPECT_EQ(WordAt(std::string(reinterpret_cast<char*>(wide), 16), 8), static_cast<uint32_t>(u'b'));
}

class BmlFiles : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string Convert(const std::string& name, const std::string& xml) {
    std::string path = MakeCache(m_dir, name, xml);
    EXPECT_FALSE(path.empty());
    return ReadFile(m_dir / (name.substr(0, name.size() - 3) + "bml"));
  }
  std::filesystem::path m_dir;
};

TEST_F(BmlFiles, ChunkLayout) {
  std::string img = Convert("a.xml", "<r><e/><f/></r>");
  EXPECT_EQ(WordAt(img, 0), 0u);
  EXPECT_EQ(WordAt(img, 4), 12u);
  EXPECT_EQ(WordAt(img, 8), 3u);
  // The root's size word covers its children: 36 + 8 + 44 + 44 = 132, so the image has 144 bytes.
  EXPECT_EQ(img.size(), 12 + WordAt(img, 12 + 8));
  // Root: 36 + tag "r" (8) then the children.
  EXPECT_EQ(WordAt(img, 12 + 28), 2u);
  EXPECT_EQ(WordAt(img, 12 + 32), 44u);
  size_t e = 12 + 44;
  EXPECT_EQ(WordAt(img, e + 4), 36u);   // tag offset
  EXPECT_EQ(WordAt(img, e + 8), 44u);   // size = distance to the sibling
  EXPECT_EQ(WordAt(img, e + 12), 1u);   // element
  EXPECT_EQ(WordAt(img, e + 16), 0u);   // no text
  EXPECT_EQ(WordAt(img, e + 20), 0u);
  EXPECT_EQ(WordAt(img, e + 24), 0u);   // no attributes
  EXPECT_EQ(WordAt(img, e + 28), 0u);
  EXPECT_EQ(WordAt(img, e + 32), 0u);   // no children
  // The second child starts 44 bytes on, and its tag's characters lie 36 + 4 bytes into it. A
  // letter and its zero terminator read as one word equal to the letter.
  EXPECT_EQ(WordAt(img, e + 44 + 40), static_cast<uint32_t>(u'f'));
  // Identical to the image built byte by byte.
  EXPECT_EQ(img, Image(Elem(u"r", {Elem(u"e"), Elem(u"f")})));
}

TEST_F(BmlFiles, TextChunksAndCount) {
  std::string img = Convert("b.xml", "<r a=\"1\"><a>x</a><b>y</b></r>");
  // Text nodes have chunks of their own and count as elements, while attributes do not: r, a, b
  // and two texts make 5.
  EXPECT_EQ(WordAt(img, 8), 5u);
  BmlNode r = Elem(u"r", {Elem(u"a", {Text(u"x")}), Elem(u"b", {Text(u"y")})});
  r.attrs = {{u"a", u"1"}};
  EXPECT_EQ(img, Image(r));
}

TEST_F(BmlFiles, HeaderOnlyImageIsNeverWritten) {
  // No tree was loaded or parsed, so the image is only its 12-byte header. Building it succeeds;
  // writing it is what must be refused, or a cache without a root would be left on disk.
  CKD_XmlDoc doc((m_dir / "none.xml").c_str(), true, nullptr);
  EXPECT_TRUE(doc.PrecomputeBinaryData());
  EXPECT_EQ(doc.m_uDataSize, 12u);
  EXPECT_FALSE(doc.WriteBinaryData());
  EXPECT_FALSE(std::filesystem::exists(m_dir / "none.bml"));
  doc.SetMode(kXmlDocClosed);
}

TEST_F(BmlFiles, WriterStopsAtItsCapacity) {
  std::string path = (m_dir / "big.xml").string();
  WriteFile(path, "<r><item name=\"abcdefgh\">some text here</item><item name=\"x\"/></r>");
  CKD_AbsXmlMng& mng = CKD_AbsXmlMng::Instance();
  CKD_AbsXmlDoc* doc = mng.Open(path.c_str(), true);
  ASSERT_TRUE(mng.ParseXml(doc, true));
  ReportCapture reports;
  // Every capacity short of the full image fails cleanly and writes nothing.
  ASSERT_TRUE(doc->PrecomputeBinaryData(false, nullptr, 4096));
  // 4096 is ample for this text, so m_uDataSize now holds the exact size that the loop works up
  // to.
  uint32_t full = doc->m_uDataSize;
  for (uint32_t cap = 0; cap < full; cap += 4) {
    if (cap == 0) continue;  // 0 means the default capacity
    EXPECT_FALSE(doc->PrecomputeBinaryData(false, nullptr, cap)) << cap;
    EXPECT_FALSE(doc->WriteBinaryData());
    // The tree still answers from its parsed nodes.
    EXPECT_EQ(std::u16string(doc->m_poRoot->GetChild(0)->GetAttributeW(u"name")), u"abcdefgh");
  }
  EXPECT_TRUE(reports.Contains("exceeds"));
  EXPECT_FALSE(std::filesystem::exists(m_dir / "big.bml"));
  // The limit is inclusive: a capacity of exactly the full size is enough. This comes after the
  // file check above, since the write below creates big.bml.
  EXPECT_TRUE(doc->PrecomputeBinaryData(false, nullptr, full));
  EXPECT_TRUE(doc->WriteBinaryData());
  mng.Close(doc);
}

// ---- damaged caches

std::string SampleImage() {
  // Five nodes in depth-first order: root, a, the text under a, b and a comment. The comment has
  // to be built by hand because converted files keep none. Type 8 is libxml2's number for a
  // comment node, as 3 is for text.
  BmlNode a = Elem(u"a", {Text(u"hello")});
  a.attrs = {{u"k", u"v"}, {u"name", u"\u00e9t\u00e9"}};
  BmlNode c;
  c.type = 8;
  c.tag = u"comment";
  c.hasText = true;
  c.text = u"note";
  return Image(Elem(u"root", {a, Elem(u"b"), c}));
}

bool Loads(const std::string& image) {
  CKD_XmlDoc doc("mem.xml", true, nullptr);
  bool ok = doc.LoadBinaryImage(image.data(), image.size());
  // Acceptance alone is not enough: an offset that slipped past the checks would be followed by
  // these calls.
  if (ok) {
    // Walk everything a reader would touch.
    std::function<void(CKD_AbsXmlElement*)> walk = [&](CKD_AbsXmlElement* e) {
      e->GetNameW();
      e->GetTextW();
      e->GetAttributeW(u"name");
      e->GetStringW();
      for (CKD_AbsXmlElement* c = e->GetFirstChild(); c; c = c->m_poNext) walk(c);
    };
    walk(doc.m_poRoot);
  } else {
    EXPECT_EQ(doc.m_poRoot, nullptr);
  }
  doc.SetMode(kXmlDocClosed);
  return ok;
}

TEST(BmlPool, LoadedImageFillsOneBlockInTreeOrder) {
  const std::string img = SampleImage();
  std::string tooMany = img;
  const uint32_t six = 6;  // one element more than the image holds: fails after the walk
  memcpy(&tooMany[8], &six, 4);
  CKD_XmlDoc doc("mem.xml", true, nullptr);
  // A failed load leaves nothing behind, and the document loads again.
  ASSERT_FALSE(doc.LoadBinaryImage(tooMany.data(), tooMany.size()));
  EXPECT_EQ(doc.m_oPool.m_poFirst, nullptr);
  ASSERT_TRUE(doc.LoadBinaryImage(img.data(), img.size()));
  const CKD_XmlElemPrealloc& pool = doc.m_oPool;
  EXPECT_EQ(pool.m_poFree, nullptr);
  // The pool chain runs through the elements in depth-first order.
  std::vector<CKD_AbsXmlElement*> tree;
  std::function<void(CKD_AbsXmlElement*)> walk = [&](CKD_AbsXmlElement* e) {
    tree.push_back(e);
    for (CKD_AbsXmlElement* c = e->GetFirstChild(); c; c = c->m_poNext) walk(c);
  };
  walk(doc.m_poRoot);
  ASSERT_EQ(tree.size(), 5u);
  size_t i = 0;
  for (CKD_AbsXmlElement* e = pool.m_poFirst; e; e = e->m_poPoolNext, ++i) {
    // The index is checked before tree[i] is read, so a chain that is too long fails the test
    // instead of reading past the vector.
    ASSERT_LT(i, tree.size());
    EXPECT_EQ(e, tree[i]);
    EXPECT_EQ(e->m_uPoolFlag, i == 0 ? 2u : 3u);
  }
  EXPECT_EQ(i, 5u);
  EXPECT_EQ(pool.m_poLast, tree.back());
  doc.SetMode(kXmlDocClosed);
}

TEST(BmlDamage, EveryTruncationFails) {
  std::string img = SampleImage();
  ASSERT_TRUE(Loads(img));
  for (size_t n = 0; n < img.size(); ++n) EXPECT_FALSE(Loads(img.substr(0, n))) << n;
}

TEST(BmlDamage, CorruptWordsFail) {
  const std::string img = SampleImage();
  struct Mutation { const char* what; size_t at; uint32_t value; };
  const size_t root = 12, a = 12 + 36 + 16;  // the first child follows the root's "root" tag record
  // 36 + 16 = 52 from the root's start. If the layout moved, the mutations would hit other words
  // than they name, so this stops the test first.
  ASSERT_EQ(WordAt(img, root + 32), 52u);
  const uint32_t attrOffset = WordAt(img, a + 24);
  // Each entry overwrites one word. The true counts are 5 elements, 3 children of the root and 2
  // attributes on a, so several cases miss by just one. Bad offsets point outside the image, into
  // the chunk's own header, or off a 4-byte boundary. The last value puts 'a' over the terminator
  // of the tag "a", leaving no zero within its 4 bytes.
  const Mutation cases[] = {
      {"root offset", 4, 16},
      {"element count too high", 8, 6},
      {"element count too low", 8, 4},
      {"element count huge", 8, 0xFFFFFFFFu},
      {"root size too large", root + 8, 0x7FFFFFF0u},
      {"root size too small", root + 8, 8},
      {"root size unaligned", root + 8, 102},
      {"tag offset outside", root + 4, 0x10000},
      {"tag offset unaligned", root + 4, 38},
      {"child count too high", root + 28, 4},
      {"child count huge", root + 28, 0xFFFFFFFFu},
      {"first child outside", root + 32, 0xFFFFFFF0u},
      {"first child inside header", root + 32, 4},
      {"first child unaligned", root + 32, 54},
      {"attribute count too high", a + 20, 3},
      {"attribute offset outside", a + 24, 0x7FFFFFF0u},
      {"attribute offset zero", a + 24, 0},
      {"attribute offset unaligned", a + 24, attrOffset + 2},
      {"text offset unaligned", a + 16, 38},
      {"text offset outside", a + 16, 0x100000},
      {"tag string size huge", a + 36, 0xFFFFFFF0u},
      {"tag string unterminated", a + 40, 0x00610061u},
  };
  for (const auto& m : cases) {
    std::string bad = img;
    memcpy(&bad[m.at], &m.value, 4);
    EXPECT_FALSE(Loads(bad)) << m.what;
  }
}

TEST(BmlDamage, TreesDeeperThanTheLimitFail) {
  // A chain of nested elements: 1,025 (the root and 1,024 levels below it)
  // load, one level more is refused.
  auto chain = [](int elements) {
    BmlNode n = Elem(u"e");
    // Built from the innermost element outwards: each turn wraps the chain in one parent, so
    // chain(1025) makes 1,024 turns and 1,025 elements.
    for (int i = 1; i < elements; ++i) {
      BmlNode up = Elem(u"e");
      up.children.push_back(std::move(n));
      n = std::move(up);
    }
    return Image(n);
  };
  EXPECT_TRUE(Loads(chain(1025)));
  EXPECT_FALSE(Loads(chain(1026)));
}

TEST_F(BmlFiles, DamagedCacheFileGivesALoadFailure) {
  std::string path = (m_dir / "bad.xml").string();
  std::string img = SampleImage();
  // Lowest byte of the count, which was 5. The test never writes bad.xml, so the cache is the only
  // file there to read.
  img[8] = 9;  // wrong element count
  WriteFile(m_dir / "bad.bml", img);
  // Must exist before the document, since the load runs inside Doc's constructor and reports from
  // there.
  ReportCapture reports;
  Doc d(path, true);
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(d.Root(), nullptr);
  EXPECT_TRUE(reports.Contains("damaged"));
}

// ---- round trips: what libxml2 parses is what the cache gives back

void Compare(xmlNodePtr node, CKD_AbsXmlElement* e, const std::string& where) {
  // Walks both trees in step, with the libxml2 nodes giving the expected values. The trace names
  // the node where they part: doc7.xml/3/0 is the text inside d.
  SCOPED_TRACE(where);
  auto* el = static_cast<CKD_XmlElement*>(e);
  EXPECT_EQ(el->GetNodeType(), static_cast<uint32_t>(node->type));
  EXPECT_EQ(XmlLib::Utf16ToUtf8(e->GetNameW()), reinterpret_cast<const char*>(node->name));
  if (node->type == XML_TEXT_NODE) {
    EXPECT_EQ(XmlLib::Utf16ToUtf8(e->GetTextW()), reinterpret_cast<const char*>(node->content));
  }
  if (node->type == XML_ELEMENT_NODE) {
    uint32_t attrs = 0;
    for (xmlAttrPtr a = node->properties; a; a = a->next, ++attrs) {
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
      std::u16string name = XmlLib::Utf8ToUtf16(reinterpret_cast<const char*>(a->name));
      EXPECT_TRUE(e->HasAttributeW(name.c_str()));
      EXPECT_EQ(XmlLib::Utf16ToUtf8(e->GetAttributeW(name.c_str())), reinterpret_cast<const char*>(v));
      xmlFree(v);
    }
    // The lookups above would miss an extra attribute in the cache; comparing counts catches it.
    EXPECT_EQ(el->m_poChunk->m_uAttrCount, attrs);
  }
  CKD_AbsXmlElement* c = e->GetFirstChild();
  uint32_t n = 0;
  for (xmlNodePtr k = node->children; k; k = k->next) {
    // The cache keeps no comments, so they use up neither a child of e nor a number.
    if (k->type == XML_COMMENT_NODE) continue;
    ASSERT_NE(c, nullptr) << "missing child " << n;
    Compare(k, c, where + "/" + std::to_string(n++));
    c = c->m_poNext;
  }
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(e->m_uChildCount, n);
}

TEST_F(BmlFiles, RoundTripTable) {
  const char* docs[] = {
      "<a/>",
      "<DB version=\"2\"><Track name=\"Misano\" length=\"4.226\"/><Track name=\"Monza\"/></DB>",
      "<t>&lt;escaped&gt; &amp; \"quoted\" &#x263A;</t>",
      "<r><!-- dropped --><x a=\"\" b=\" spaced \">  inner  text </x><y>1</y><y>2</y></r>",
      "<deep><a><b><c><d><e><f>leaf</f></e></d></c></b></a></deep>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><\xce\xba\xce\xb1\xce\xbb\xce\xb7 "
      "\xce\xbb=\"\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1\">"
      "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e "
      "\xf0\x9f\x8f\x8d</\xce\xba\xce\xb1\xce\xbb\xce\xb7>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><n v=\"caf\xe9\">na\xefve</n>",
      "<mixed>a<b/>c<d>e</d>f</mixed>",
  };
  int i = 0;
  for (const char* xml : docs) {
    std::string name = "doc" + std::to_string(i++) + ".xml";
    std::string path = MakeCache(m_dir, name, xml);
    ASSERT_FALSE(path.empty()) << xml;
    // The expected tree is parsed straight from the text, independent of the file and the manager,
    // so an error in the wrapper's parsing can't hide on both sides.
    xmlDocPtr parsed = xmlReadMemory(xml, static_cast<int>(strlen(xml)), nullptr, nullptr, XML_PARSE_NOBLANKS);
    ASSERT_NE(parsed, nullptr);
    Doc d(path, true);
    ASSERT_TRUE(d.Loaded()) << xml;
    EXPECT_EQ(d.Get()->m_poWrDoc, nullptr);  // read from the cache, not parsed
    Compare(xmlDocGetRootElement(parsed), d.Root(), name);
    xmlFreeDoc(parsed);
  }
}

TEST_F(BmlFiles, FolderConversion) {
  WriteFile(m_dir / "Data" / "DB_Teams.xml", "<Teams><Team name=\"A\"/></Teams>");
  WriteFile(m_dir / "Data" / "Sub" / "UPPER.XML", "<U>\xe2\x82\xac</U>");
  WriteFile(m_dir / "Data" / "broken.xml", "<never closed");
  WriteFile(m_dir / "Data" / "notes.txt", "<x/>");
  XmlLib::BmlFolderResult r = XmlLib::ConvertFolderToBml((m_dir / "Data").c_str());
  // DB_Teams.xml and UPPER.XML; notes.txt is never tried, so it counts neither as converted nor as
  // failed.
  EXPECT_EQ(r.converted, 2);
  EXPECT_EQ(r.failed, 1);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("broken.xml"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(m_dir / "Data" / "broken.bml"));
  EXPECT_FALSE(std::filesystem::exists(m_dir / "Data" / "notes.bml"));
  Doc teams((m_dir / "Data" / "DB_Teams.xml").string(), true);
  ASSERT_TRUE(teams.Loaded());
  EXPECT_EQ(std::u16string(teams.Root()->GetChild(0)->GetAttributeW(u"name")), u"A");
  // Data paths arrive with backslashes and in any letter case.
  std::string dataPath = (m_dir / "data" / "sub" / "upper.XML").string();
  for (char& ch : dataPath)
    if (ch == '/') ch = '\\';
  // The open has to find the cache from a path whose folders and name differ in case from those on
  // disk and whose slashes are all turned, including those of the scratch folder.
  Doc upper(dataPath, true);
  ASSERT_TRUE(upper.Loaded());
  EXPECT_EQ(std::u16string(upper.Root()->GetStringW()), u"\u20ac");
}

TEST_F(BmlFiles, ToolConvertsAFolder) {
  // The tool is a separate program, found through the environment; without it the test is skipped,
  // not failed.
  const char* bin = getenv("ORV_TEST_BIN");
  if (!bin || !std::filesystem::exists(std::filesystem::path(bin) / "xml2bml"))
    GTEST_SKIP() << "xml2bml not built";
  WriteFile(m_dir / "in" / "a.xml", "<a x=\"1\"><b>\xd0\xaf</b></a>");
  WriteFile(m_dir / "in" / "deeper" / "c.xml", "<c/>");
  std::string cmd = std::string(bin) + "/xml2bml -q " + (m_dir / "in").string();
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  Doc a((m_dir / "in" / "a.xml").string(), true);
  ASSERT_TRUE(a.Loaded());
  EXPECT_EQ(std::u16string(a.Root()->GetChild(0)->GetStringW()), u"\u042f");
  EXPECT_TRUE(std::filesystem::exists(m_dir / "in" / "deeper" / "c.bml"));
  std::string bad = std::string(bin) + "/xml2bml -q " + (m_dir / "missing.xml").string() + " 2>/dev/null";
  // A path that does not exist must show in the exit status, so that scripts calling the tool
  // notice the failure.
  EXPECT_NE(std::system(bad.c_str()), 0);
}

}  // namespace
