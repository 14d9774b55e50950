// The track map: its ".map" file (full, keys missing, values empty, a
// short transform, none at all), the window turned with the bike's heading,
// the rider dots inside the window, and on the recording device the map
// and the throttle bar drawn from their double buffers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/render/TextureArchive.h"
#include "gamelib/hud/gadgets/CKD_ZOGOAccelBrakeBar.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTrackMap.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/tests/HudTestSupport.h"
#include "libs/plyxplayer/ZGfxLibMng.h"
#include "libs/plyxplayer/ZGfxLibWriter.h"
#include "libs/plyxplayer/ZMesh.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/TypeRegistry.h"

namespace {

using hudtest::HudFixture;

class TrackMaps : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    ORV::RegisterCoreArchiveTypes();
    ORV::RegisterTextureArchiveTypes();
    m_mode = CKD_AbsXmlMng::Instance().m_uMode;
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    char dir[] = "/tmp/hud_map_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    std::filesystem::create_directories("Data/Maps");
    std::filesystem::create_directory("GfxPak");
    std::string error;
    ASSERT_TRUE(CKD_ZGfxLibWriter::Write("GfxPak", "testmap",
                                         {SKD_ZGfxPicture::Solid("testmap", 16, 16, 0xFF204060u),
                                          SKD_ZGfxPicture::Solid("MapDot", 4, 4, 0xFFFFFFFFu)},
                                         32, device_, &error))
        << error;
    ASSERT_TRUE(CKD_ZGfxLibWriter::AddToList("GfxPak/Common.xml", "testmap", "", &error)) << error;
  }
  void TearDown() override {
    m_player.reset();
    m_map.reset();
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_dir);
    CKD_AbsXmlMng::Instance().m_uMode = m_mode;
    HudFixture::TearDown();
  }
  void WriteMap(const char* text) { std::ofstream("Data/Maps/testmap.map") << text; }
  // The map over the player's bike (rider 0), bound to the movie.
  void Open(const char* mapName = "testmap") {
    m_map.reset(new CKD_ZOGOTrackMap(mapName));
    m_map->SetVehicle(&race.vehicles[0], nullptr);
    Add(m_map.get());
    Add(&m_bar);
    m_bar.SetVehicle(&race.vehicles[0], nullptr);
    m_player.reset(new CKD_ZPlayer(nullptr));
    m_player->GetGfxLibMng()->SetRenderDevice(device_);
    ASSERT_TRUE(m_player->GetGfxLibMng()->LoadFileList("GfxPak\\Common.xml"));
    m_id = m_player->Load(HUD_FIXTURE_DIR "hud.mwf", 0, &hudtest::MakeHudView, 0, 0);
    ASSERT_NE(0, m_id);
    Frame();
    Frame();
    ASSERT_NE(nullptr, m_map->GetPlacedObj());
  }
  SKD_ZOGOTrackMapData& Drawn() { return m_map->Buffers().GetReadBuffer(); }
  size_t Draws(const char* prefix = "DrawPrimitiveUP(") { return rec_->CallsStartingWith(prefix).size(); }

  uint32_t m_mode = 0;
  std::string m_dir;
  std::filesystem::path m_previous;
  std::unique_ptr<CKD_ZOGOTrackMap> m_map;
  CKD_ZOGOAccelBrakeBar m_bar;
};

