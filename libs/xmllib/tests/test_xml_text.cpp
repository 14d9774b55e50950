// The XML text side: parsing into element trees, creating and saving
// documents, and libxml2's file access through the XML file hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "XmlTestUtil.h"
#include "libs/xmllib/XmlFileIo.h"
#include "libs/xmllib/XmlStrings.h"
#include "orv/FileSystemPC.h"

using namespace xmltest;

namespace {

// Each test works in a directory named after itself, so two tests can both use e.xml. The manager
// is a shared singleton, and a mode changed on it reaches later tests.
class XmlText : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string Path(const char* name) { return (m_dir / name).string(); }
  CKD_AbsXmlMng& Mng() { return CKD_AbsXmlMng::Instance(); }
  std::filesystem::path m_dir;
};

const char kCommented[] =
    "<r><!-- one --><a>1</a><!-- two --><b><!-- three -->x</b></r>";

// Counts the pool's unused elements by following m_poPoolNext, the free list's own link, not the
// m_poNext that joins siblings.
int FreeElements(CKD_AbsXmlDoc* doc) {
  int n = 0;
  for (CKD_AbsXmlElement* e = doc->GetElementPool()->m_poFree; e; e = e->m_poPoolNext) ++n;
  return n;
}

TEST_F(XmlText, CommentsAreDroppedButCounted) {
  WriteFile(Path("c.xml"), kCommented);
  CKD_AbsXmlDoc* doc = Mng().Open(Path("c.xml").c_str(), true);
  ASSERT_TRUE(Mng().ParseXml(doc, true));
  CKD_AbsXmlElement* r = doc->m_poRoot;
  ASSERT_EQ(r->m_uChildCount, 2u);
  EXPECT_EQ(std::u16string(r->GetChild(0)->GetNameW()), u"a");
  EXPECT_EQ(std::u16string(r->GetChild(1)->GetStringW()), u"x");
  // The pool was sized for every node: the three comments stay unused.
  EXPECT_EQ(FreeElements(doc), 3);
  Mng().Close(doc);

  doc = Mng().Open(Path("c.xml").c_str(), true);
  // The flag has to be set between Open and ParseXml, since comments are dropped during the parse.
  // Now all eight nodes are used: five elements and texts plus three comments.
  doc->m_bKeepComments = 1;
  ASSERT_TRUE(Mng().ParseXml(doc, true));
  r = doc->m_poRoot;
  ASSERT_EQ(r->m_uChildCount, 4u);
  EXPECT_TRUE(r->GetChild(0)->IsComment());
  EXPECT_EQ(std::u16string(r->GetChild(0)->GetCommentW()), u" one ");
  // A comment's content is reached through GetCommentW only; GetTextW gives an empty string for
  // it.
  EXPECT_EQ(std::u16string(r->GetChild(0)->GetTextW()), u"");
  EXPECT_EQ(FreeElements(doc), 0);
  // With comments kept the cache stores them as type 8 chunks.
  ASSERT_TRUE(doc->PrecomputeBinaryData());
  doc->ForgetBinaryData();
  Mng().Close(doc);
}

TEST_F(XmlText, ParseErrorsAreReportedOnlyWhenAsked) {
  WriteFile(Path("bad.xml"), "<a><b></a>");
  ReportCapture reports;
  CKD_AbsXmlDoc* doc = Mng().Open(Path("bad.xml").c_str(), true);
  EXPECT_FALSE(Mng().ParseXml(doc, false));
  EXPECT_TRUE(reports.Messages().empty());
  // The same document can be parsed again after a failure. The second argument only turns
  // reporting on; the result is false either way and no root is left.
  EXPECT_FALSE(Mng().ParseXml(doc, true));
  EXPECT_FALSE(reports.Messages().empty());
  EXPECT_EQ(doc->m_poRoot, nullptr);
  Mng().Close(doc);
}

TEST_F(XmlText, CreateAndSave) {
  std::string path = Path("out.xml");
  // The root name is passed as Latin-1, so the byte E9 becomes U+00E9 in the wide tree.
  CKD_AbsXmlDoc* doc = Mng().Create(path.c_str(), "Caf\xe9", true);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_uMode, kXmlDocWrite);
  CKD_AbsXmlElement* root = doc->m_poRoot;
  EXPECT_EQ(std::u16string(root->GetNameW()), u"Caf\u00e9");
  CKD_AbsXmlElement* name = doc->CreateElement(u"Name");
  // The true asks for quotes around the text. They show up in the saved file, but GetStringW takes
  // them off again, so the value reads back as abc.
  CKD_AbsXmlElement* text = doc->CreateText(u"abc", true);
  CKD_AbsXmlElement* note = doc->CreateComment(u"made by a test");
  ASSERT_TRUE(name && text && note);
  EXPECT_TRUE(name->SetAttribute(u"lang", u"\u65e5\u672c"));
  // New elements stay outside the tree until AddChild, so name can be filled before it is
  // attached. The calls on root set the order of its children: note first, then name.
  EXPECT_TRUE(name->AddChild(text));
  EXPECT_TRUE(root->AddChild(note));
  EXPECT_TRUE(root->AddChild(name));
  EXPECT_EQ(std::u16string(name->GetStringW()), u"abc");
  EXPECT_EQ(std::u16string(name->GetAttributeW(u"lang")), u"\u65e5\u672c");
  EXPECT_TRUE(Mng().Load(doc, true));  // mode 2 saves
  Mng().Close(doc);

  std::string saved = ReadFile(path);
  EXPECT_NE(saved.find(">\"abc\"</Name>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\n  <!--made by a test-->"), std::string::npos) << saved;  // indented

  std::string why;
  // Saving wrote XML text, and Doc reads the cache, so a conversion is needed in between. It drops
  // the comment, which is why child 0 is now Name although note was added first.
  ASSERT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), &why)) << why;
  Doc back(path, true);
  ASSERT_TRUE(back.Loaded());
  EXPECT_EQ(std::u16string(back.Root()->GetChild(0)->GetStringW()), u"abc");
  EXPECT_EQ(std::u16string(back.Root()->GetChild(0)->GetAttributeW(u"lang")), u"\u65e5\u672c");
  EXPECT_EQ(std::u16string(back.Root()->GetNameW()), u"Caf\u00e9");
}

