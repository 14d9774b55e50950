// The dialog's string tables: the built-in document in its seven
// languages, the choice of the starting language, and damaged documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "pl/xml.h"

#include "Setupbox/EmbeddedData.h"
#include "Setupbox/Localizator.h"
#include "Setupbox/SetupboxApi.h"
#include "Setupbox/SystemLanguage.h"

namespace {

// Kept outside the fixture because LocCatch is a free function and cannot reach a fixture's
// members. SetUp empties it for each test.
std::vector<std::string> g_locMessages;
void LocCatch(const char*, const char* text) { g_locMessages.push_back(text); }

// Removes the three locale variables for the length of a test, so that the starting language
// depends on what the test sets and not on the machine it runs on.
class StringTables : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(v);
      // The value is copied before unsetenv, and the flag remembers whether the variable existed,
      // so an empty one is not restored as unset.
      saved.push_back({v, old ? old : "", old != nullptr});
      unsetenv(v);
    }
    g_locMessages.clear();
    SetupboxSetMessageHook(LocCatch);
  }
  void TearDown() override {
    SetupboxSetMessageHook(nullptr);
    for (const auto& s : saved) {
      if (s.set) setenv(s.name, s.value.c_str(), 1);
      else unsetenv(s.name);
    }
  }
  struct Saved {
    // Points at a string literal from the list in SetUp, which outlives the fixture.
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved;
};

// Keeps ASCII only: each UTF-16 unit from 0x80 up becomes one question mark, so a surrogate pair
// gives two.
std::string U8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

TEST_F(StringTables, StartingLanguageFollowsTheLocale) {
  const struct {
    const char* var;
    const char* locale;
    uint32_t language;
    const char* lang21;
  } kCases[] = {
      {"LANG", "ja_JP.UTF-8", 9, " "},         // Japanese: no table, English
      {"LANG", "pl_PL.UTF-8", 21, " "},        // Polish; its LANG_21 is one space
      {"LC_MESSAGES", "fr_FR", 12, " "},
      {"LC_ALL", "de_DE@euro", 7, " "},
      {"LANG", "C", 9, " "},
      {"LANG", "", 9, " "},
      {"LANG", "xx_not-a-locale", 9, " "},
  };
  for (const auto& c : kCases) {
    setenv(c.var, c.locale, 1);
    // A new object for each case, since the language is picked while the tables load.
    CKD_Localizator loc;
    ASSERT_TRUE(loc.LoadEmbedded());
    EXPECT_EQ(loc.GetLanguage(), c.language) << c.locale;
    EXPECT_EQ(loc.GetStringUtf8("LANG_21"), c.lang21) << c.locale;
    // If an ASSERT leaves the loop before this, TearDown still puts the variables back.
    unsetenv(c.var);
  }
  // Falling back to English is silent, even for a locale that names no language.
  EXPECT_TRUE(g_locMessages.empty());
  // LC_ALL wins over LANG.
  setenv("LANG", "fr_FR.UTF-8", 1);
  // Italian is 16; had LANG been followed, the answer would be French, 12.
  setenv("LC_ALL", "it_IT.UTF-8", 1);
  EXPECT_EQ(sbx::SystemPrimaryLanguageId(), 16u);
}

// With no locale set the tables start in English. An id that is not in them comes back as its own
// text.
TEST_F(StringTables, EnglishTextsAndLookups) {
  CKD_Localizator loc;
  ASSERT_TRUE(loc.LoadEmbedded());
  const struct {
    const char* id;
    const char* text;
  } kCases[] = {
      {"PLAY", "&Play"},       {"EXIT", "E&xit"},
      {"HZ", " Hz"},           {"LANG_25", " "},
      {"PATCH", "UPDATES"},    {"README_FILENAME", "Readme.txt"},
      {"DEFAULT_HZ", "Default"}, {"MAINDLG_CAPTION", "QRB\xE2\x84\xA2" "09"},
      {"NO_SUCH_ID", "NO_SUCH_ID"},
  };
  for (const auto& c : kCases) EXPECT_EQ(loc.GetStringUtf8(c.id), c.text) << c.id;
  ASSERT_TRUE(loc.SwitchLanguage(12));
  // French does not define this id, and the lookup does not fall back to the English Readme.txt.
  EXPECT_EQ(loc.GetStringUtf8("README_FILENAME"), "README_FILENAME");
  EXPECT_EQ(loc.GetStringUtf8("PLAY"), "OK");
  // The literal is split because a hex escape runs on over hex digits and would take in the a of
  // "ais".
  EXPECT_EQ(loc.GetStringUtf8("LANG_12"), "Fran\xC3\xA7" "ais");
  // An unknown language leaves the current one.
  EXPECT_FALSE(loc.SwitchLanguage(17));
  EXPECT_EQ(loc.GetLanguage(), 12u);
  EXPECT_EQ(loc.GetStringUtf8("PLAY"), "OK");
}