TEST_F(TrackMaps, TheMapFileGivesItsValuesOrTheDefaults) {
  const char* full =
      "[TrackMap]\nTrackBestFit = true\nTrackWidth = 12.5\nRotationDeg = 90\nTextureSize = 512 256\n"
      "Transform = 2 0 0 0  0 1 0 0  0 0 2 0  10 0 20 1\n";
  const struct {
    const char* text;
    bool bestFit;
    float width;
    int sizeX;
    float m00, m30;  // two entries of the transform
  } cases[] = {
      {full, true, 12.5f, 512, 2.0f, 10.0f},
      {"[TrackMap]\nTrackWidth = 3\n", false, 3.0f, 256, 1.0f, 0.0f},                     // keys missing
      {"[TrackMap]\nTrackBestFit =\nTrackWidth =\nTransform =\n", false, 0.0f, 256, 1.0f, 0.0f},  // empty
      {"[TrackMap]\nTransform = 2 0 0 0 0 1 0 0\n", false, 0.0f, 256, 1.0f, 0.0f},          // half a matrix
      {"[Other]\nTransform = 2 0 0 0 0 1 0 0 0 0 2 0 10 0 20 1\n", false, 0.0f, 256, 1.0f, 0.0f},
      {"", false, 0.0f, 256, 1.0f, 0.0f},
      {"\xff\xfe[TrackMap\nTransform = nan nan\n", false, 0.0f, 256, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SKD_ZOGOTrackMapRecord r;
    r.LoadFromMemory(c.text, std::strlen(c.text));
    EXPECT_EQ(c.bestFit, r.bestFit) << c.text;
    EXPECT_FLOAT_EQ(c.width, r.trackWidth) << c.text;
    EXPECT_EQ(c.sizeX, r.textureSize[0]) << c.text;
    EXPECT_FLOAT_EQ(c.m00, r.transform.m[0][0]) << c.text;
    EXPECT_FLOAT_EQ(c.m30, r.transform.m[3][0]) << c.text;
  }
  // From the disk by the map's name; a track without a file keeps the
  // identity, and a transform flattening the world x axis keeps scale 1.
  WriteMap(full);
  CKD_ZOGOTrackMap fromDisk("testmap");
  EXPECT_FLOAT_EQ(2.0f, fromDisk.GetRecord().transform.m[0][0]);
  EXPECT_FLOAT_EQ(0.5f, fromDisk.GetHeadingScale());
  CKD_ZOGOTrackMap none("no_such_track");
  EXPECT_FLOAT_EQ(1.0f, none.GetRecord().transform.m[0][0]);
  EXPECT_FLOAT_EQ(1.0f, none.GetHeadingScale());
  WriteMap("[TrackMap]\nTransform = 0 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n");
  CKD_ZOGOTrackMap flat("testmap");
  EXPECT_FLOAT_EQ(1.0f, flat.GetHeadingScale());
}

TEST_F(TrackMaps, TheWindowTurnsWithTheHeadingAndKeepsItAfterACrash) {
  Open();
  SKD_HudVehicleState& me = race.vehicles[0].state;
  const struct {
    float vx, vz;
    float cos, sin;
  } cases[] = {
      {0, -5, 1, 0},   // along the map's negative y: unturned
      {0, 5, -1, 0},   // along its positive y: half a turn
      {3, 0, 0, 1},
      {-3, 0, 0, -1},
  };
  for (const auto& c : cases) {
    me.velocity = ORV::GVector3(c.vx, 0, c.vz);
    Frame();
    EXPECT_NEAR(c.cos, m_map->GetCos(), 1e-5f) << c.vx << "," << c.vz;
    EXPECT_NEAR(c.sin, m_map->GetSin(), 1e-5f) << c.vx << "," << c.vz;
  }
  // Unturned, the window's texture rectangle is the window around the
  // bike's map position, in 255ths.
  me.velocity = ORV::GVector3(0, 0, -5);
  me.position = ORV::GVector3(127.5f, 0, 127.5f);
  Frame();
  Frame();
  const SKD_ZOGOTrackMapData& d = Drawn();
  EXPECT_NEAR(0.5f - 100.0f / 255.0f, d.ringUv[0].x, 1e-5f);
  EXPECT_NEAR(0.5f - 80.0f / 255.0f, d.ringUv[0].y, 1e-5f);
  EXPECT_NEAR(0.5f - 80.0f / 255.0f, d.ringUv[1].x, 1e-5f);  // the inner corner: 20 in
  // Down on the ground (0xA00 under 0xE00), and standing still, the map
  // stays turned as it was.
  me.stateBits = 0xA00 | 0x1000;
  me.velocity = ORV::GVector3(3, 0, 0);
  Frame();
  EXPECT_NEAR(1.0f, m_map->GetCos(), 1e-5f);
  me.stateBits = 0;
  me.velocity = ORV::GVector3(0, 0, 0);
  Frame();
  EXPECT_NEAR(1.0f, m_map->GetCos(), 1e-5f);
}

TEST_F(TrackMaps, RidersInsideTheWindowGetDotsEdgeIncluded) {
  race.SetRiders(8);
  Open();
  SKD_HudVehicleState& me = race.vehicles[0].state;
  me.velocity = ORV::GVector3(0, 0, -5);
  const struct {
    float x, z;
    uint32_t flags;
    int32_t linked;
    bool visible;
  } riders[] = {
      {10, 20, 0, 1, true},
      {100, 0, 0, 1, true},      // on the right edge (half of 200)
      {0, -80, 0, 1, true},      // on the top edge (half of 160)
      {100.5f, 0, 0, 1, false},  // just outside
      {5, 5, 0x40, 1, false},    // off the map
      {5, 5, 0x8, 0, false},     // unlinked
      {5, 5, 0x8, 1, true},
  };
  for (int i = 0; i < 7; ++i) {
    SKD_HudVehicleState& s = race.vehicles[i + 1].state;
    s.position = ORV::GVector3(riders[i].x, 0, riders[i].z);
    s.physicsFlags = riders[i].flags;
    s.linkedValue = riders[i].linked;
  }
  Frame();
  Frame();
  const SKD_ZOGOTrackMapData& d = Drawn();
  EXPECT_FALSE(d.riderVisible[0]);  // the player is the centre dot
  for (int i = 0; i < 7; ++i) EXPECT_EQ(riders[i].visible, d.riderVisible[i + 1] != 0) << i;
  for (int i = 8; i < SKD_ZOGOTrackMapData::kRiderSlots; ++i) EXPECT_FALSE(d.riderVisible[i]);
  // The first rider's dot: 16 x 16 around the window centre moved by him.
  const float cx = 100.0f + 10.0f, cy = 80.0f + 20.0f;
  EXPECT_FLOAT_EQ(cx - 8.0f, d.riderDots[1][0].x);
  EXPECT_FLOAT_EQ(cy - 8.0f, d.riderDots[1][0].y);
  EXPECT_FLOAT_EQ(cx + 8.0f, d.riderDots[1][3].x);
  EXPECT_FLOAT_EQ(100.0f + 8.0f, d.playerDot[3].x);
  EXPECT_EQ(CKD_ZOGOTrackMap::kPlayerDotColour, d.playerDotColours[0]);
}

TEST_F(TrackMaps, TheRenderSideDrawsTheMapAndTheCutBarFromTheirBuffers) {
  race.SetRiders(3);
  Open();
  race.vehicles[0].state.velocity = ORV::GVector3(0, 0, -5);
  race.vehicles[0].state.gear = 3;
  race.vehicles[0].state.throttle = 0.5f;
  race.vehicles[1].state.position = ORV::GVector3(10, 0, 10);
  race.vehicles[2].state.position = ORV::GVector3(500, 0, 0);  // outside
  Frame();
  Frame();
  Render();
  // The window ring (a strip of 8 triangles), then 2-triangle strips: the
  // inner quad, one visible rider and the player.
  EXPECT_EQ(1u, Draws("DrawPrimitiveUP(5,8,"));
  // Drawn with the map's picture: the texture bound last before the ring.
  const std::vector<std::string>& calls = rec_->Calls();
  std::string texture;
  for (const std::string& c : calls) {
    if (c.rfind("SetTexture(0,", 0) == 0) texture = c;
    if (c.rfind("DrawPrimitiveUP(5,8,", 0) == 0) break;
  }
  EXPECT_FALSE(texture.empty());
  EXPECT_NE("SetTexture(0,null)", texture);
  // Clipped to the window's box (200 x 160 at 1000, 40 of the 1280 x 720
  // menu screen on the 64 x 48 target), and the caller's scissor is back.
  const std::vector<std::string> scissors = rec_->CallsStartingWith("SetScissorRect(");
  const auto own = std::find(scissors.begin(), scissors.end(), "SetScissorRect(50,2,60,12)");
  ASSERT_NE(scissors.end(), own);
  ASSERT_NE(scissors.begin(), own);
  ASSERT_NE(scissors.end(), own + 1);
  EXPECT_EQ(*(own - 1), *(own + 1));
  const size_t withOne = Draws("DrawPrimitiveUP(5,2,");
  race.vehicles[2].state.position = ORV::GVector3(-10, 0, 10);
  Frame();
  Frame();
  Render();
  EXPECT_EQ(withOne + 1, Draws("DrawPrimitiveUP(5,2,"));
  EXPECT_EQ(255, m_map->GetDrawInterface() ? static_cast<CKD_ZOGOTrackMap::CKD_ZOGO_TrackMapDraw*>(
                                                 m_map->GetDrawInterface())->GetAlpha()
                                           : -1);
  // The throttle bar draws its cut copy: half of its 100-unit height.
  const SKD_ZMesh* bar = m_bar.Throttle().GetDrawnShape();
  ASSERT_NE(nullptr, bar);
  float top = bar->positions[0].y, bottom = top;
  for (uint32_t i = 1; i < bar->vertexCount; ++i) {
    top = std::min(top, bar->positions[i].y);
    bottom = std::max(bottom, bar->positions[i].y);
  }
  EXPECT_FLOAT_EQ(50.0f, bottom - top);
  // "HudAlpha" scales the map; a frame without new data leaves the render
  // side on the last copy.
  const struct {
    int32_t percent;
    int alpha;
  } alphas[] = {{50, 127}, {0, 0}, {-5, 0}, {100, 255}, {250, 255}};
  auto* draw = static_cast<CKD_ZOGOTrackMap::CKD_ZOGO_TrackMapDraw*>(m_map->GetDrawInterface());
  for (const auto& a : alphas) {
    m_options->m_oVideo.HudAlpha = a.percent;
    OptionsChanged();
    EXPECT_EQ(a.alpha, draw->GetAlpha()) << a.percent;
  }
  // The "TrackMap" switch hides the map and its radar.
  m_options->m_oVideo.m_abSwitches[kHudTrackMap] = false;
  OptionsChanged();
  EXPECT_FALSE(m_map->IsActiveWish());
  EXPECT_FALSE(m_map->Radar().IsActiveWish());
}

}  // namespace