TEST_F(XmlText, CreateWithoutRootNameUsesTheFileStem) {
  CKD_AbsXmlDoc* doc = Mng().Create("Data\\Saves\\Profile.xml", nullptr, false);
  ASSERT_NE(doc, nullptr);
  // Without a root name the stem of the path is used: the part after the last backslash, minus its
  // extension.
  EXPECT_STREQ(doc->m_poRoot->GetNameA(), "Profile");
  doc->SetMode(kXmlDocClosed);
  Mng().Close(doc);
}

TEST_F(XmlText, NarrowParsedDocumentsAreLatin1) {
  WriteFile(Path("n.xml"), "<n v=\"\xc3\xa9t\xc3\xa9\">\xe2\x82\xac</n>");
  CKD_AbsXmlDoc* doc = Mng().Open(Path("n.xml").c_str(), false);
  ASSERT_TRUE(Mng().ParseXml(doc, true));
  // Each two-byte UTF-8 sequence C3 A9 becomes the single Latin-1 byte E9. The euro sign in the
  // text has no such byte and turns into a question mark.
  EXPECT_STREQ(doc->m_poRoot->GetAttributeA("v"), "\xe9t\xe9");
  EXPECT_TRUE(doc->m_poRoot->HasAttributeA("v"));
  EXPECT_STREQ(doc->m_poRoot->GetStringA(), "?");  // no Latin-1 form
  char small[3];
  ReportCapture reports;
  // The value is three characters, so 3 bytes hold two of them and the terminator. Unlike
  // GetStringW with a short buffer, this call cuts the value and reports it.
  doc->m_poRoot->GetAttributeA("v", small, sizeof small);
  EXPECT_STREQ(small, "\xe9t");
  EXPECT_TRUE(reports.Contains("Output string too long!"));
  Mng().Close(doc);
}

TEST_F(XmlText, EscapedTextReadsBackAsWritten) {
  const char* const texts[] = {"", "plain", "a&b", "<tag>", "say \"hi\"", "&amp; stays literal", "x > y < z"};
  for (const char* text : texts) {
    // The same escaped form has to work both between attribute quotes and as element text. A
    // literal "&amp;" needs its ampersand escaped again, or the parser would hand back a bare "&".
    const std::string escaped = XmlLib::EscapeText(text);
    WriteFile(Path("e.xml"), "<e v=\"" + escaped + "\">" + escaped + "</e>");
    CKD_AbsXmlDoc* doc = Mng().Open(Path("e.xml").c_str(), false);
    ASSERT_TRUE(Mng().ParseXml(doc, true)) << text;
    EXPECT_STREQ(doc->m_poRoot->GetAttributeA("v"), text);
    // An empty element has no text child to read, so for the empty string only the attribute is
    // compared.
    if (*text) {
      EXPECT_STREQ(doc->m_poRoot->GetStringA(), text);
    }
    Mng().Close(doc);
  }
}

TEST_F(XmlText, ParseModeFallsBackToTheCache) {
  std::string path = MakeCache(m_dir, "p.xml", "<p>cache</p>");
  CKD_AbsXmlMng& mng = Mng();
  uint32_t old = mng.m_uMode;
  mng.m_uMode = kXmlModeParseSource;
  {
    // The cache was made from other content, so the string read shows which file was used. With
    // the text present it is parsed and m_poWrDoc is set; once the text is removed, the cache is
    // read instead.
    WriteFile(path, "<p>text</p>");
    Doc d(path, true);
    ASSERT_TRUE(d.Loaded());
    EXPECT_NE(d.Get()->m_poWrDoc, nullptr);
    EXPECT_EQ(std::u16string(d.Root()->GetStringW()), u"text");
  }
  {
    std::filesystem::remove(path);
    Doc d(path, true);
    ASSERT_TRUE(d.Loaded());
    EXPECT_EQ(std::u16string(d.Root()->GetStringW()), u"cache");
  }
  // The mode belongs to the shared manager, so it is put back for the tests that follow.
  mng.m_uMode = old;
}

