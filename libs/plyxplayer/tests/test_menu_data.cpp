// The project's menu data as the build makes it: the global dictionaries
// hold every text the database names (each written, none a placeholder made
// from its key), the default font draws the letters of
// the game's languages, the pages hold no text the player never draws nor
// a bottom bar whose buttons cover each other, they caption the values
// they show (each caption clear of its value) and the columns of their
// tables, their times read as one number, the grid's line-up keeps clear
// of the race page's boxes, every challenge's help fits the fields that
// show it, the online pages show whole on wide and 4:3 displays, and
// the menu action map drives the menu input from the keyboard through the
// engine's real input manager, with the window's events, the frame's
// snapshot and the update side's passes on a scripted timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/runtime/InputManager.h"
#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinBaseParserObj.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZGfxText.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZFontMng.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuInputSource.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/tests/FontTestSupport.h"
#include "pl/gfx/input.h"
#include "pl/gfx/window.h"
#include "pl/testing/virtual_input.h"

using namespace plyxtest;

namespace {

// A built page of the game, opened and run for its first frame.
struct SBuiltPage {
  std::vector<uint8_t> bytes;
  std::unique_ptr<CKD_ZFlashFile> movie;
};

bool OpenBuiltPage(CKD_ZPlayer& player, const std::string& name, SBuiltPage* page) {
  const std::filesystem::path path = std::string(PLYX_DATA_BUILT) + "Menu/" + name + ".mwf";
  std::ifstream in(path, std::ios::binary);
  page->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  page->movie = std::make_unique<CKD_ZFlashFile>(&player, 1);
  if (!page->movie->OpenFromMemory(path.filename().c_str(), page->bytes.data(),
                                   static_cast<uint32_t>(page->bytes.size())))
    return false;
  page->movie->Frame(1.0f / 30.0f);
  return true;
}

class MenuData : public DeviceFixture {
 protected:
  // The game's built fonts on the test device and its two global text
  // dictionaries.
  void LoadFontsAndTexts() {
    Player().GetFonts().SetFolder((std::string(PLYX_DATA_BUILT) + "Menu/Font/").c_str());
    Player().GetFonts().SetDevice(m_device);
    for (const char* name : {"Common", "CommonMenu"})
      Player().LoadTextDictionary((std::string(PLYX_DATA_BUILT) + "Menu/Text/" + name + ".xml").c_str());
  }
};
class MenuPages : public PlyxFixture {};

// A text made from its own key stands in for a text nobody wrote: the key's
// words after its area ("DB_SHOP_CUP_VALVERDECUP" gives "Cup valverdecup",
// "COUNTRY_GREAT_BRITAIN" "Great britain"), with " desc" or " extra" for a
// description. A single word is a name and may stand as it is.
bool IsPlaceholder(const std::string& key, const std::u16string& text) {
  std::string words;
  size_t start = key.find('_', key.rfind("DB_", 0) == 0 ? 3 : 0);
  if (start == std::string::npos) return false;
  for (size_t i = start + 1; i < key.size(); ++i)
    words += key[i] == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
  if (words.empty() || words.find(' ') == std::string::npos) return false;
  words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
  return text == std::u16string(words.begin(), words.end());
}

TEST(MenuTexts, APlaceholderIsTheKeysOwnWords) {
  const struct {
    const char* key;
    const char16_t* text;
    bool placeholder;
  } cases[] = {
      {"DB_SHOP_CUP_VALVERDECUP", u"Cup valverdecup", true},
      {"DB_SHOP_CUP_VALVERDECUP_DESC", u"Cup valverdecup desc", true},
      {"DB_ADVICES_WEATHER_WET_DESC", u"Weather wet desc", true},
      {"COUNTRY_GREAT_BRITAIN", u"Great britain", true},
      {"DB_SHOP_CUP_VALVERDECUP", u"Valverde Trophy", false},
      {"COUNTRY_GREAT_BRITAIN", u"Great Britain", false},
      {"DB_PILOTS_AMARI", u"Amari", false},
      {"DB_AWARDS_TYPE_RACE_VIDEO", u"Race video", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.placeholder, IsPlaceholder(c.key, c.text)) << c.key;
}

TEST_F(MenuData, GlobalDictionariesHoldEveryTextTheDatabaseNames) {
  CKD_ZTextDictionarySet set;
  for (const char* name : {"Common", "CommonMenu", "CommonExtra", "CommonExtraMenu", "Credits"})
    set.LoadTextDictionary((std::string(PLYX_DATA_BUILT) + "Menu/Text/" + name + ".xml").c_str());
  for (int i = 0; i < CKD_ZTextDictionarySet::kSlots; ++i) ASSERT_NE(nullptr, set.GetSlot(i)) << i;
  // Every text reference of the database files, with its column: a missing
  // one shows the player "#UNDEF#".
  const std::regex reference(R"re(entry="([^"]+)"(?:\s+row="(\d+)")?)re");
  // An advice shows one of its description's first NumberOfTexts columns.
  const std::regex advice(R"re(<Description entry="([^"]+)"[^>]*/>\s*<NumberOfTexts>(\d+)<)re");
  int checked = 0;
  auto check = [&](const std::string& where, const std::string& key, int column) {
    const uint32_t id = CKD_ZID::Compute(key.c_str());
    ++checked;
    if (!set.HasText(id, column)) {
      ADD_FAILURE() << where << ": " << key << " column " << column << " is missing";
      return;
    }
    EXPECT_FALSE(IsPlaceholder(key, set.GetText(id, column))) << where << ": " << key << " column " << column;
  };
  for (const auto& file : std::filesystem::directory_iterator(std::string(PLYX_DATA_SOURCE) + "Data")) {
    if (file.path().extension() != ".xml") continue;
    std::ifstream in(file.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string where = file.path().filename().string();
    for (std::sregex_iterator m(text.begin(), text.end(), reference), end; m != end; ++m)
      check(where, (*m)[1], (*m)[2].matched ? std::stoi((*m)[2]) : 0);
    for (std::sregex_iterator m(text.begin(), text.end(), advice), end; m != end; ++m)
      for (int column = 1; column < std::stoi((*m)[2]); ++column) check(where, (*m)[1], column);
  }
  EXPECT_GT(checked, 300);
  EXPECT_TRUE(set.HasText(CKD_ZID::Compute("DAY_OF_THE_WEEK"), 6));
  EXPECT_EQ(std::u16string(u"\u00b0F"), set.GetText(CKD_ZID::Compute("MEASURE_UNITS"), 7));
  EXPECT_EQ(std::u16string(u""), set.GetText(CKD_ZID::Compute("EMPTY_STRING"), 0));
}

// Awards, achievements and loading pages name challenges by key: a key no
// challenge or tutorial holds makes its award unreachable and its page unused.
TEST(MenuDataKeys, EveryChallengeTheDatabaseNamesExists) {
  auto read = [](const std::string& name) {
    std::ifstream in(std::string(PLYX_DATA_SOURCE) + "Data/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::vector<std::string> known;
  const std::regex defined(R"re(<Challenge key="([^"]+)">)re");
  for (const char* name : {"DB_Challenges.xml", "DB_Tutorial.xml"}) {
    const std::string text = read(name);
    for (std::sregex_iterator m(text.begin(), text.end(), defined), end; m != end; ++m) known.push_back((*m)[1]);
  }
  ASSERT_GE(known.size(), 5u);
  const std::regex named(R"re(<Challenge key="([^"]+)"/>|<Challenge>([^<]+)</Challenge>|<Race key="((?:CH|TU)_[^"]+)"/>)re");
  int checked = 0;
  for (const char* name : {"DB_Awards.xml", "DB_Achievements.xml", "DB_Loadings.xml"}) {
    const std::string text = read(name);
    for (std::sregex_iterator m(text.begin(), text.end(), named), end; m != end; ++m) {
      const std::string key = (*m)[1].matched ? (*m)[1] : (*m)[2].matched ? (*m)[2] : (*m)[3];
      ++checked;
      EXPECT_NE(std::find(known.begin(), known.end(), key), known.end()) << name << " names " << key;
    }
  }
  EXPECT_GT(checked, 5);
}

TEST_F(MenuData, TheDefaultFontDrawsLatinAndCyrillicLetters) {
  CKD_ZFontMng fonts;
  fonts.SetDevice(m_device);
  fonts.SetFolder((std::string(PLYX_DATA_BUILT) + "Menu/Font/").c_str());
  CKD_ZFont* font = fonts.GetFont(CKD_ZFontMng::kDefaultFont);
  ASSERT_NE(nullptr, font);
  ASSERT_TRUE(font->IsLoaded());
  const int underscore = font->FindGlyph('_');
  for (char16_t c : {u'A', u'z', u'0', u'\u00e9', u'\u00df', u'\u0151', u'\u017e', u'\u0416', u'\u044f'}) {
    EXPECT_NE(underscore, font->FindGlyph(c)) << int(c);
    // Whole advance cells at the font's line height.
    EXPECT_FLOAT_EQ(font->GlyphOf('A')->height, font->GlyphOf(c)->height) << int(c);
  }
  EXPECT_EQ(underscore, font->FindGlyph(u'\u3042'));  // no Japanese in DejaVu
  font->Release();
}

// The challenges' and lessons' help, laid out in the game's fonts in every
// field that shows it, fits the field's box: the layout runs what the box
// has no room for on past its edges (the briefing's help was cut at 4:3).
TEST_F(MenuData, EveryChallengesHelpFitsTheFieldsThatShowIt) {
  LoadFontsAndTexts();
  auto helps = [](const char* database) {
    std::ifstream in(std::string(PLYX_DATA_SOURCE) + "Data/" + database, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex help(R"re(<MainHelp entry="([^"]+)" row="(\d+)"/>)re");
    std::vector<std::pair<std::string, int>> found;
    for (std::sregex_iterator m(text.begin(), text.end(), help), end; m != end; ++m)
      found.emplace_back((*m)[1], std::stoi((*m)[2]));
    return found;
  };
  const auto challenges = helps("DB_Challenges.xml"), lessons = helps("DB_Tutorial.xml");
  ASSERT_GE(challenges.size(), 3u);
  ASSERT_GE(lessons.size(), 2u);
  auto both = challenges;
  both.insert(both.end(), lessons.begin(), lessons.end());
  const struct {
    const char* page;
    const char* field;
    const std::vector<std::pair<std::string, int>>& texts;
  } fields[] = {{"loading_ch_race", "TXT_titlehelp", both},
                {"loading_exit_ch", "TXT_info", both},
                {"challenge_sel_test", "TXT_info", challenges},
                {"tutorial_sel_test", "TXT_info", lessons}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.page);
    SBuiltPage built;
    ASSERT_TRUE(OpenBuiltPage(Player(), f.page, &built));
    CKD_ZFlashFile& movie = *built.movie;
    CKD_ZPlacedObj* shown = movie.GetDisplayList()->FindByName(f.field);
    ASSERT_NE(nullptr, shown);
    auto* field = dynamic_cast<CKD_ZEditText*>(shown->GetCharacter());
    ASSERT_NE(nullptr, field);
    CKD_ZTextEntry entry;
    shown->BindTextEntry(&entry);
    for (const auto& [key, row] : f.texts) {
      const char16_t* text = CKD_ZTextDictionarySet::CurrentText(CKD_ZID::Compute(key.c_str()), row);
      entry.SetString(text, true);
      field->UpdateText(shown);
      auto* laidOut = dynamic_cast<CKD_ZGfxLaidOutText*>(shown->GetGfxText());
      ASSERT_NE(nullptr, laidOut) << key;
      EXPECT_GT(laidOut->GetGlyphCount(), 20) << key;
      EXPECT_FALSE(laidOut->IsOverflowing()) << key << " runs past " << f.field << " in " << laidOut->GetLineCount()
                                             << " lines";
    }
    shown->BindTextEntry(nullptr);
  }
}

// Names a page's buttons show, laid out in the game's fonts in the field
// of the button that shows them, fit that field: none runs past its
// button ("Team championship" ran out of the online game-mode button).
TEST_F(MenuData, ButtonNamesFitTheirButtons) {
  LoadFontsAndTexts();
  const struct {
    const char* page;
    const char* button;
    const char* key;
    int columns;
  } cases[] = {{"mp_gamemode_sel", "BTN_item1", "OL_GAME_MODES", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    SBuiltPage built;
    ASSERT_TRUE(OpenBuiltPage(Player(), c.page, &built));
    CKD_ZFlashFile& movie = *built.movie;
    CKD_ZPlacedObj* button = movie.GetDisplayList()->FindByName(c.button);
    ASSERT_NE(nullptr, button);
    CKD_ZPlacedObj* shown = button->GetFirstChild();
    while (shown && !dynamic_cast<CKD_ZEditText*>(shown->GetCharacter())) shown = shown->GetNextSibling();
    ASSERT_NE(nullptr, shown) << "no text in " << c.button;
    auto* field = static_cast<CKD_ZEditText*>(shown->GetCharacter());
    CKD_ZTextEntry entry;
    shown->BindTextEntry(&entry);
    for (int column = 0; column < c.columns; ++column) {
      entry.SetId(c.key, static_cast<uint16_t>(column));
      field->UpdateText(shown);
      auto* laidOut = dynamic_cast<CKD_ZGfxLaidOutText*>(shown->GetGfxText());
      ASSERT_NE(nullptr, laidOut) << column;
      EXPECT_GT(laidOut->GetGlyphCount(), 3) << column;
      EXPECT_FALSE(laidOut->IsOverflowing())
          << c.key << " " << column << " runs past " << c.button << " in " << laidOut->GetLineCount() << " lines";
    }
    shown->BindTextEntry(nullptr);
  }
}

// Names in narrow columns fit their fields, laid out in the game's fonts:
// in the championship's standings (the box's and the championship menu's)
// every event's name under its header and every rider's nation in its row
// ("Lago Nero round" ran into the next event's header, "Italian" into the
// bike's logo), and the time attack's sector labels beside their times
// ("Session best" ran into its time).
TEST_F(MenuData, NamesInColumnsFitTheirFields) {
  LoadFontsAndTexts();
  // The names by their keys in the text source: the events' names
  // (column 0) and the nations' adjectives (column 1).
  std::ifstream source(std::string(PLYX_DATA_SOURCE) + "Menu/Text/Common.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  auto keys = [&text](const char* pattern) {
    std::vector<std::string> found;
    const std::regex key(pattern);
    for (std::sregex_iterator m(text.begin(), text.end(), key), end; m != end; ++m)
      if (std::find(found.begin(), found.end(), (*m)[1]) == found.end()) found.push_back((*m)[1]);
    return found;
  };
  using Texts = std::vector<std::pair<std::string, uint16_t>>;
  auto column = [](const std::vector<std::string>& names, uint16_t c) {
    Texts texts;
    for (const std::string& n : names) texts.emplace_back(n, c);
    return texts;
  };
  const Texts events = column(keys(R"(\n(DB_CHAMPIONSHIP_[A-Z_]+):)"), 0);
  const Texts nations = column(keys(R"(\n(COUNTRY_[A-Z_]+):)"), 1);
  ASSERT_GE(events.size(), 3u);
  ASSERT_GE(nations.size(), 3u);
  Texts sectors;
  for (uint16_t c = 0; c < 5; ++c) sectors.emplace_back("TIME_ATTACK_INFOBOX_LABELS", c);
  const struct {
    const char* page;
    const char* clip;  // the field's clip; the page's top level when null
    const char* field;
    const Texts& texts;
  } fields[] = {{"box_champ_stats_result", nullptr, "TXT_track1", events},
                {"box_champ_stats_result", "MOV_pos1", "TXT_nation", nations},
                {"champ_stats", nullptr, "TXT_track1", events},
                {"champ_stats", "MOV_pos1", "TXT_nation", nations},
                {"sc_overprint_tattack", "MOV_sector_gap", "TXT_lock_best_sess_time", sectors}};
  for (const auto& f : fields) {
    SCOPED_TRACE(std::string(f.page) + " " + f.field);
    SBuiltPage built;
    ASSERT_TRUE(OpenBuiltPage(Player(), f.page, &built));
    CKD_ZFlashFile& movie = *built.movie;
    CKD_ZPlacedObj* shown = nullptr;
    if (f.clip) {
      CKD_ZPlacedObj* clip = movie.GetDisplayList()->FindByName(f.clip);
      ASSERT_NE(nullptr, clip);
      shown = clip->FindByName(f.field);
    } else {
      shown = movie.GetDisplayList()->FindByName(f.field);
    }
    ASSERT_NE(nullptr, shown);
    auto* field = dynamic_cast<CKD_ZEditText*>(shown->GetCharacter());
    ASSERT_NE(nullptr, field);
    CKD_ZTextEntry entry;
    shown->BindTextEntry(&entry);
    for (const auto& [key, col] : f.texts) {
      entry.SetId(key.c_str(), col);
      field->UpdateText(shown);
      auto* laidOut = dynamic_cast<CKD_ZGfxLaidOutText*>(shown->GetGfxText());
      ASSERT_NE(nullptr, laidOut) << key;
      EXPECT_GT(laidOut->GetGlyphCount(), 0) << key;
      EXPECT_FALSE(laidOut->IsOverflowing()) << key << " " << col << " runs past its field in " << laidOut->GetLineCount()
                                             << " lines";
    }
    shown->BindTextEntry(nullptr);
  }
}

// The pages that show a record's values, each value with its caption on
// its line: the saved games (weekend and championship slots), the team,
// rider and track tabs, the track's loading page, the rider's card, the
// challenge and tutorial pages, the saved bike set-ups and the online
// match information panels (their values inside one clip).
struct SCaptionedPage {
  const char* page;
  std::vector<const char*> values;
  const char* clip = nullptr;  // the clip that holds values and captions; the page's top level when null
};
const SCaptionedPage kCaptionedPages[] = {
    {"we_select",
     {"TXT_date", "TXT_time", "TXT_track", "TXT_event_date", "TXT_team", "TXT_rider", "TXT_weather", "TXT_session"}},
    {"team_sel",
     {"TXT_teamname", "TXT_namemoto", "TXT_bengine", "TXT_bpower", "TXT_btorque", "TXT_bweight", "TXT_rider1"}},
    {"rider_sel", {"TXT_rnumber", "TXT_rborn", "TXT_rnation", "TXT_rchampion", "TXT_rrace", "TXT_rwins", "TXT_rpoles"}},
    {"track_sel", {"TXT_tnation", "TXT_tlength", "TXT_rname", "TXT_rbike", "TXT_rtime", "TXT_ryear"}},
    {"loading_champ_circuit",
     {"TXT_tnation", "TXT_tlength", "TXT_rname", "TXT_rbike", "TXT_rtime", "TXT_ryear", "TXT_rname_w1",
      "TXT_rname_w2"}},
    {"rider_view", {"TXT_rborn", "TXT_rnation", "TXT_team_sel", "TXT_bike_sel", "TXT_rchampion", "TXT_rrace",
                    "TXT_rwins", "TXT_rpoles"}},
    {"challenge_sel_test", {"TXT_track", "TXT_rider"}},
    {"tutorial_sel_test", {"TXT_track", "TXT_raider"}},
    {"box_assetto_salva", {"TXT_track", "TXT_team_sel", "TXT_weather", "TXT_data_save", "TXT_time_save"}},
    {"box_assetto_carica", {"TXT_track", "TXT_team_sel", "TXT_weather", "TXT_data_save", "TXT_time_save"}},
    {"box_assetto_elimina", {"TXT_track", "TXT_team_sel", "TXT_weather", "TXT_data_save", "TXT_time_save"}},
    {"mp_quick_lobby_info",
     {"TXT_style", "TXT_track", "TXT_laps", "TXT_weather", "TXT_collision", "TXT_cockpit", "TXT_MT", "TXT_player"},
     "MOV_info_box"},
    {"mp_champ_lobby_info",
     {"TXT_style", "TXT_laps", "TXT_weather", "TXT_collision", "TXT_cockpit", "TXT_MT", "TXT_player"},
     "MOV_info_box"},
};

// A text field of a page with the box it covers on the menu screen and
// where it is placed (x).
struct SPageField {
  std::string name;
  uint32_t key;
  float x0, y0, x1, y1;
  CKD_ZPlacedObj* placed;
  float x;
};

// The fields of the page's top level, or those of one clip of it (null
// when the page has no such clip).
std::vector<SPageField> FieldsOf(CKD_ZFlashFile& movie, const char* clip = nullptr) {
  std::vector<SPageField> fields;
  CKD_ZPlacedObj* first = movie.GetDisplayList()->GetUpdateRoot();
  ORV::GVector3 origin(0.0f, 0.0f, 0.0f);
  if (clip) {
    CKD_ZPlacedObj* holder = movie.GetDisplayList()->FindByName(clip);
    if (!holder) return fields;
    origin = holder->GetMatrix().GetTranslation();
    first = holder->GetFirstChild();
  }
  for (CKD_ZPlacedObj* o = first; o; o = o->GetNextSibling()) {
    auto* text = dynamic_cast<CKD_ZEditText*>(o->GetCharacter());
    if (!text) continue;
    const ORV::GVector3 at = o->GetMatrix().GetTranslation() + origin;
    const SKD_ZTextBox& box = text->GetBox();
    fields.push_back({o->GetName(), text->GetDefaultEntry().GetKey(), at.x + box.x0, at.y + box.y0, at.x + box.x1,
                      at.y + box.y1, o, at.x});
  }
  return fields;
}
std::vector<SPageField> TopLevelFields(CKD_ZFlashFile& movie) { return FieldsOf(movie); }

// What an object's shapes cover on the menu screen, found by the player's
// own hit test walking out from each shape's middle; a sprite's children
// count together. Empty (x0 > x1) where nothing answers.
struct SCover {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  bool Empty() const { return x0 > x1; }
  void Add(const SCover& o) {
    x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
  }
  bool Overlaps(const SCover& o, float dx = 0.0f) const {
    return !Empty() && !o.Empty() && x0 < o.x1 + dx && o.x0 + dx < x1 && y0 < o.y1 && o.y0 < y1;
  }
};

// Each shape of an object on its own (a sprite's children's shapes).
void CoveredShapes(CKD_ZPlacedObj* o, std::vector<SCover>* shapes) {
  CKD_ZCharacter* character = o->GetCharacter();
  ORV::GVector2 middle;
  if (character && character->GetMiddlePoint(o, &middle) && character->IsPointInside(o, middle)) {
    auto inside = [&](float x, float y) { return character->IsPointInside(o, ORV::GVector2(x, y)); };
    SCover own{middle.x, middle.y, middle.x, middle.y};
    while (own.x0 > -2000.0f && inside(own.x0 - 1.0f, middle.y)) own.x0 -= 1.0f;
    while (own.x1 < 3000.0f && inside(own.x1 + 1.0f, middle.y)) own.x1 += 1.0f;
    while (own.y0 > -2000.0f && inside(middle.x, own.y0 - 1.0f)) own.y0 -= 1.0f;
    while (own.y1 < 3000.0f && inside(middle.x, own.y1 + 1.0f)) own.y1 += 1.0f;
    shapes->push_back(own);
  }
  for (CKD_ZPlacedObj* child = o->GetFirstChild(); child; child = child->GetNextSibling())
    CoveredShapes(child, shapes);
}

SCover Covered(CKD_ZPlacedObj* o) {
  std::vector<SCover> shapes;
  CoveredShapes(o, &shapes);
  SCover cover;
  for (const SCover& s : shapes) cover.Add(s);
  return cover;
}

// Each caption, laid out in the game's fonts, ends clear of the value it
// names (the team tab's "Experience" ran into its bar): for a text value
// before its box, for a bar before its first notch.
TEST_F(MenuData, EveryCaptionEndsClearOfItsValue) {
  LoadFontsAndTexts();
  std::vector<SCaptionedPage> pages(std::begin(kCaptionedPages), std::end(kCaptionedPages));
  pages.push_back({"team_sel", {"MOV_barra_exp0", "MOV_barra_know0", "MOV_barra_rel0"}});
  pages.push_back({"sc_overprint_tattack", {"MOV_time_rem"}});
  // The pit box's session clock and its caption, in their own clip.
  for (const char* box : {"box_champ", "box_assetto_sospensioni", "box_we_race_session_result", "box_champ_stats_result"})
    pages.push_back({box, {"MOV_timeinfo"}, "MOV_rem_time"});
  const uint32_t empty = CKD_ZID("EMPTY_STRING").Get();
  constexpr float kGap = 8.0f;
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    SBuiltPage page;
    ASSERT_TRUE(OpenBuiltPage(Player(), p.page, &page));
    const std::vector<SPageField> fields = FieldsOf(*page.movie, p.clip);
    for (const char* value : p.values) {
      float x0 = 0.0f, middle = 0.0f;
      const auto field =
          std::find_if(fields.begin(), fields.end(), [&](const SPageField& f) { return f.name == value; });
      if (field != fields.end()) {
        x0 = field->x0;
        middle = (field->y0 + field->y1) / 2.0f;
      } else {
        CKD_ZPlacedObj* shown = page.movie->GetDisplayList()->FindByName(value);
        ASSERT_NE(nullptr, shown) << value;
        const SCover cover = Covered(shown);
        ASSERT_FALSE(cover.Empty()) << value;
        x0 = cover.x0;
        middle = (cover.y0 + cover.y1) / 2.0f;
      }
      // The caption: the nearest keyed field to the left on the value's line.
      const SPageField* caption = nullptr;
      for (const SPageField& f : fields)
        if (f.key != 0 && f.key != empty && f.x0 < x0 && f.y0 <= middle && middle <= f.y1 && f.name != value &&
            (!caption || f.x0 > caption->x0))
          caption = &f;
      if (!caption) {
        ADD_FAILURE() << value << " has no caption on its line";
        continue;
      }
      CKD_ZTextEntry entry;
      entry.SetString(CKD_ZTextDictionarySet::CurrentText(caption->key, 0), true);
      caption->placed->BindTextEntry(&entry);
      static_cast<CKD_ZEditText*>(caption->placed->GetCharacter())->UpdateText(caption->placed);
      auto* laidOut = dynamic_cast<CKD_ZGfxLaidOutText*>(caption->placed->GetGfxText());
      ASSERT_NE(nullptr, laidOut) << value;
      ASSERT_GT(laidOut->GetGlyphCount(), 0) << value;
      float right = -1e9f;
      for (int g = 0; g < laidOut->GetGlyphCount(); ++g)
        for (const ORV::GVector2& corner : laidOut->GetGlyphs()[g].placed) right = std::max(right, corner.x);
      right += caption->x;
      EXPECT_LE(right, x0 - kGap) << "the caption of " << value << " ends at " << right << ", the value starts at "
                                  << x0;
      caption->placed->BindTextEntry(nullptr);
    }
  }
}

// The ink a field shows, laid out in the game's fonts with a text of its
// own: {left, right, top, bottom} in its parent's units; empty (left >
// right) when it draws no glyph.
struct SInk {
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  bool Empty() const { return x0 > x1; }
};
SInk InkOf(CKD_ZPlacedObj* field, const char16_t* text) {
  SInk ink;
  auto* edit = dynamic_cast<CKD_ZEditText*>(field->GetCharacter());
  if (!edit) return ink;
  CKD_ZTextEntry entry;
  entry.SetString(text, true);
  field->BindTextEntry(&entry);
  edit->UpdateText(field);
  if (auto* laidOut = dynamic_cast<CKD_ZGfxLaidOutText*>(field->GetGfxText())) {
    const ORV::GVector3 at = field->GetMatrix().GetTranslation();
    for (int g = 0; g < laidOut->GetGlyphCount(); ++g)
      for (const ORV::GVector2& corner : laidOut->GetGlyphs()[g].placed) {
        ink.x0 = std::min(ink.x0, at.x + corner.x), ink.x1 = std::max(ink.x1, at.x + corner.x);
        ink.y0 = std::min(ink.y0, at.y + corner.y), ink.y1 = std::max(ink.y1, at.y + corner.y);
      }
  }
  field->BindTextEntry(nullptr);
  return ink;
}

// Every time a page shows (the race pages, results, best laps, rankings,
// the online tables' "TXT_seconds" and "TXT_milliseconds" clips too) reads
// as one number, "01'43.10": laid out in the game's fonts, each part
// (minutes, minute mark, seconds, point, hundredths) starts after the one
// before it ends, a letter's gap after it, never under it (the point's
// narrow field put it under the seconds: "4310").
void CollectTimeClips(CKD_ZPlacedObj* o, std::vector<CKD_ZPlacedObj*>* clips) {
  for (; o; o = o->GetNextSibling()) {
    bool seconds = false, hundredths = false;
    for (CKD_ZPlacedObj* c = o->GetFirstChild(); c; c = c->GetNextSibling()) {
      seconds |= ZEqualNoCase(c->GetName(), "TXT_second") || ZEqualNoCase(c->GetName(), "TXT_seconds");
      hundredths |= ZEqualNoCase(c->GetName(), "TXT_millisecond") || ZEqualNoCase(c->GetName(), "TXT_milliseconds");
    }
    if (seconds && hundredths) clips->push_back(o);
    CollectTimeClips(o->GetFirstChild(), clips);
  }
}

TEST_F(MenuData, EveryTimeReadsAsOneNumber) {
  LoadFontsAndTexts();
  const uint32_t point = CKD_ZID("TIME_POINT").Get();
  int pages = 0;
  for (const auto& file : std::filesystem::directory_iterator(std::string(PLYX_DATA_BUILT) + "Menu")) {
    if (file.path().extension() != ".mwf") continue;
    // Only the pages that name a hundredths part are opened and laid out.
    std::ifstream in(file.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find("TXT_millisecond") == std::string::npos) continue;
    const std::string name = file.path().stem().string();
    SBuiltPage page;
    ASSERT_TRUE(OpenBuiltPage(Player(), name, &page)) << name;
    std::vector<CKD_ZPlacedObj*> clips;
    CollectTimeClips(page.movie->GetDisplayList()->GetUpdateRoot(), &clips);
    if (!clips.empty()) ++pages;
    for (CKD_ZPlacedObj* clip : clips) {
      SCOPED_TRACE(name + " " + (clip->GetName() ? clip->GetName() : "(unnamed clip)"));
      CKD_ZPlacedObj *minutes = nullptr, *mark = nullptr, *seconds = nullptr, *dot = nullptr, *hundredths = nullptr;
      for (CKD_ZPlacedObj* c = clip->GetFirstChild(); c; c = c->GetNextSibling()) {
        auto* edit = dynamic_cast<CKD_ZEditText*>(c->GetCharacter());
        if (!edit) continue;
        if (ZEqualNoCase(c->GetName(), "TXT_minutes")) minutes = c;
        if (ZEqualNoCase(c->GetName(), "TXT_minbar")) mark = c;
        if (ZEqualNoCase(c->GetName(), "TXT_second") || ZEqualNoCase(c->GetName(), "TXT_seconds")) seconds = c;
        if (ZEqualNoCase(c->GetName(), "TXT_millisecond") || ZEqualNoCase(c->GetName(), "TXT_milliseconds"))
          hundredths = c;
        if (edit->GetDefaultEntry().GetKey() == point) dot = c;
      }
      ASSERT_NE(nullptr, dot) << "no point between the seconds and the hundredths";
      struct SPart {
        const char* what;
        CKD_ZPlacedObj* field;
        const char16_t* text;
      };
      std::vector<SPart> parts;
      if (minutes && mark) parts.insert(parts.end(), {{"minutes", minutes, u"01"}, {"minute mark", mark, u"'"}});
      parts.insert(parts.end(), {{"seconds", seconds, u"43"}, {"point", dot, u"."}, {"hundredths", hundredths, u"10"}});
      std::vector<SInk> inks;
      for (const SPart& part : parts) {
        inks.push_back(InkOf(part.field, part.text));
        ASSERT_FALSE(inks.back().Empty()) << part.what << " draws nothing";
      }
      // The glyphs' cells as one text would set them: none under the one
      // before it, none further from it than a third of a digit's height.
      const float letter = inks[parts.size() - 1].y1 - inks[parts.size() - 1].y0;
      auto expectOneNumber = [&](const std::vector<SPart>& shown, const std::vector<SInk>& ink) {
        for (size_t i = 1; i < shown.size(); ++i) {
          const float gap = ink[i].x0 - ink[i - 1].x1;
          EXPECT_GE(gap, 0.0f) << shown[i].what << " runs into the " << shown[i - 1].what;
          EXPECT_LE(gap, letter / 3.0f) << shown[i].what << " stands apart from the " << shown[i - 1].what;
        }
      };
      expectOneNumber(parts, inks);
      // No time ("EMPTY_STRING" column 6 in each number) stands in the
      // columns of one, "--'--.--": each part over the digits it stands for
      // (the hyphens' narrow cells left gaps, "-- '-- .--").
      const char16_t* none = CKD_ZTextDictionarySet::CurrentText(CKD_ZID("EMPTY_STRING").Get(), 6);
      for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].field == mark || parts[i].field == dot) continue;
        const SInk ink = InkOf(parts[i].field, none);
        EXPECT_NEAR(inks[i].x0, ink.x0, 1.0f) << "no time in the " << parts[i].what;
        EXPECT_NEAR(inks[i].x1, ink.x1, 1.0f) << "no time in the " << parts[i].what;
      }
      // A gap under a minute shows its sign in the minute mark's place
      // ("+03.25").
      if (mark) {
        const std::vector<SPart> gap = {{"sign", mark, u"+"}, {"seconds", seconds, u"03"}};
        expectOneNumber(gap, {InkOf(mark, u"+"), InkOf(seconds, u"03")});
      }
    }
  }
  EXPECT_GE(pages, 24) << "pages with times measured";
}

// A gap of a minute or more in a results table ("+01'03.25") reads as one
// number, its sign as close before the minutes as a shorter gap's before
// the seconds ("+03.25"), and keeps clear of the lap-time column by half a
// letter at least (the race result's sign stood against the lap time, a
// blank apart from its minutes).
void CollectTimeColumns(CKD_ZPlacedObj* o, std::vector<std::pair<CKD_ZPlacedObj*, CKD_ZPlacedObj*>>* rows) {
  CKD_ZPlacedObj *lap = nullptr, *gap = nullptr;
  for (CKD_ZPlacedObj* c = o; c; c = c->GetNextSibling()) {
    if (!lap && ZEqualNoCase(c->GetName(), "MOV_lap_time")) lap = c;
    if (!gap && ZEqualNoCase(c->GetName(), "MOV_diff_time")) gap = c;
    CollectTimeColumns(c->GetFirstChild(), rows);
  }
  if (lap && gap) rows->push_back({lap, gap});
}

TEST_F(MenuData, AGapOfAMinuteKeepsClearOfTheLapTime) {
  LoadFontsAndTexts();
  auto part = [](CKD_ZPlacedObj* clip, std::initializer_list<const char*> names) -> CKD_ZPlacedObj* {
    for (CKD_ZPlacedObj* c = clip->GetFirstChild(); c; c = c->GetNextSibling())
      for (const char* name : names)
        if (ZEqualNoCase(c->GetName(), name) && dynamic_cast<CKD_ZEditText*>(c->GetCharacter())) return c;
    return nullptr;
  };
  int tables = 0;
  for (const auto& file : std::filesystem::directory_iterator(std::string(PLYX_DATA_BUILT) + "Menu")) {
    if (file.path().extension() != ".mwf") continue;
    std::ifstream in(file.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find("MOV_diff_time") == std::string::npos) continue;
    const std::string name = file.path().stem().string();
    SBuiltPage page;
    ASSERT_TRUE(OpenBuiltPage(Player(), name, &page)) << name;
    std::vector<std::pair<CKD_ZPlacedObj*, CKD_ZPlacedObj*>> rows;
    CollectTimeColumns(page.movie->GetDisplayList()->GetUpdateRoot(), &rows);
    // The rows of a table are one sprite placed many times: one of each.
    std::vector<CKD_ZCharacter*> seen;
    for (const auto& [lap, gap] : rows) {
      CKD_ZPlacedObj* row = lap->GetParent();
      if (row && std::find(seen.begin(), seen.end(), row->GetCharacter()) != seen.end()) continue;
      if (row) seen.push_back(row->GetCharacter());
      SCOPED_TRACE(name + " " + (row && row->GetName() ? row->GetName() : "(top level)"));
      CKD_ZPlacedObj* hundredths = part(lap, {"TXT_millisecond", "TXT_milliseconds"});
      CKD_ZPlacedObj* minutes = part(gap, {"TXT_minutes"});
      CKD_ZPlacedObj* sign = part(gap, {"TXT_piumeno", "TXT_piu_meno", "TXT_sign"});
      if (!hundredths || !minutes || !sign) continue;
      ++tables;
      const float lapX = lap->GetMatrix().GetTranslation().x, gapX = gap->GetMatrix().GetTranslation().x;
      const SInk lapEnd = InkOf(hundredths, u"10"), signInk = InkOf(sign, u"+"), minutesInk = InkOf(minutes, u"01");
      ASSERT_FALSE(lapEnd.Empty() || signInk.Empty() || minutesInk.Empty());
      const float letter = minutesInk.y1 - minutesInk.y0;
      const float inside = minutesInk.x0 - signInk.x1;
      EXPECT_GE(inside, 0.0f) << "the sign runs into the minutes";
      // As close as the sign of a gap under a minute, in the minute mark's
      // place, stands to the seconds.
      CKD_ZPlacedObj* mark = part(gap, {"TXT_minbar"});
      CKD_ZPlacedObj* seconds = part(gap, {"TXT_second", "TXT_seconds"});
      ASSERT_TRUE(mark && seconds);
      const float shortGap = InkOf(seconds, u"03").x0 - InkOf(mark, u"+").x1;
      EXPECT_NEAR(shortGap, inside, 2.0f) << "the sign stands apart from the minutes";
      // The two columns' ink, in either order along the row.
      CKD_ZPlacedObj* lapMinutes = part(lap, {"TXT_minutes"});
      CKD_ZPlacedObj* gapHundredths = part(gap, {"TXT_millisecond", "TXT_milliseconds"});
      ASSERT_TRUE(lapMinutes && gapHundredths);
      const SInk lapStart = InkOf(lapMinutes, u"01"), gapEnd = InkOf(gapHundredths, u"10");
      const float lap0 = lapX + lapStart.x0, lap1 = lapX + lapEnd.x1;
      const float gap0 = gapX + signInk.x0, gap1 = gapX + gapEnd.x1;
      const float between = gap0 >= lap0 ? gap0 - lap1 : lap0 - gap1;
      EXPECT_GE(between, letter / 2.0f) << "the gap stands " << between << " from the lap time";
    }
  }
  EXPECT_GE(tables, 10) << "results tables measured";
}

// The exit pages' page count, "Page 1 of 3", reads as one phrase: each
// word a space after the one before it (a player saw "Page   1  of   3").
// The tables hold at most 27 riders, ten a page: one digit.
TEST_F(MenuData, ThePageCountReadsAsOnePhrase) {
  LoadFontsAndTexts();
  const uint32_t pageKey = CKD_ZID("EXIT_PAGE").Get(), ofKey = CKD_ZID("EXIT_PAGE_OF").Get();
  for (const char* name : {"loading_exit_qrace", "loading_exit_racewend", "loading_exit_tattack"}) {
    SCOPED_TRACE(name);
    SBuiltPage page;
    ASSERT_TRUE(OpenBuiltPage(Player(), name, &page));
    CKD_ZPlacedObj *word = nullptr, *of = nullptr;
    for (const SPageField& f : TopLevelFields(*page.movie)) {
      if (f.key == pageKey) word = f.placed;
      if (f.key == ofKey) of = f.placed;
    }
    CKD_ZPlacedObj* current = page.movie->GetDisplayList()->FindByName("TXT_page");
    CKD_ZPlacedObj* total = page.movie->GetDisplayList()->FindByName("TXT_page_of");
    ASSERT_TRUE(word && of && current && total);
    for (const auto& [n, count] : {std::make_pair(u"1", u"3"), std::make_pair(u"3", u"3")}) {
      const SInk inks[] = {InkOf(word, CKD_ZTextDictionarySet::CurrentText(pageKey, 0)), InkOf(current, n),
                           InkOf(of, CKD_ZTextDictionarySet::CurrentText(ofKey, 0)), InkOf(total, count)};
      const float letter = inks[1].y1 - inks[1].y0;
      for (int i = 1; i < 4; ++i) {
        ASSERT_FALSE(inks[i].Empty()) << i;
        const float gap = inks[i].x0 - inks[i - 1].x1;
        EXPECT_GE(gap, letter / 8.0f) << "word " << i << " runs into the one before it";
        EXPECT_LE(gap, letter / 2.0f) << "word " << i << " stands apart from the one before it";
      }
    }
  }
}

// What each online page shows on a wide display (the menu screen 1280
// units wide) and on a 4:3 one (960: the stage's middle, x 160..1120): the
// page sits centred, and every text it draws (its glyphs, in the game's
// fonts) and every button stands whole on the display or wholly off it,
// never cut by the display's edge. The entries faded beside a menu's row
// may run off it; an overlay's corner groups ("LAYOUT_<side>_169") take
// their 4:3 placeholders' places there. (The game-mode page's entries were
// cut at 4:3.)
struct SShownItem {
  std::string what;
  float x0, x1;
};

void ShownItems(CKD_ZPlacedObj* o, bool siblings, float shift, std::vector<SShownItem>* out) {
  for (; o; o = siblings ? o->GetNextSibling() : nullptr) {
    if (!o->IsVisible()) continue;
    o->UpdateWorldColor();
    if (o->GetWorldColor().mul[3] < 200) continue;  // faded
    const std::string name = o->GetName() ? o->GetName() : "";
    CKD_ZCharacter* c = o->GetCharacter();
    o->UpdateWorldMatrix();
    const ORV::GMatrix& m = o->GetWorldMatrix();
    if (c && c->GetType() == kCharEditText) {
      auto* text = dynamic_cast<CKD_ZGfxLaidOutText*>(o->GetGfxText());
      if (!text || text->GetGlyphCount() == 0) {
        static_cast<CKD_ZEditText*>(c)->UpdateText(o);
        text = dynamic_cast<CKD_ZGfxLaidOutText*>(o->GetGfxText());
      }
      if (!text || text->GetGlyphCount() == 0) continue;
      SShownItem item{"text " + name, 1e9f, -1e9f};
      for (int g = 0; g < text->GetGlyphCount(); ++g)
        for (const ORV::GVector2& p : text->GetGlyphs()[g].placed) {
          const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + m.m[3][0] + shift;
          item.x0 = std::min(item.x0, x), item.x1 = std::max(item.x1, x);
        }
      out->push_back(item);
      continue;
    }
    if (c && c->GetType() == kCharButton) {
      const SCover cover = Covered(o);
      if (!cover.Empty()) out->push_back({"button " + name, cover.x0 + shift, cover.x1 + shift});
    }
    ShownItems(o->GetFirstChild(), true, shift, out);
  }
}

CKD_ZView* NoView(CKD_ZFlashFile*, const char*) { return nullptr; }

TEST_F(MenuData, TheOnlinePagesShowWholeOnWideAnd43Displays) {
  LoadFontsAndTexts();
  const std::regex online("(mp_|ol_|race_result_mp_|onlineoverprint).*\\.mwf");
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PLYX_DATA_BUILT) + "Menu")) {
    const std::string file = entry.path().filename().string();
    if (!std::regex_match(file, online)) continue;
    ++pages;
    for (const float width : {960.0f, 1280.0f}) {
      SCOPED_TRACE(file + (width < 1280.0f ? " at 4:3" : " wide"));
      CKD_ZDisplayList::SetMenuScreenSize(width, 720.0f);
      const int id = Player().Load(entry.path().string().c_str(), 0, &NoView, 0, 0);
      ASSERT_NE(id, 0);
      for (int f = 0; f < 2; ++f) {
        Player().Frame(1.0f / 30.0f);
        Player().PostFrame();
        Sync();
      }
      CKD_ZDisplayList* list = Player().GetFlashFile(id)->GetDisplayList();
      EXPECT_FLOAT_EQ(list->GetWorldMatrix().m[3][0], (width - 1280.0f) / 2.0f) << "the page's placement";
      std::vector<SShownItem> items;
      for (CKD_ZPlacedObj* o = list->GetUpdateRoot(); o; o = o->GetNextSibling()) {
        const std::string name = o->GetName() ? o->GetName() : "";
        const bool layout = name.rfind("LAYOUT_", 0) == 0 && name.size() >= 11;
        if (layout && name.compare(name.size() - 3, 3, "_43") == 0) continue;  // a placeholder
        float shift = 0.0f;
        if (width < 1280.0f && layout && name.compare(name.size() - 4, 4, "_169") == 0) {
          CKD_ZPlacedObj* narrow = list->FindByName((name.substr(0, name.size() - 3) + "43").c_str());
          ASSERT_NE(narrow, nullptr) << name;
          shift = narrow->GetMatrix().GetTranslation().x - o->GetMatrix().GetTranslation().x;
        }
        ShownItems(o, false, shift, &items);
      }
      for (const SShownItem& item : items) {
        const bool whole = item.x0 >= -0.5f && item.x1 <= width + 0.5f;
        const bool off = item.x1 <= 0.5f || item.x0 >= width - 0.5f;
        EXPECT_TRUE(whole || off) << item.what << " at " << item.x0 << ".." << item.x1 << " on a display 0.." << width;
      }
      Player().Unload(id);
      Player().Frame(1.0f / 30.0f);
      Player().PostFrame();
      Sync();
    }
  }
  CKD_ZDisplayList::SetMenuScreenSize(1280.0f, 720.0f);
  EXPECT_GT(pages, 20);
}

// Static texts (DefineText) keep their records for measurement and focus
// geometry but are never drawn: a label a page shows must be a field.
// Walks every record of the built pages, sprites' timelines included.
void CollectStaticTexts(const uint8_t* pos, const uint8_t* end, const std::string& page,
                        std::vector<std::string>* found) {
  SKD_ZTagRecord r;
  while (CKD_ZBinParser::ReadRecord(pos, end, &r) == 1) {
    if (r.tag == kTagDefineText || r.tag == kTagDefineText2)
      found->push_back(page + ": character " + std::to_string(r.length >= 2 ? r.body[0] | r.body[1] << 8 : 0));
    if (r.tag == kTagDefineSprite && r.length >= 4) CollectStaticTexts(r.body + 4, r.body + r.length, page, found);
    pos = r.body + r.length;
  }
}

TEST_F(MenuData, NoMenuPageHoldsAStaticTextThePlayerNeverDraws) {
  std::vector<std::string> found;
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PLYX_DATA_BUILT) + "Menu")) {
    if (entry.path().extension() != ".mwf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), kMwfHeaderSize) << entry.path();
    CollectStaticTexts(bytes.data() + kMwfHeaderSize, bytes.data() + bytes.size(), entry.path().filename(), &found);
    ++pages;
  }
  EXPECT_GT(pages, 100);
  for (const std::string& f : found) ADD_FAILURE() << f;
}

// The buttons of a page's bottom bar ("PCBTN_..." at the top level) with
// the rectangles their hit shapes cover, found by the player's own hit
// test walking out from each button's middle.
struct SBarButton {
  std::string name;
  float x0, y0, x1, y1;
};

std::vector<SBarButton> BarButtons(CKD_ZPlayer& player, const std::filesystem::path& page) {
  std::ifstream in(page, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CKD_ZFlashFile movie(&player, 1);
  std::vector<SBarButton> found;
  if (!movie.OpenFromMemory(page.filename().c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()))) {
    ADD_FAILURE() << page << " does not open";
    return found;
  }
  movie.Frame(1.0f / 30.0f);
  for (CKD_ZPlacedObj* o = movie.GetDisplayList()->GetUpdateRoot(); o; o = o->GetNextSibling()) {
    std::string name = o->GetName();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    CKD_ZCharacter* character = o->GetCharacter();
    ORV::GVector2 middle;
    if (name.rfind("PCBTN_", 0) != 0 || !character || !character->GetMiddlePoint(o, &middle)) continue;
    auto inside = [&](float x, float y) { return character->IsPointInside(o, ORV::GVector2(x, y)); };
    if (!inside(middle.x, middle.y)) continue;
    SBarButton b{name, middle.x, middle.y, middle.x, middle.y};
    while (b.x0 > -2000.0f && inside(b.x0 - 1.0f, middle.y)) b.x0 -= 1.0f;
    while (b.x1 < 3000.0f && inside(b.x1 + 1.0f, middle.y)) b.x1 += 1.0f;
    while (b.y0 > -2000.0f && inside(middle.x, b.y0 - 1.0f)) b.y0 -= 1.0f;
    while (b.y1 < 3000.0f && inside(middle.x, b.y1 + 1.0f)) b.y1 += 1.0f;
    found.push_back(b);
  }
  return found;
}

bool Overlap(const SBarButton& a, const SBarButton& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// No button of a page's bottom bar covers another, on the page alone or on
// a tab page over its container (the controls tab's "Defaults" lay half
// under "Back"), and each lies in the middle 960 units a 4:3 display shows.
TEST_F(MenuPages, NoBarButtonCoversAnother) {
  const std::filesystem::path menu = std::string(PLYX_DATA_BUILT) + "Menu";
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(menu)) {
    if (entry.path().extension() != ".mwf") continue;
    ++pages;
    const std::vector<SBarButton> bar = BarButtons(Player(), entry.path());
    for (size_t i = 0; i < bar.size(); ++i) {
      EXPECT_TRUE(bar[i].x0 >= 160.0f && bar[i].x1 <= 1120.0f)
          << entry.path().filename() << ": " << bar[i].name << " at " << bar[i].x0 << ".." << bar[i].x1;
      for (size_t j = i + 1; j < bar.size(); ++j)
        EXPECT_FALSE(bar[i].name != bar[j].name && Overlap(bar[i], bar[j]))
            << entry.path().filename() << ": " << bar[i].name << " and " << bar[j].name;
    }
  }
  EXPECT_GT(pages, 100);
  const struct {
    const char* container;
    std::vector<const char*> tabs;
  } containers[] = {
      {"options_PC", {"op_real", "controller_option_pc", "op_audio", "op_video", "op_color_pc"}},
      {"quickrace", {"team_sel", "rider_sel", "track_sel", "qrace_option", "qrace_go"}},
      {"time_attack", {"team_sel", "rider_sel", "track_sel", "tattack_option"}},
      {"week_end", {"team_sel", "rider_sel", "track_sel", "we_option"}},
      {"championship", {"team_sel", "rider_sel", "champ_option"}},
      {"menu_champ", {"rider_view", "team_view", "champ_stats", "menu_champ_go"}},
      {"box_assetto_gestione_dati", {"box_assetto_salva", "box_assetto_carica", "box_assetto_elimina"}},
      {"box_assetto_basic",
       {"box_assetto_sospensioni", "box_assetto_sterzo", "box_assetto_cambio", "box_assetto_tirocatena",
        "box_assetto_freni", "box_assetto_gomme"}},
      {"box_assetto_advanced",
       {"box_assetto_sospensioni", "box_assetto_sterzo", "box_assetto_cambio", "box_assetto_tirocatena",
        "box_assetto_freni", "box_assetto_gomme"}},
  };
  for (const auto& c : containers) {
    const std::vector<SBarButton> own = BarButtons(Player(), menu / (std::string(c.container) + ".mwf"));
    EXPECT_FALSE(own.empty()) << c.container;
    for (const char* tab : c.tabs)
      for (const SBarButton& b : BarButtons(Player(), menu / (std::string(tab) + ".mwf")))
        for (const SBarButton& a : own)
          EXPECT_FALSE(a.name != b.name && Overlap(a, b))
              << tab << " over " << c.container << ": " << b.name << " and " << a.name;
  }
}

// The pages name each value beside it (a player saw bare numbers and
// names): a text field of its own key on the value's line, to its left
// (named where the page changes it: the weather line of a championship
// slot gives the points).
TEST_F(MenuPages, ThePagesCaptionEachValue) {
  const uint32_t empty = CKD_ZID("EMPTY_STRING").Get();
  for (const auto& p : kCaptionedPages) {
    SCOPED_TRACE(p.page);
    SBuiltPage page;
    ASSERT_TRUE(OpenBuiltPage(Player(), p.page, &page));
    const std::vector<SPageField> fields = FieldsOf(*page.movie, p.clip);
    for (const char* value : p.values) {
      const auto shown =
          std::find_if(fields.begin(), fields.end(), [&](const SPageField& f) { return f.name == value; });
      ASSERT_NE(shown, fields.end()) << value;
      const float middle = (shown->y0 + shown->y1) / 2.0f;
      const bool captioned = std::any_of(fields.begin(), fields.end(), [&](const SPageField& f) {
        return f.key != 0 && f.key != empty && f.x1 <= shown->x0 && f.y0 <= middle && middle <= f.y1;
      });
      EXPECT_TRUE(captioned) << value << " has no caption on its line";
    }
  }
}

// The online settings boxes (the lobbies' and the match list's) name each
// setting in the words of the match's options, on the line over it (a
// player saw bare values); the championship's box shows no track, and no
// caption stands over nothing.
TEST_F(MenuPages, TheSettingsBoxesCaptionEachSettingOverIt) {
  for (const char* name : {"Common", "CommonMenu"})
    Player().LoadTextDictionary((std::string(PLYX_DATA_BUILT) + "Menu/Text/" + name + ".xml").c_str());
  const std::vector<std::pair<const char*, const char*>> quick = {
      {"TXT_style", "Style"}, {"TXT_track", "Track"}, {"TXT_lap", "Laps"}, {"TXT_weather", "Weather"}};
  const std::vector<std::pair<const char*, const char*>> champ = {
      {"TXT_style", "Style"}, {"TXT_lap", "Laps"}, {"TXT_weather", "Weather"}};
  const uint32_t empty = CKD_ZID("EMPTY_STRING").Get();
  for (const char* name : {"mp_wroom_std", "mp_teamchamp_lobby", "mp_lobby_room_list"}) {
    SBuiltPage page;
    ASSERT_TRUE(OpenBuiltPage(Player(), name, &page));
    for (const auto& [clip, settings] : {std::make_pair("MOV_info_box", quick), std::make_pair("MOV_box_champ", champ)}) {
      SCOPED_TRACE(std::string(name) + " " + clip);
      const std::vector<SPageField> fields = FieldsOf(*page.movie, clip);
      ASSERT_FALSE(fields.empty());
      std::vector<std::string> values;
      for (const SPageField& f : fields)
        if (f.key == 0 || f.key == empty) values.push_back(f.name);
      std::vector<std::string> wanted;
      for (const auto& s : settings) wanted.push_back(s.first);
      EXPECT_EQ(values, wanted) << "the box's settings";
      // Each keyed field is the caption of the value right under it.
      for (const SPageField& c : fields) {
        if (c.key == 0 || c.key == empty) continue;
        const auto under = std::find_if(fields.begin(), fields.end(), [&](const SPageField& v) {
          return (v.key == 0 || v.key == empty) && v.y0 >= c.y1 - 2.0f && v.y0 <= c.y1 + 12.0f &&
                 std::abs(v.x0 - c.x0) <= 12.0f;
        });
        const char16_t* text = CKD_ZTextDictionarySet::CurrentText(c.key, 0);
        std::string words;
        for (const char16_t* t = text; t && *t; ++t) words += static_cast<char>(*t < 128 ? *t : '?');
        if (under == fields.end()) {
          ADD_FAILURE() << "the caption \"" << words << "\" stands over no value";
          continue;
        }
        const auto setting = std::find_if(settings.begin(), settings.end(),
                                          [&](const auto& s) { return under->name == s.first; });
        ASSERT_NE(setting, settings.end()) << under->name;
        EXPECT_EQ(words, setting->second) << "over " << under->name;
      }
      for (const auto& s : settings) {
        const auto value = std::find_if(fields.begin(), fields.end(), [&](const SPageField& v) { return v.name == s.first; });
        ASSERT_NE(value, fields.end()) << s.first;
        const bool captioned = std::any_of(fields.begin(), fields.end(), [&](const SPageField& c) {
          return c.key != 0 && c.key != empty && value->y0 >= c.y1 - 2.0f && value->y0 <= c.y1 + 12.0f &&
                 std::abs(value->x0 - c.x0) <= 12.0f;
        });
        EXPECT_TRUE(captioned) << s.first << " has no caption over it";
      }
    }
  }
}

// The tables of results name their columns: over each column of the first
// row a caption, starting where the column starts.
TEST_F(MenuPages, TheResultsTablesCaptionTheirColumns) {
  const struct {
    const char* page;
    const char* row;
    std::vector<const char*> columns;
  } tables[] = {
      {"loading_exit_qrace", "MOV_pos1", {"TXT_pos", "TXT_rider", "TXT_team", "MOV_lap_time", "MOV_diff_time"}},
  };
  const uint32_t empty = CKD_ZID("EMPTY_STRING").Get();
  for (const auto& t : tables) {
    SCOPED_TRACE(t.page);
    SBuiltPage page;
    ASSERT_TRUE(OpenBuiltPage(Player(), t.page, &page));
    CKD_ZPlacedObj* row = page.movie->GetDisplayList()->FindByName(t.row);
    ASSERT_NE(nullptr, row);
    const SCover rowCover = Covered(row);
    const std::vector<SPageField> fields = TopLevelFields(*page.movie);
    for (const char* column : t.columns) {
      CKD_ZPlacedObj* cell = nullptr;
      for (CKD_ZPlacedObj* o = row->GetFirstChild(); o && !cell; o = o->GetNextSibling())
        if (ZEqualNoCase(o->GetName(), column)) cell = o;
      ASSERT_NE(nullptr, cell) << column;
      const float x = row->GetMatrix().GetTranslation().x + cell->GetMatrix().GetTranslation().x;
      const bool captioned = std::any_of(fields.begin(), fields.end(), [&](const SPageField& f) {
        return f.key != 0 && f.key != empty && f.y1 <= rowCover.y0 + 2.0f && f.y1 >= rowCover.y0 - 40.0f &&
               std::abs(f.x0 - x) <= 12.0f;
      });
      EXPECT_TRUE(captioned) << column << " at x " << x << " has no caption over it";
    }
  }
}

// The grid's line-up stays on screen through the start with the race page
// over it: no row under the position box, the track map or the rev
// counter, in the wide place of each and in its 4:3 place (a 16:10 window
// showed the last row on the rev counter, the first two on the position
// box).
// How far a 4:3 display moves an object: the shift of the layout group
// ("LAYOUT_L_169" to its "LAYOUT_L_43", the same for "C" and "R") it lies
// in, none outside a group.
float Shift43(CKD_ZFlashFile& movie, CKD_ZPlacedObj* o) {
  for (; o; o = o->GetParent())
    for (const char* side : {"L", "C", "R"}) {
      if (!ZEqualNoCase(o->GetName(), (std::string("LAYOUT_") + side + "_169").c_str())) continue;
      CKD_ZPlacedObj* narrow = movie.GetDisplayList()->FindByName((std::string("LAYOUT_") + side + "_43").c_str());
      return narrow ? narrow->GetMatrix().GetTranslation().x - o->GetMatrix().GetTranslation().x : 0.0f;
    }
  return 0.0f;
}

// The race HUDs' items (position, lap and times, the track map, the flags,
// a challenge's boxes at the bottom left and its speed check, the orbit
// view's back button) lie in the middle 960 units a 4:3 display shows,
// once their layout groups moved them, and clear of the rev counter in its
// wide place and in its 4:3 one (at 800 x 600 the quick race's showed only
// its lap count, a challenge's its time box's right half, and the speed
// check ran under the rev counter); only a fade covers the whole stage.
TEST_F(MenuPages, TheRaceHudsCornersShowAt43) {
  SBuiltPage gauge;
  ASSERT_TRUE(OpenBuiltPage(Player(), "rpm_gauge", &gauge));
  CKD_ZPlacedObj* wide = gauge.movie->GetDisplayList()->FindByName("LAYOUT_R_169");
  ASSERT_NE(nullptr, wide);
  std::vector<SCover> counter;
  CoveredShapes(wide, &counter);
  ASSERT_FALSE(counter.empty());
  const float counterShift = Shift43(*gauge.movie, wide);
  for (const char* name : {"SC_OverPrint_qr", "sc_overprint_tattack", "SC_OverPrint_free", "SC_OverPrint_qual",
                           "SC_OverPrint_spole", "ol_sc_overprint_qual", "ol_sc_overprint_qr", "SC_ch_time",
                           "SC_ch_acrob", "SC_ch_accbrake", "sc_orbit"}) {
    SCOPED_TRACE(name);
    SBuiltPage page;
    ASSERT_TRUE(OpenBuiltPage(Player(), name, &page));
    int items = 0;
    std::function<void(CKD_ZPlacedObj*)> check = [&](CKD_ZPlacedObj* o) {
      for (; o; o = o->GetNextSibling()) {
        const std::string what = o->GetName() ? o->GetName() : "(unnamed)";
        if (what.rfind("LAYOUT_", 0) == 0) {
          check(o->GetFirstChild());
          continue;
        }
        const SCover cover = Covered(o);
        if (cover.Empty() || (cover.x0 <= 0.0f && cover.x1 >= 1279.0f)) continue;
        ++items;
        const float shift = Shift43(*page.movie, o);
        EXPECT_GE(cover.x0 + shift, 160.0f) << what;
        EXPECT_LE(cover.x1 + shift, 1120.0f) << what;
        std::vector<SCover> shapes;
        CoveredShapes(o, &shapes);
        for (const SCover& shape : shapes)
          for (const SCover& c : counter) {
            EXPECT_FALSE(shape.Overlaps(c)) << what << " lies under the rev counter";
            EXPECT_FALSE(shape.Overlaps(c, counterShift - shift)) << what << " lies under the rev counter at 4:3";
          }
      }
    };
    check(page.movie->GetDisplayList()->GetUpdateRoot());
    EXPECT_GT(items, 0);
  }
}

TEST_F(MenuPages, TheGridLineUpKeepsClearOfTheRaceBoxes) {
  SBuiltPage grid, race, gauge;
  ASSERT_TRUE(OpenBuiltPage(Player(), "Starting_Grid", &grid));
  ASSERT_TRUE(OpenBuiltPage(Player(), "SC_OverPrint_qr", &race));
  ASSERT_TRUE(OpenBuiltPage(Player(), "rpm_gauge", &gauge));
  struct SBox {
    const char* name;
    std::vector<SCover> shapes;
    float shift43;  // how far the 4:3 layout moves it
  };
  std::vector<SBox> boxes;
  for (const char* name : {"IMG_box_topleft", "MOV_map"}) {
    CKD_ZPlacedObj* o = race.movie->GetDisplayList()->FindByName(name);
    ASSERT_NE(nullptr, o) << name;
    boxes.push_back({name, {}, Shift43(*race.movie, o)});
    CoveredShapes(o, &boxes.back().shapes);
  }
  CKD_ZPlacedObj* wide = gauge.movie->GetDisplayList()->FindByName("LAYOUT_R_169");
  CKD_ZPlacedObj* narrow = gauge.movie->GetDisplayList()->FindByName("LAYOUT_R_43");
  ASSERT_TRUE(wide && narrow);
  boxes.push_back(
      {"the rev counter", {}, narrow->GetMatrix().GetTranslation().x - wide->GetMatrix().GetTranslation().x});
  CoveredShapes(wide, &boxes.back().shapes);
  for (const SBox& b : boxes) ASSERT_FALSE(b.shapes.empty()) << b.name;
  int rows = 0;
  for (int n = 1; n <= 27; ++n) {
    const std::string name = "MOV_pos" + std::to_string(n);
    CKD_ZPlacedObj* row = grid.movie->GetDisplayList()->FindByName(name.c_str());
    ASSERT_NE(nullptr, row) << name;
    const SCover cover = Covered(row);
    ASSERT_FALSE(cover.Empty()) << name;
    ++rows;
    for (const SBox& b : boxes) {
      for (const SCover& shape : b.shapes) {
        EXPECT_FALSE(cover.Overlaps(shape)) << name << " under " << b.name;
        EXPECT_FALSE(cover.Overlaps(shape, b.shift43)) << name << " under " << b.name << " at 4:3";
      }
    }
  }
  EXPECT_EQ(27, rows);
}

// The pit box's unread-advice marker is the clip its pages name, holding
// the hint button the page binds in it ("PCBTN_extra1"), not a bare shape.
TEST_F(MenuPages, TheAdviceMarkersHoldTheirHintButton) {
  const struct {
    const char* page;
    const char* clip;
  } markers[] = {{"box_champ", "MOV_advice"},         {"box_tattack", "MOV_advice"},
                 {"box_assetto_sospensioni", "MOV_tips"}, {"box_assetto_sterzo", "MOV_tips"},
                 {"box_assetto_cambio", "MOV_tips"},      {"box_assetto_tirocatena", "MOV_tips"},
                 {"box_assetto_freni", "MOV_tips"},       {"box_assetto_gomme", "MOV_tips"}};
  for (const auto& m : markers) {
    SCOPED_TRACE(m.page);
    SBuiltPage built;
    ASSERT_TRUE(OpenBuiltPage(Player(), m.page, &built));
    CKD_ZFlashFile& movie = *built.movie;
    CKD_ZPlacedObj* clip = movie.GetDisplayList()->FindByName(m.clip);
    ASSERT_NE(nullptr, clip);
    bool hint = false;
    for (CKD_ZPlacedObj* o = clip->GetFirstChild(); o; o = o->GetNextSibling())
      hint = hint || ZEqualNoCase(o->GetName(), "PCBTN_extra1");
    EXPECT_TRUE(hint);
  }
}

bool Within5s(const std::function<bool()>& step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!step()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class MenuKeyboard : public PlyxFixture {
 public:
  void SetUp() override {
    PlyxFixture::SetUp();
    ASSERT_TRUE(pl::testing::StartTestVideo());
  }
  void TearDown() override {
    pl::testing::StopTestVideo();
    PlyxFixture::TearDown();
  }
};

TEST_F(MenuKeyboard, KeysReachTheMenuQueueThroughTheMenuActionMap) {
  ORV::CInputManager manager;
  ASSERT_TRUE(manager.InitializeDevices());
  ORV::IInput* keyboard = manager.Create(ORV::eEngineInputDevice_Keyboard);
  ASSERT_NE(nullptr, keyboard);
  keyboard->Release();
  const std::string map = std::string(PLYX_DATA_SOURCE) + "Data/JoyMenuScript.tml";
  for (int pad = 0; pad < 4; ++pad)
    ASSERT_TRUE(manager.LoadActionMap(map.c_str(), CKD_ZInputMng::kMapName, pad, pad)) << pad;
  CKD_ZEngineInputSource source(&manager);
  CKD_ZInputMng input;
  input.SetSource(&source);
  input.OnEvent(nullptr, 0, 0);
  // A map with keyboard buttons counts as connected, pad or not.
  EXPECT_TRUE(source.IsDeviceConnected(CKD_ZInputMng::kMapName, 0));

  auto frameUntil = [&](const std::string& wanted) {
    return Within5s([&] {
      pl::gfx::InputEvent e;
      while (pl::gfx::PollEvent(&e)) {
      }
      manager.SnapshotDevices();
      manager.Update();
      input.Update(1.0f / 60.0f);
      input.Lock();
      bool found = false;
      for (int i = 0; i < input.GetMessageCount(); ++i) {
        const SInputMessage& m = input.GetMessage(i);
        const std::string text = std::to_string(m.pad) + ":" + std::to_string(m.action) + (m.released ? "u" : "");
        found |= text == wanted;
      }
      input.Unlock();
      return found;
    });
  };
  ASSERT_TRUE(pl::testing::PushKey("DOWN", true));
  EXPECT_TRUE(frameUntil("0:1"));
  ASSERT_TRUE(pl::testing::PushKey("DOWN", false));
  EXPECT_TRUE(frameUntil("0:1u"));
  ASSERT_TRUE(pl::testing::PushKey("RETURN", true));
  EXPECT_TRUE(frameUntil("0:22"));
  ASSERT_TRUE(pl::testing::PushKey("RETURN", false));
  EXPECT_TRUE(frameUntil("0:22u"));
}

// The menu's messages for Right on pad 0 on a scripted timeline (in
// milliseconds): the key goes down at 0 and up at `hold`; each drawn frame
// (every `frame`) pumps the window's events and takes the input snapshot;
// the update side runs a pass every `pass` (once a frame when synchronised,
// more often while it runs free within a frame) that updates the engine's
// input and then the menu's. Answers "press@t", "repeat@t", "release@t".
std::vector<std::string> RightOnATimeline(int hold, int frame, int pass, int end) {
  ORV::CInputManager manager;
  if (!manager.InitializeDevices()) return {"no devices"};
  if (ORV::IInput* keyboard = manager.Create(ORV::eEngineInputDevice_Keyboard)) keyboard->Release();
  const std::string map = std::string(PLYX_DATA_SOURCE) + "Data/JoyMenuScript.tml";
  for (int pad = 0; pad < 4; ++pad)
    if (!manager.LoadActionMap(map.c_str(), CKD_ZInputMng::kMapName, pad, pad)) return {"no map"};
  CKD_ZEngineInputSource source(&manager);
  CKD_ZInputMng input;
  input.SetSource(&source);
  input.OnEvent(nullptr, 0, 0);
  std::vector<std::string> seen;
  for (int t = 0; t <= end; ++t) {
    if (t == 0 && !pl::testing::PushKey("RIGHT", true)) return {"no key"};
    if (t == hold && !pl::testing::PushKey("RIGHT", false)) return {"no key"};
    if (t % frame == 0) {
      pl::gfx::InputEvent e;
      while (pl::gfx::PollEvent(&e)) {
      }
      manager.SnapshotDevices();
    }
    if (t % pass != 0) continue;
    manager.Update();
    input.Update(static_cast<float>(pass) / 1000.0f);
    input.Lock();
    for (int i = 0; i < input.GetMessageCount(); ++i) {
      const SInputMessage& m = input.GetMessage(i);
      if (m.pad != 0 || m.action != CKD_ZInputMng::kPovRight) continue;
      seen.push_back(std::string(m.released ? "release" : m.repeat ? "repeat" : "press") + "@" + std::to_string(t));
    }
    input.Unlock();
  }
  return seen;
}

// A tap of 130 ms is one press at 30 and at 200 ms a frame, whether the
// update side runs once a frame or free within it: a pass that reads the
// frame's snapshot again learns nothing of the key's release and must not
// count the key as held meanwhile.
TEST_F(MenuKeyboard, ATapIsOnePressAtAnyFrameRate) {
  const struct {
    int frame, pass;
  } rates[] = {{30, 30}, {200, 200}, {30, 10}, {200, 10}};
  for (const auto& r : rates) {
    SCOPED_TRACE("frame " + std::to_string(r.frame) + " ms, pass " + std::to_string(r.pass) + " ms");
    const std::vector<std::string> seen = RightOnATimeline(130, r.frame, r.pass, 1000);
    ASSERT_EQ(2u, seen.size()) << ::testing::PrintToString(seen);
    EXPECT_EQ("press@0", seen[0]);
    EXPECT_EQ(0u, seen[1].rfind("release@", 0)) << seen[1];
  }
}

// Held for 600 ms the key repeats, the first time no sooner than 0.15 s
// after its press and then no more often than every 0.05 s, and is let go
// once.
TEST_F(MenuKeyboard, AHeldKeyRepeatsAfterTheDelayAtTheRate) {
  const struct {
    int frame, pass;
    size_t fewestRepeats;
  } rates[] = {{30, 30, 4}, {200, 10, 1}};
  for (const auto& r : rates) {
    SCOPED_TRACE("frame " + std::to_string(r.frame) + " ms, pass " + std::to_string(r.pass) + " ms");
    const std::vector<std::string> seen = RightOnATimeline(600, r.frame, r.pass, 1200);
    ASSERT_GE(seen.size(), 2 + r.fewestRepeats) << ::testing::PrintToString(seen);
    EXPECT_EQ("press@0", seen.front());
    EXPECT_EQ(0u, seen.back().rfind("release@", 0)) << seen.back();
    int previous = -1;
    for (size_t i = 1; i + 1 < seen.size(); ++i) {
      ASSERT_EQ(0u, seen[i].rfind("repeat@", 0)) << seen[i];
      const int at = std::stoi(seen[i].substr(7));
      EXPECT_GE(at, previous < 0 ? 150 : previous + 50) << seen[i];
      EXPECT_LT(at, 600 + r.frame) << "a repeat after the release was read";
      previous = at;
    }
  }
}

}  // namespace
