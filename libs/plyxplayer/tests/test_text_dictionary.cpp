// Text dictionaries: the key identifier, a dictionary typed in hexadecimal
// from the file layout, the writer's round trip, the movie-to-global
// fallback, the global set's rules and damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>

#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/ZtdWriter.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"
#include "orv/Hash.h"

using namespace plyxtest;

namespace {

// The identifier as the key buffer computes it, written out independently:
// 128 zero-padded bytes, ASCII upper-cased, words summed with the three
// multipliers while the next word's first byte is not zero.
uint32_t ReferenceKeyId(const char* name) {
  // A null name is 0, unlike an empty one, which still sums its first word.
  if (!name) return 0;
  unsigned char buffer[128] = {0};
  // A name of 128 or more characters fills the buffer with no closing zero; the loops below count
  // to 32 words and do not need one.
  for (size_t i = 0; i < 128 && name[i]; ++i) {
    // Unsigned, so a byte above 127 does not come out negative and spoil the word it is put into.
    unsigned char c = static_cast<unsigned char>(name[i]);
    buffer[i] = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
  }
  const uint32_t m[3] = {1u, 0x2F2F2F2Fu, 0x9DF44AA1u};
  uint32_t sum = 0;
  for (int i = 0; i < 32; ++i) {
    // The first word counts even when it is all zero, so the empty name gives 0 - 0x30303030 =
    // 0xCFCFCFD0. A later word that starts with zero means that the name has ended.
    if (i > 0 && buffer[i * 4] == 0) break;
    // The first character is the lowest byte. The top byte is widened to 32 bits unsigned before
    // the shift, as 24 places could overflow a signed int.
    const uint32_t w = buffer[i * 4] | (buffer[i * 4 + 1] << 8) | (buffer[i * 4 + 2] << 16) |
                       (static_cast<uint32_t>(buffer[i * 4 + 3]) << 24);
    // The multipliers take turns by word, and the arithmetic wraps at 32 bits by intent.
    sum += (w - 0x30303030u) * m[i % 3];
  }
  return sum;
}

TEST(KeyId, AgreesWithTheKeyBufferAndTheEngineHashOnEveryLength) {
  EXPECT_EQ(0u, CKD_ZID::Compute(nullptr));
  std::string name;
  // Runs through every remainder of the 4-byte words and goes two characters past the 128 that
  // count.
  for (int length = 0; length <= 130; ++length) {
    if (length > 0) name += static_cast<char>('a' + (length * 7) % 26);
    // An underscore now and then mixes in a character that upper-casing must leave alone. The
    // first is at length 3, so the name is not empty here.
    if (length % 5 == 3) name.back() = '_';
    EXPECT_EQ(ReferenceKeyId(name.c_str()), CKD_ZID::Compute(name.c_str())) << length;
    // The engine's hash is compared just up to 128 characters, where the key buffer ends.
    if (length <= 128) {
      EXPECT_EQ(ORV::Hash32(name.c_str()), CKD_ZID::Compute(name.c_str())) << length;
    }
  }
  // Past 128 characters the rest of the name does not count.
  EXPECT_EQ(CKD_ZID::Compute((std::string(128, 'K') + "A").c_str()),
            CKD_ZID::Compute((std::string(128, 'K') + "B").c_str()));
  EXPECT_EQ(CKD_ZID::Compute("measure_units"), CKD_ZID::Compute("MEASURE_UNITS"));
}

// Writes over four bytes that exist already, lowest byte first; the vector does not grow.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Two keys typed byte by byte: "A" (id 0x11111111 - 0x30303030 + ...) with
// one string, then "B" with two, sorted by signed identifier.
std::vector<uint8_t> HandTyped() {
  const uint32_t a = CKD_ZID::Compute("A"), b = CKD_ZID::Compute("B");
  // The file is sorted by signed value. The identifiers are 0xCFCFD011 and 0xCFCFD012, both
  // negative as signed numbers, with A still the smaller.
  EXPECT_LT(static_cast<int32_t>(a), static_cast<int32_t>(b));
  // Table and string offsets both count from the start of their own entry, not of the file: entry
  // 1 starts at 32, so its table lies at 32 + 16 = 48 and its second string at 32 + 38 = 70.
  std::vector<uint8_t> f = {
      // header: 12 reserved, count 2, 2 reserved, 4 reserved
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0, 0, 0, 0, 0, 0,
      // entry 0 at 20: 1 string, key A, table at +24 (offset 44)
      0x01, 0, 0, 0, 0, 0, 0, 0, 0x18, 0, 0, 0,
      // entry 1 at 32: 2 strings, key B, table at +16 (offset 48)
      0x02, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0,
      // 44: entry 0's table: string at +36 (offset 56)
      0x24, 0, 0, 0,
      // 48: entry 1's table: strings at +32 (64) and +38 (70)
      0x20, 0, 0, 0, 0x26, 0, 0, 0,
      // 56: "Hi!" 
      'H', 0, 'i', 0, '!', 0, 0, 0,
      // 64: "ab", 70: "\u00e9"
      'a', 0, 'b', 0, 0, 0, 0xE9, 0x00, 0, 0};
  // The key is the second field of a 12-byte entry, 4 bytes in: 20 + 4 = 24 for A and 32 + 4 = 36
  // for B.
  Put32(f, 24, a);
  Put32(f, 36, b);
  return f;
}

TEST(TextDictionary, ReadsAFileTypedFromTheLayoutAndTheWriterMatchesIt) {
  const std::vector<uint8_t> typed = HandTyped();
  CKD_ZTextDictionary* d = CKD_ZTextDictionary::FromBytes(nullptr, false, nullptr, typed.data(), typed.size());
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(std::u16string(u"Hi!"), d->GetString(CKD_ZID::Compute("A"), 0));
  EXPECT_EQ(std::u16string(u"ab"), d->GetString(CKD_ZID::Compute("B"), 0));
  EXPECT_EQ(std::u16string(u"\u00e9"), d->GetString(CKD_ZID::Compute("B"), 1));
  // Compares pointers, not text: a column past the last and an unknown key both return the one
  // shared Undefined string.
  EXPECT_EQ(CKD_ZTextDictionary::Undefined(), d->GetString(CKD_ZID::Compute("B"), 2));
  EXPECT_EQ(CKD_ZTextDictionary::Undefined(), d->GetString(CKD_ZID::Compute("C"), 0));
  d->Free();

  CZtdWriter w;
  // Added out of order on purpose: Build has to sort the keys, and the second text for B becomes
  // its column 1.
  w.Add("B", u"ab");
  w.Add("A", u"Hi!");
  w.Add("B", u"\u00e9");
  std::vector<uint8_t> built;
  ASSERT_TRUE(w.Build(&built, nullptr));
  // Equal byte for byte, so the layout of tables and strings must agree and not just the texts
  // read back.
  EXPECT_EQ(typed, built);
}

TEST(TextDictionary, SourceTextCompilesToColumns) {
  CZtdWriter w;
  std::string error;
  // A repeated key adds a column. Comment lines and blank lines are skipped, backslash-n and a
  // doubled backslash are unescaped, the carriage return before a line end is dropped, and a key
  // with nothing after its colon gets an empty text.
  ASSERT_TRUE(w.AddSource("# weekdays\nDAY: Mon\nDAY: Tue\n\nTITLE: Line one\\nline two \\\\ end\r\nEMPTY_STRING:\n",
                          &error))
      << error;
  EXPECT_FALSE(CZtdWriter().AddSource("no colon here\n", &error));
  EXPECT_NE(std::string::npos, error.find("line 1"));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(w.Build(&bytes, nullptr));
  CKD_ZTextDictionary* d = CKD_ZTextDictionary::FromBytes(nullptr, false, nullptr, bytes.data(), bytes.size());
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(std::u16string(u"Tue"), d->GetString(CKD_ZID::Compute("DAY"), 1));
  EXPECT_EQ(std::u16string(u"Line one\nline two \\ end"), d->GetString(CKD_ZID::Compute("TITLE"), 0));
  // An empty text is a found text and differs from the undefined one.
  EXPECT_EQ(std::u16string(u""), d->GetString(CKD_ZID::Compute("EMPTY_STRING"), 0));
  d->Free();
}

// The 16-bit key count is checked as keys come, naming the line of the
// first key too many; columns of known keys still add.
TEST(TextDictionary, TheKeyPastTheLimitIsRefusedAtItsLine) {
  // Names whose identifiers differ (two names may share one).
  std::string source;
  std::set<uint32_t> ids;
  for (size_t k = 0, kept = 0; kept < CZtdWriter::kMaxKeys; ++k) {
    const std::string name = "K" + std::to_string(k);
    // A name whose identifier is taken would add a column instead of a key, and the source would
    // fall short of the limit. It is skipped without raising kept, so k may run past kMaxKeys.
    if (!ids.insert(CKD_ZID::Compute(name.c_str())).second) continue;
    source += name + ": x\n";
    ++kept;
  }
  CZtdWriter w;
  std::string error;
  ASSERT_TRUE(w.AddSource(source, &error)) << error;
  // K0 exists already, so the full table still accepts a column for it.
  EXPECT_TRUE(w.AddSource("K0: second column\n", &error)) << error;
  EXPECT_FALSE(w.AddSource("K0: third\nONE_TOO_MANY: y\n", &error));
  EXPECT_EQ(error, "line 2: more than 65535 keys");
  std::vector<uint8_t> bytes;
  // The refused key leaves the writer usable: the keys up to the limit still build.
  EXPECT_TRUE(w.Build(&bytes, &error)) << error;
}

TEST(TextDictionary, EveryTruncationAndByteDamageIsRefusedOrReadSafely) {
  CZtdWriter w;
  // Keys 0 to 5 get 1, 2, 3, 1, 2 and 3 columns, 12 texts in all.
  for (int k = 0; k < 6; ++k)
    for (int c = 0; c <= k % 3; ++c) w.Add("KEY_" + std::to_string(k), std::u16string(u"text ") + char16_t(u'a' + c));
  std::vector<uint8_t> good;
  ASSERT_TRUE(w.Build(&good, nullptr));
  ReportLog log;
  auto probe = [](const std::vector<uint8_t>& bytes) {
    // Exact-size copies let the sanitizer see any read past the end.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    CKD_ZTextDictionary* d = CKD_ZTextDictionary::FromBytes(nullptr, false, nullptr, exact.get(), bytes.size());
    // Refusing damaged bytes is a valid outcome; the checks below hold for a dictionary that was
    // accepted.
    if (!d) return;
    // KEY_6 was not written and column 3 is past the longest key, so failing lookups are tried as
    // well.
    for (int k = 0; k < 7; ++k)
      for (unsigned c = 0; c < 4; ++c) {
        const uint32_t key = CKD_ZID::Compute(("KEY_" + std::to_string(k)).c_str());
        const char16_t* s = d->GetString(key, c);
        ASSERT_NE(nullptr, s);
        // HasString and GetString have to agree on damaged data too, where the pointer again tells
        // a hit from a miss.
        EXPECT_EQ(d->HasString(key, c), s != CKD_ZTextDictionary::Undefined());
      }
    d->Free();
  };
  // Stops short of the full size, so each buffer lacks at least its last byte.
  for (size_t n = 0; n < good.size(); ++n) probe(std::vector<uint8_t>(good.begin(), good.begin() + n));
  for (size_t i = 0; i < good.size(); ++i)
    for (uint8_t v : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
      std::vector<uint8_t> bad = good;
      bad[i] = v;
      probe(bad);
    }
}

TEST(TextDictionary, OutOfOrderEntriesRefuseTheFileAndEmptyOnesFindNothing) {
  CZtdWriter w;
  w.Add("A", u"a");
  w.Add("B", u"b");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(w.Build(&bytes, nullptr));
  std::vector<uint8_t> swapped = bytes;
  // Swaps the key fields of the two entries, at 24 and 36, and leaves their tables alone, so B now
  // stands before A.
  std::swap_ranges(swapped.begin() + 24, swapped.begin() + 28, swapped.begin() + 36);
  EXPECT_EQ(nullptr, CKD_ZTextDictionary::FromBytes(nullptr, false, nullptr, swapped.data(), swapped.size()));

  // The 20-byte header alone with a key count of 0 is a valid file, not a damaged one.
  std::vector<uint8_t> empty(20, 0);
  CKD_ZTextDictionary* d = CKD_ZTextDictionary::FromBytes(nullptr, false, nullptr, empty.data(), empty.size());
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(-1, d->FindEntry(CKD_ZID::Compute("A")));
  d->Free();
}

// Builds a dictionary from pairs in memory, null if the bytes are refused. A global one is handed
// on to AddDictionary; a movie's stays with the caller, who has to Free it.
CKD_ZTextDictionary* Built(CKD_ZTextDictionarySet* set, bool movie, const char* name,
                           std::initializer_list<std::pair<const char*, const char16_t*>> texts) {
  CZtdWriter w;
  for (auto& t : texts) w.Add(t.first, t.second);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(w.Build(&bytes, nullptr));
  return CKD_ZTextDictionary::FromBytes(set, movie, name, bytes.data(), bytes.size());
}

TEST(TextDictionarySet, MovieKeysFallBackToTheGlobalSetInSlotOrder) {
  CKD_ZTextDictionarySet set;
  ASSERT_TRUE(set.AddDictionary(Built(&set, false, "g0", {{"ONLY_ONE", u"one"}})));
  ASSERT_TRUE(set.AddDictionary(Built(&set, false, "g1", {{"OTHER", u"other"}})));
  ASSERT_TRUE(set.AddDictionary(Built(&set, false, "g2", {{"THIRD", u"third"}, {"ONLY_ONE", u"ignored"}})));
  CKD_ZTextDictionary* movie = Built(&set, true, nullptr, {{"ONLY_ONE", u"mine"}, {"LOCAL", u"local"}});
  ASSERT_NE(nullptr, movie);
  const struct {
    const char* key;
    unsigned column;
    const char16_t* expected;  // null: "#UNDEF#"
  } cases[] = {
      {"LOCAL", 0, u"local"},
      {"ONLY_ONE", 0, u"mine"},
      {"ONLY_ONE", 1, nullptr},  // found with a bad column: no fallback
      {"THIRD", 0, u"third"},    // from the third global dictionary
      {"NOWHERE", 0, nullptr},
  };
  for (const auto& c : cases) {
    const char16_t* text = movie->GetString(CKD_ZID::Compute(c.key), c.column);
    if (c.expected)
      EXPECT_EQ(std::u16string(c.expected), text) << c.key;
    else
      EXPECT_EQ(CKD_ZTextDictionary::Undefined(), text) << c.key;
    EXPECT_EQ(c.expected != nullptr, movie->HasString(CKD_ZID::Compute(c.key), c.column)) << c.key;
  }
  // A global dictionary does not fall back.
  EXPECT_EQ(CKD_ZTextDictionary::Undefined(), set.GetSlot(0)->GetString(CKD_ZID::Compute("THIRD"), 0));
  // Just the movie's dictionary is freed here; the others were handed to the set.
  movie->Free();
}

TEST(TextDictionarySet, StoredUndefinedTextCountsAsAHitAndASixthSlotIsIgnored) {
  CKD_ZTextDictionarySet set;
  ASSERT_TRUE(set.AddDictionary(Built(&set, false, "g0", {{"K", u"#UNDEF#"}})));
  ASSERT_TRUE(set.AddDictionary(Built(&set, false, "g1", {{"K", u"later"}})));
  EXPECT_EQ(std::u16string(u"#UNDEF#"), set.GetText(CKD_ZID::Compute("K"), 0));
  // The stored text reads the same as the undefined one but lies elsewhere, so the pointer shows
  // that slot 0 answered and slot 1 was not asked.
  EXPECT_NE(CKD_ZTextDictionary::Undefined(), set.GetText(CKD_ZID::Compute("K"), 0));
  // Fills slots 2 to 4, which makes five, so the next one has no place.
  for (int i = 2; i < 5; ++i) ASSERT_TRUE(set.AddDictionary(Built(&set, false, "g", {{"K", u"x"}})));
  EXPECT_FALSE(set.AddDictionary(Built(&set, false, "g5", {{"K", u"x"}})));
}

// Adds nothing of its own; it gives these tests the fixture's folder, file writer and player.
class DictionaryFiles : public PlyxFixture {};

TEST_F(DictionaryFiles, GlobalNamesLoadOnceAndReloadFromTheirFiles) {
  CZtdWriter w;
  w.Add("GREETING", u"hello");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(w.Build(&bytes, nullptr));
  Write("Common.ztd", bytes);
  Write("Credits.ztd", bytes);
  CKD_ZTextDictionarySet set;
  // The name may carry another extension; what is loaded is the .ztd file beside it, so this call
  // and the next mean the same file.
  set.LoadTextDictionary((m_dir + "/Common.xml").c_str());
  set.LoadTextDictionary((m_dir + "/Common.ztd").c_str());  // the same dictionary
  set.LoadTextDictionary((m_dir + "/Credits.xml").c_str());
  ASSERT_NE(nullptr, set.GetSlot(0));
  ASSERT_NE(nullptr, set.GetSlot(1));
  // Three calls but two slots: the repeated name was not added again.
  EXPECT_EQ(nullptr, set.GetSlot(2));
  EXPECT_EQ(m_dir + "/Common.ztd", set.GetSlot(0)->GetName());
  EXPECT_EQ(std::u16string(u"hello"), set.GetText(CKD_ZID::Compute("GREETING"), 0));

  // The writer still holds the first text, so this one becomes column 1, which the check after the
  // reload asks for.
  w.Add("GREETING", u"again");
  ASSERT_TRUE(w.Build(&bytes, nullptr));
  Write("Common.ztd", bytes);
  std::remove((m_dir + "/Credits.ztd").c_str());
  ReportLog log;
  set.ReloadTextDictionaries();
  EXPECT_EQ(nullptr, set.GetSlot(1));  // its file went away
  // Slot 0 keeps its place when the slot after it is dropped.
  ASSERT_NE(nullptr, set.GetSlot(0));
  EXPECT_EQ(std::u16string(u"again"), set.GetText(CKD_ZID::Compute("GREETING"), 1));

  // Names that do not fit the name buffer are refused with the report.
  set.LoadTextDictionary((std::string(130, 'n') + ".xml").c_str());
  EXPECT_TRUE(log.Contains("File name too long!"));
  // The refused name must not take the slot that the reload left free.
  EXPECT_EQ(nullptr, set.GetSlot(1));
}

TEST_F(DictionaryFiles, AMovieReadsTheDictionaryInItsTextFolder) {
  char path[128];
  // The Text folder goes in front of the file name, with the kind of slash the path already uses,
  // and the extension changes to .ztd.
  ASSERT_TRUE(CKD_ZTextDictionary::MoviePath("Menu\\main_menu.mwf", path, sizeof path));
  EXPECT_STREQ("Menu\\Text\\main_menu.ztd", path);
  ASSERT_TRUE(CKD_ZTextDictionary::MoviePath("/a/b/page.mwf", path, sizeof path));
  EXPECT_STREQ("/a/b/Text/page.ztd", path);
  // 120 characters plus the 15 of /Text/movie.ztd make 135, more than the 128 of the buffer.
  EXPECT_FALSE(CKD_ZTextDictionary::MoviePath((std::string(120, 'd') + "/movie.mwf").c_str(), path, sizeof path));

  // The folder has to exist before the dictionary can be written into it, and the dictionary
  // before the movie is loaded.
  ASSERT_EQ(0, mkdir((m_dir + "/Text").c_str(), 0700));
  CZtdWriter w;
  w.Add("TITLE", u"Main menu");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(w.Build(&bytes, nullptr));
  Write("Text/page.ztd", bytes);
  CMwfTimelineWriter main;
  main.ShowFrame();
  const std::string movie = WriteMovie("page.mwf", main);
  const int id = Player().Load(movie.c_str(), 0, nullptr, 1, 0);
  // Load answers 0 when it fails, so any other number is a usable movie id.
  ASSERT_NE(0, id);
  CKD_ZFlashFile* file = Player().GetFlashFile(id);
  ASSERT_NE(nullptr, file);
  ASSERT_NE(nullptr, file->GetDictionary());
  EXPECT_EQ(std::u16string(u"Main menu"), file->GetDictionary()->GetString(CKD_ZID::Compute("TITLE"), 0));
  // A change of language reads the shown movies' dictionaries again.
  CZtdWriter other;
  other.Add("TITLE", u"Hauptmen\u00fc");
  ASSERT_TRUE(other.Build(&bytes, nullptr));
  Write("Text/page.ztd", bytes);
  Player().ReloadTexts();
  // The dictionary is asked for again rather than kept across the reload, which may put another
  // object in its place.
  EXPECT_EQ(std::u16string(u"Hauptmen\u00fc"), file->GetDictionary()->GetString(CKD_ZID::Compute("TITLE"), 0));
  Player().Unload(id);
  // The file goes first, as rmdir removes just an empty folder.
  std::remove((m_dir + "/Text/page.ztd").c_str());
  rmdir((m_dir + "/Text").c_str());
}

}  // namespace