// ---- the file hooks

int g_opens = 0;
std::string g_lastMode;
// Passes the call on through DefaultFileHooks. Going through FileHooks would reach this function
// again and recurse without end.
void* CountingOpen(const char* path, const char* mode) {
  ++g_opens;
  g_lastMode = mode;
  return XmlLib::DefaultFileHooks().open(path, mode);
}

int g_replaces = 0;
bool CountingReplace(const char* path, const void* data, size_t size) {
  ++g_replaces;
  return XmlLib::DefaultFileHooks().replace(path, data, size);
}

TEST_F(XmlText, AllFileAccessGoesThroughTheHooks) {
  // This is a copy, while FileHooks returns the live table. Assigning the copy back at the end
  // removes the counting functions for later tests.
  XmlLib::XmlFileHooks saved = XmlLib::FileHooks();
  XmlLib::FileHooks().open = CountingOpen;
  XmlLib::FileHooks().replace = CountingReplace;
  g_opens = 0;
  g_replaces = 0;
  std::string path = Path("h.xml");
  WriteFile(path, "<h/>");
  std::string why;
  ASSERT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), &why)) << why;  // parse + cache write
  // Only the read of the XML text passes the open hook here; the cache write is counted by the
  // replace hook. Loading the cache makes it 2, and saving the new document makes it 3.
  EXPECT_EQ(g_opens, 1);
  EXPECT_EQ(g_lastMode, "rb");
  EXPECT_EQ(g_replaces, 1);  // the cache is written whole, through a scratch file
  { Doc d(path, true); EXPECT_TRUE(d.Loaded()); }
  EXPECT_EQ(g_opens, 2);
  EXPECT_EQ(g_lastMode, "rb");
  CKD_AbsXmlDoc* doc = Mng().Create(Path("w.xml").c_str(), "w", true);
  EXPECT_TRUE(Mng().Load(doc, false));
  Mng().Close(doc);
  EXPECT_EQ(g_opens, 3);
  XmlLib::FileHooks() = saved;
}

// The engine's current file system serves the XML layer's files.
class SpyFileSystem : public ORV::CPCFileSystem {
 public:
  ORV::GFile* fopen(const char* name, ORV::eGFILEOPENMODE mode) override {
    ++opens;
    return ORV::CPCFileSystem::fopen(name, mode);
  }
  int opens = 0;
};

TEST_F(XmlText, EngineFileSystemServesTheFiles) {
  SpyFileSystem fs;
  ASSERT_EQ(fs.Initialize(), ORV::eFILESYSTEM_OK);
  // Initialize has made fs the current file system, so the default hooks reach it without being
  // replaced.
  ASSERT_EQ(ORV::GetCurrentFileSystem(), &fs);
  std::string path = Path("e.xml");
  WriteFile(path, "<e a=\"1\">x</e>");
  std::string why;
  EXPECT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), &why)) << why;
  {
    Doc d(path, true);
    ASSERT_TRUE(d.Loaded());
    EXPECT_EQ(std::u16string(d.Root()->GetAttributeW(u"a")), u"1");
  }
  // The cache write counts here, though the open hook does not see it in the test above: replacing
  // a file still opens one underneath.
  EXPECT_EQ(fs.opens, 3);  // XML text, cache write, cache read
  fs.Destroy();
  // fs is a local object, so the current pointer is cleared before it goes out of scope.
  ORV::SetCurrentFileSystem(nullptr);
}

TEST_F(XmlText, FlushAndPrintfHooksAreRefused) {
  ReportCapture reports;
  // Both hooks refuse any call with -1 and a report, so a null handle is enough to test them.
  EXPECT_EQ(XmlLib::FileHooks().flush(nullptr), -1);
  EXPECT_EQ(XmlLib::FileHooks().printf(nullptr, "%d", 1), -1);
  EXPECT_TRUE(reports.Contains("Cannot use FFlush under the mixer!!"));
  EXPECT_TRUE(reports.Contains("Cannot use FPrintf under the mixer!!"));
}

TEST_F(XmlText, WordHooks) {
  std::string path = Path("w.bin");
  XmlLib::XmlFileHooks& io = XmlLib::FileHooks();
  void* f = io.open(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The return value is in bytes, 4 for one word.
  EXPECT_EQ(io.writeWord(0x11223344u, f), 4u);
  io.close(f);
  f = io.open(path.c_str(), "rb");
  EXPECT_EQ(io.readWord(f), 0x11223344u);
  // Reading past the end gives 0, the same as a stored zero word, so the value alone does not show
  // that the file has ended.
  EXPECT_EQ(io.readWord(f), 0u);  // nothing left
  // Origin 0 counts from the start of the file: after the reads the position becomes 1, not 5.
  EXPECT_TRUE(io.seek(f, 1, 0));
  EXPECT_EQ(io.tell(f), 1);
  io.close(f);
  EXPECT_EQ(io.open(Path("missing/none.xml").c_str(), "rb"), nullptr);
}

}  // namespace
