// The track loading page on the game's own page (built into bin/Menu) over
// the sample database: every speed box is followed by its unit, km/h or
// mph as the options ask, like the race's speed gauges, and the track's
// length reads in kilometres or miles.
#include <gtest/gtest.h>

#include <filesystem>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/tests/GameFolder.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/menus/front/CKD_ZVTrackLoading.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "gamelib/database/roster/CDB_Track.h"

using namespace menutest;

namespace {

class UnitServices : public IKD_FrontServices {
 public:
  bool UsesImperialUnits() override { return imperial; }
  bool imperial = false;
};

class TrackLoadingUnits : public MenuFixture {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dbtest::EnterGameFolder({"Data.mix", "Menu/loading_champ_circuit.mwf"}, &m_oldCwd));
    MenuFixture::SetUp();
    m_previous = SetFrontServices(&m_services);
    ASSERT_NO_FATAL_FAILURE(dbtest::LoadGameDatabase(&m_db, true));
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
  }
  void TearDown() override {
    MenuFixture::TearDown();
    dbtest::UnloadGameDatabase();
    SetFrontServices(m_previous);
    std::filesystem::current_path(m_oldCwd);
  }

  UnitServices m_services;
  IKD_FrontServices* m_previous = nullptr;
  CDB_QRBDatabase* m_db = nullptr;
  std::filesystem::path m_oldCwd;
};

TEST_F(TrackLoadingUnits, EverySpeedShowsItsUnitInThePlayersUnits) {
  Player().LoadTextDictionary("Menu\\Text\\Common.xml");  // the tracks' names and lengths
  for (bool imperial : {false, true}) {
    SCOPED_TRACE(imperial ? "imperial" : "metric");
    m_services.imperial = imperial;
    const int id = Player().Load("Menu\\loading_champ_circuit.mwf", 0, &ZMainCallback, 0, 0);
    ASSERT_NE(0, id);
    Frame();
    CKD_ZFlashFile* movie = Player().GetFlashFile(id);
    auto* page = movie ? dynamic_cast<CKD_ZVTrackLoading*>(movie->GetView()) : nullptr;
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->GetSpeedBoxCount(), 2);
    ASSERT_EQ(page->GetUnitBoxCount(), page->GetSpeedBoxCount());
    // The track's length too: the dictionaries' kilometres, or miles.
    CDB_Track* track = CKD_ZVTrackLoading::ComingTrack();
    ASSERT_NE(track, nullptr);
    const std::u16string km =
        CKD_ZTextDictionarySet::CurrentText(static_cast<uint32_t>(track->m_oTitle.m_iEntry), 1);
    ASSERT_NE(km.find(u" km"), std::u16string::npos);
    const CVOS_ZOText& length = page->Text(CKD_ZVTrackLoading::kLength);
    const std::u16string shown = length.GetString(CKD_ZTextDictionarySet::Current());
    if (imperial) {
      const std::u16string mile = CKD_ZTextDictionarySet::CurrentText(CKD_ZID("MEASURE_UNITS").Get(), 3);
      EXPECT_EQ(shown.size() - mile.size(), shown.rfind(mile)) << "ends in miles";
      EXPECT_EQ(shown.find(u"km"), std::u16string::npos);
    } else {
      EXPECT_EQ(shown, km);
    }
    for (int i = 0; i < page->GetUnitBoxCount(); ++i) {
      const CVOS_ZOText& unit = page->UnitBox(i);
      EXPECT_FALSE(unit.IsLiteral()) << i;
      EXPECT_EQ(unit.GetKey(), CKD_ZID::Compute("MEASURE_UNITS")) << i;
      // The units table's speed rows: km/h, then mph.
      EXPECT_EQ(unit.GetColumn(), imperial ? 1 : 0) << i;
      EXPECT_NE(unit.GetPlacedObj(), nullptr) << i;
    }
    Player().Unload(id);
    Frame();
    Frame();
  }
}

}  // namespace
