// The project's menu data as the build makes it: the global dictionaries
// hold every text the database names (each written, none a placeholder made
// from its key), the default font draws the letters of
// the game's languages, the pages hold no text the player never draws nor
// a bottom bar whose buttons cover each other, and
// the menu action map drives the menu input from the keyboard through the
// engine's real input manager, with the window's events, the frame's
// snapshot and the update side's passes on a scripted timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/InputManager.h"
#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinBaseParserObj.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZFontMng.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuInputSource.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/tests/FontTestSupport.h"
#include "pl/gfx/input.h"
#include "pl/gfx/window.h"
#include "pl/testing/virtual_input.h"

using namespace plyxtest;

namespace {

class MenuData : public DeviceFixture {};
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

// The saved-games page (weekend and championship slots) shows the focused
// slot's values each beside a caption that names it: a text field of its
// own key on the value's line, to its left (named where the page changes
// it: the weather line of a championship slot gives the points).
TEST_F(MenuPages, TheSavedGamesPageCaptionsEachValue) {
  const std::filesystem::path page = std::string(PLYX_DATA_BUILT) + "Menu/we_select.mwf";
  std::ifstream in(page, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CKD_ZFlashFile movie(&Player(), 1);
  ASSERT_TRUE(movie.OpenFromMemory("we_select.mwf", bytes.data(), static_cast<uint32_t>(bytes.size())));
  movie.Frame(1.0f / 30.0f);
  struct SField {
    std::string name;
    uint32_t key;
    float x0, y0, x1, y1;
  };
  std::vector<SField> fields;
  for (CKD_ZPlacedObj* o = movie.GetDisplayList()->GetUpdateRoot(); o; o = o->GetNextSibling()) {
    auto* text = dynamic_cast<CKD_ZEditText*>(o->GetCharacter());
    if (!text) continue;
    const ORV::GVector3 at = o->GetMatrix().GetTranslation();
    const SKD_ZTextBox& box = text->GetBox();
    fields.push_back({o->GetName(), text->GetDefaultEntry().GetKey(), at.x + box.x0, at.y + box.y0, at.x + box.x1,
                      at.y + box.y1});
  }
  const uint32_t empty = CKD_ZID("EMPTY_STRING").Get();
  for (const char* value : {"TXT_date", "TXT_time", "TXT_track", "TXT_event_date", "TXT_team", "TXT_rider",
                            "TXT_weather", "TXT_session"}) {
    const auto shown = std::find_if(fields.begin(), fields.end(), [&](const SField& f) { return f.name == value; });
    ASSERT_NE(shown, fields.end()) << value;
    const float middle = (shown->y0 + shown->y1) / 2.0f;
    const bool captioned = std::any_of(fields.begin(), fields.end(), [&](const SField& f) {
      return f.key != 0 && f.key != empty && f.x1 <= shown->x0 && f.y0 <= middle && middle <= f.y1;
    });
    EXPECT_TRUE(captioned) << value << " has no caption on its line";
  }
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
    const std::filesystem::path page = std::string(PLYX_DATA_BUILT) + "Menu/" + m.page + ".mwf";
    std::ifstream in(page, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CKD_ZFlashFile movie(&Player(), 1);
    ASSERT_TRUE(movie.OpenFromMemory(page.filename().c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())));
    movie.Frame(1.0f / 30.0f);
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
