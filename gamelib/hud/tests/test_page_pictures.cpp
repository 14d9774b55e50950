// The pictures the pages name for the database's records, drawn from the
// game's generated graphic libraries (bin/GfxPak): the podium's portrait
// and flag of the winner and the telemetry page's bike name; a record
// naming no picture, or one the libraries lack, leaves the object hidden.
#include <gtest/gtest.h>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/hud/telemetry/CVOS_ZVTelemetryData.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/menus/race/CKD_ZVPodium.h"
#include "gamelib/menus/race/IKD_PodiumFlow.h"
#include "libs/plyxplayer/ZGfxLibMng.h"

namespace {

// Puts one rider, with a team and a bike, behind both the podium and the telemetry page, then
// opens each page and checks which pictures appear. The podium finds the rider through this flow
// object and the telemetry page through its manager, both of them global, so the fixture sets them
// before a page opens and clears them afterwards. The picture names are rewritten for each case
// before the pages are opened again.
class Honoured : public IKD_PodiumFlow {
 public:
  CDB_Pilot* GetPodiumRider() override { return rider; }
  const char* GetPodiumKind() override { return nullptr; }
  CDB_Pilot* rider = nullptr;
};

class PagePictures : public pagetest::RacePageFixture {
 protected:
  void SetUp() override {
    RacePageFixture::SetUp();
    if (HasFatalFailure()) return;
    m_player->GetGfxLibMng()->SetRenderDevice(device_);
    m_player->AttachCBView(&ZMainCallback);
    SetRaceViewFactory(&CreateRaceView);
    // The pages are given only the rider; the bike's name image is reached through his team and
    // its vehicle, so both links must be set.
    m_rider.m_poTeam = &m_team;
    m_team.m_poVehicle = &m_bike;
    IKD_PodiumFlow::SetInstance(&m_flow);
    CDB_TelemetryMng::GetInstance()->m_poPilot = &m_rider;
  }
  void TearDown() override {
    // The player goes first, while the flow, the telemetry rider and the view factory are still in
    // place, so no page outlives the data it was opened on.
    m_player.reset();
    CDB_TelemetryMng::GetInstance()->m_poPilot = nullptr;
    IKD_PodiumFlow::SetInstance(nullptr);
    SetRaceViewFactory(nullptr);
    RacePageFixture::TearDown();
  }
  // Frees the old name before copying the new one, because the cases reuse the same records.
  static void Name(char** field, const char* name) {
    DB::FreeString(*field);
    if (name) DB::CopyString(field, name);
  }

  CDB_Pilot m_rider;
  CDB_Team m_team;
  CDB_Vehicle m_bike;
  Honoured m_flow;
};

TEST_F(PagePictures, RecordsShowTheirPicturesOrNothing) {
  const struct {
    const char* what;
    const char* face;   // the rider's texture set
    const char* flag;
    const char* brand;  // the bike's name image
    bool faceShown, flagShown, brandShown;
  } cases[] = {
      {"all known", "rider_castell", "flag_italy", "brand_falco", true, true, true},
      {"none named", nullptr, nullptr, nullptr, false, false, false},
      {"not in the libraries", "rider_nobody", "flag_atlantis", "brand_none", false, false, false},
  };
  m_flow.rider = &m_rider;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Name(&m_rider.m_oMenu.m_pcTextureSet, c.face);
    Name(&m_rider.m_oMenu.m_pcNationalFlag, c.flag);
    Name(&m_bike.m_pcBrandTexture, c.brand);
    const int podiumId = Open("Menu\\podium.mwf");
    auto* podium = ViewOf<CKD_ZVPodium>(podiumId);
    ASSERT_NE(podium, nullptr);
    Step();
    ASSERT_NE(podium->Face().GetPlacedObj(), nullptr);
    // Having a picture and wishing to be visible are checked apart: an object that lacks its
    // picture must also hide itself.
    EXPECT_EQ(podium->Face().HasPicture(), c.faceShown);
    EXPECT_EQ(podium->Face().IsVisibleWish(), c.faceShown);
    EXPECT_EQ(podium->Flag().HasPicture(), c.flagShown);
    EXPECT_EQ(podium->Flag().IsVisibleWish(), c.flagShown);
    m_player->Unload(podiumId);
    Step();
    const int telemetryId = Open("Menu\\box_telemetry_data.mwf");
    auto* telemetry = ViewOf<CVOS_ZVTelemetryData>(telemetryId);
    ASSERT_NE(telemetry, nullptr);
    Step();
    ASSERT_NE(telemetry->BikeLogo().GetPlacedObj(), nullptr);
    EXPECT_EQ(telemetry->BikeLogo().HasPicture(), c.brandShown);
    EXPECT_EQ(telemetry->BikeLogo().IsVisibleWish(), c.brandShown);
    m_player->Unload(telemetryId);
    Step();
  }
}

}  // namespace