// Every language defines the same ids, README_FILENAME only in English,
// and the version label reads as the tables say.
TEST_F(StringTables, EveryLanguageDefinesTheSameIds) {
  // Parsed directly here, because lookups through CKD_Localizator would not show which ids a table
  // holds.
  sbx::EmbeddedBytes bytes = sbx::StringTablesDocument();
  pl::XmlElement doc;
  ASSERT_TRUE(pl::ParseXml(reinterpret_cast<const char*>(bytes.data), bytes.size, &doc));
  std::vector<std::string> order;
  std::set<std::string> english;
  for (const pl::XmlElement& lang : doc.children) {
    order.push_back(lang.Attribute("LangID"));
    std::set<std::string> ids;
    for (const pl::XmlElement& s : lang.children)
      EXPECT_TRUE(ids.insert(s.Attribute("ID")).second) << "duplicate in " << order.back();
    // The first language read serves as the pattern for the rest; the order checked below confirms
    // that it is 9, English.
    if (order.size() == 1) {
      english = ids;
      EXPECT_TRUE(english.count("README_FILENAME"));
      EXPECT_TRUE(english.count("DEFAULT_HZ"));
    } else {
      // A set comparison catches an id that is missing as well as one too many.
      std::set<std::string> expected = english;
      expected.erase("README_FILENAME");
      EXPECT_EQ(ids, expected) << "language " << order.back();
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"9", "12", "16", "7", "10", "25", "21"}));
  CKD_Localizator loc;
  ASSERT_TRUE(loc.LoadEmbedded());
  for (uint32_t id : {12u, 16u, 7u, 10u, 25u}) {
    ASSERT_TRUE(loc.SwitchLanguage(id));
    EXPECT_EQ(loc.GetStringUtf8("PLAY"), "OK") << id;
    EXPECT_EQ(loc.GetStringUtf8("VERSION"), "v1.0") << id;
  }
  ASSERT_TRUE(loc.SwitchLanguage(21));
  // Polish is left out of the loop above because its version label differs.
  EXPECT_EQ(loc.GetStringUtf8("VERSION"), "v1.0 Polish");
  EXPECT_TRUE(g_locMessages.empty());
}

TEST_F(StringTables, DamagedAndOddDocuments) {
  const std::string longText(300, 'a');
  const struct {
    const char* name;
    // A std::string carries its length, so a document may contain a NUL. That case has 65
    // characters of markup and the NUL, which makes the 66 given to its constructor.
    std::string doc;
    const char* id;
    std::string expected;
    // Number of messages that loading must raise; of these cases only the repeated id raises one.
    size_t warnings;
  } kCases[] = {
      {"duplicate keeps the first", R"(<T><Language LangID="9"><String ID="A" Value="one"/><String ID="A" Value="two"/></Language></T>)",
       "A", "one", 1},
      {"missing value is empty", R"(<T><Language LangID="9"><String ID="A"/></Language></T>)", "A", "", 0},
      {"no English, no system language", R"(<T><Language LangID="12"><String ID="A" Value="x"/></Language></T>)",
       "A", "A", 0},
      {"not XML", "<T><Language LangID=", "A", "A", 0},
      {"cut-off UTF-8 in a name", "<T><Language LangID=\"9\"><String ID=\"A\" Value=\"x\"/><S\xF0\x9F", "A", "A", 0},
      {"NUL inside", std::string("<T><Language LangID=\"9\"><String ID=\"A\" Value=\"x\"/></Language></T>\0", 66), "A", "A", 0},
      {"empty", "", "A", "A", 0},
      {"long text is cut", "<T><Language LangID=\"9\"><String ID=\"A\" Value=\"" + longText + "\"/></Language></T>",
       "A", std::string(255, 'a'), 0},
      {"child names are not checked", R"(<T><L LangID="9"><X ID="A" Value="y"/></L></T>)", "A", "y", 0},
  };
  for (const auto& c : kCases) {
    g_locMessages.clear();
    CKD_Localizator loc;
    // Load answers true even for text that does not parse; the damage shows only in lookups, which
    // then give back the id.
    EXPECT_TRUE(loc.Load(c.doc.data(), c.doc.size())) << c.name;
    EXPECT_EQ(loc.GetStringUtf8(c.id), c.expected) << c.name;
    // An ASSERT, because reading the first message below needs the list to hold one.
    ASSERT_EQ(g_locMessages.size(), c.warnings) << c.name;
    if (c.warnings) {
      EXPECT_EQ(g_locMessages[0], "Warning: StringID Aduplicated");
    }
  }
  CKD_Localizator none;
  // A null document is refused, unlike an empty one, and lookups still answer with the id.
  EXPECT_FALSE(none.Load(nullptr, 0));
  EXPECT_EQ(U8(none.GetString(u"X")), "X");
}

}  // namespace
