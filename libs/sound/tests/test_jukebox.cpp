// The jukebox file and the switch between usages on the fake device.
#include <gtest/gtest.h>

#include <set>

#include "SoundFixture.h"
#include "libs/sound/CKD_JukeBox.h"
#include "libs/sound/CKD_SoundStream.h"
#include "libs/sound/CKD_StreamPlayer.h"
#include "libs/sound/IKD_SoundFileServices.h"
#include "libs/sound/SoundDataWriter.h"

namespace soundtest {
namespace {

// Checks how the jukebox loads presets and switches music between usages, on a fake device. The
// fixture writes three albums of four songs, and the fake file services record what is preloaded
// instead of reading it. A test writes a preset file, loads it into a box, calls SetUsage and runs
// a frame of the manager before it asks which song plays. Presets refer to players by index, and
// the players belong to the manager, so a box made inside a test still works on the fixture's
// shared manager.
class FakeRamDrive : public IKD_SoundFileServices {
 public:
  // Reports success without touching the file. The list keeps one entry per call, so a repeated
  // preload shows there even though the set would hide it.
  bool PreloadFile(const char* path, int kind) override {
    kinds.push_back(kind);
    held.insert(path);
    return true;
  }
  bool HoldsFile(const char* path) override { return held.count(path) != 0; }
  std::set<std::string> held;
  std::vector<int> kinds;
};

// Runs on the base fixture's scratch folder and fake world, which is why the base SetUp comes
// first. The songs are names entered in the fake world's file set; the albums and the jukebox file
// are saved as text.
class JukeBoxTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    CKD_AudioManager::SetFileServices(&m_ram);
    for (const char* album : {"Menu", "Game", "Other"}) {
      std::vector<SoundLib::AlbumEntry> songs;
      // Songs are numbered from 0, as in Menu0.ogg to Menu3.ogg, so the last valid preferred song
      // is 3.
      for (int i = 0; i < 4; ++i) {
        const std::string file = std::string(album) + std::to_string(i) + ".ogg";
        songs.push_back({album, "", file, ""});
        World().files.insert(Path("Music/" + file));
      }
      Save(std::string("Music/") + album + ".alb", SoundLib::WriteAlbumText(1.0f, songs));
    }
  }
  std::string Album(const char* name) const { return Path(std::string("Music/") + name + ".alb"); }
  bool Load(const std::vector<SoundLib::JukeBoxEntry>& presets) {
    return m_box.Load(Save("Music/JukeBox.xml", SoundLib::WriteJukeBoxXml(presets)).c_str(), true);
  }
  // The song the preset's album plays now, -1 for none.
  int Playing(int preset) const {
    // Goes through the preset's album index, so the argument is a preset number and not a player
    // number.
    const CKD_StreamPlayer* p = m_box.GetPlayer(m_box.GetPreset(preset)->m_iAlbum);
    return p->IsPlaying() ? p->GetCurrentSong() : -1;
  }
  void Frame() { Manager()->Update(16); }

  FakeRamDrive m_ram;
  CKD_JukeBox m_box;
};

TEST_F(JukeBoxTest, UsagesSwitchTheirAlbums) {
  // The fields are album, usage, gain, play style, preload and category.
  ASSERT_TRUE(Load({{Album("Menu"), "Menu", 0.8f, 2, false, 0},
                    {Album("Other"), "Menu", 1.0f, 2, false, 0},
                    {Album("Game"), "Game", 1.0f, 0, false, 2}}));
  ASSERT_EQ(m_box.GetPresetCount(), 3);
  EXPECT_FLOAT_EQ(m_box.GetPreset(0)->m_fGain, 0.8f);
  EXPECT_EQ(m_box.GetPreset(2)->m_iCategory, 2);

  EXPECT_TRUE(m_box.SetUsage(KD_USAGE_MENU, -1));
  Frame();
  EXPECT_EQ(Playing(0), 0);
  EXPECT_EQ(Playing(1), -1);  // only the first preset of a usage
  // Asking for the usage that is already current is no switch and answers false.
  EXPECT_FALSE(m_box.SetUsage(KD_USAGE_MENU, -1));

  EXPECT_TRUE(m_box.SetUsage(KD_USAGE_GAME, -1));
  EXPECT_EQ(Playing(0), -1);  // stopped before the new music starts
  Frame();
  EXPECT_EQ(Playing(2), 0);
  EXPECT_EQ(m_box.GetPlayer(m_box.GetPreset(2)->m_iAlbum)->GetStream()->GetCategory(), 2);

  EXPECT_FALSE(m_box.SetUsage(KD_USAGE_PODIUM, -1));  // no preset for it
  // Usage -1 stands for no music: the call counts as a switch, and no album plays afterwards.
  EXPECT_TRUE(m_box.SetUsage(-1, -1));
  Frame();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Playing(i), -1) << i;
}

TEST_F(JukeBoxTest, APreferredSongStartsForTheOrderedStyles) {
  for (int style : {0, 2, 4, 5}) {
    SCOPED_TRACE(style);
    CKD_JukeBox box;
    ASSERT_TRUE(box.Load(Save("Music/One.xml", SoundLib::WriteJukeBoxXml({{Album("Menu"), "Menu", 1.0f, style, false, 0}}))
                             .c_str(),
                         true));
    EXPECT_TRUE(box.SetUsage(KD_USAGE_MENU, 3));
    Frame();
    const CKD_StreamPlayer* p = box.GetPlayer(box.GetPreset(0)->m_iAlbum);
    EXPECT_TRUE(p->IsPlaying());
    // Song 3 is not where an album starts unasked, which is song 0 for style 2 above, so this
    // proves that the preference was used.
    EXPECT_EQ(p->GetCurrentSong(), 3);
    // The manager owns the player, so the album is stopped before this pass's box goes away.
    box.StopAll();
  }
}

TEST_F(JukeBoxTest, APreloadPresetPlaysOnlyWhatTheRamDriveHolds) {
  ASSERT_TRUE(Load({{Album("Menu"), "Menu", 1.0f, 0, true, 0}, {Album("Game"), "Game", 1.0f, 0, true, 0}}));
  // The switch itself succeeds, but the fake drive holds no file yet, so no song may start.
  EXPECT_TRUE(m_box.SetUsage(KD_USAGE_MENU, 2));
  Frame();
  EXPECT_EQ(Playing(0), -1);

  m_box.PreloadUsage(KD_USAGE_GAME);
  // A single entry shows that one song was preloaded, not all four of the album.
  EXPECT_EQ(m_ram.kinds, std::vector<int>{CKD_JukeBox::kPreloadKind});
  EXPECT_TRUE(m_box.GetPreset(1)->m_bPreloaded);
  // Preloading replaces the preset's style 0 with 6, and the song chosen now is the one the later
  // switch must play.
  EXPECT_EQ(m_box.GetPreset(1)->m_iPlayStyle, 6);
  const int picked = m_box.GetPlayer(m_box.GetPreset(1)->m_iAlbum)->GetCurrentSong();
  m_box.PreloadUsage(KD_USAGE_GAME);  // once only
  EXPECT_EQ(m_ram.kinds.size(), 1u);
  EXPECT_TRUE(m_box.SetUsage(KD_USAGE_GAME, 1));  // the preferred song is ignored
  Frame();
  EXPECT_EQ(Playing(1), picked);
}

TEST_F(JukeBoxTest, MalformedPresetsAreRefused) {
  std::vector<SoundLib::JukeBoxEntry> eleven;
  // Ten Menu presets fill the table, and the eleventh is the only Game one, so a Game usage that
  // can be set would reveal an overflow.
  for (int i = 0; i < 11; ++i) eleven.push_back({Album("Menu"), i == 10 ? "Game" : "Menu", 1.0f, 2, false, 0});
  ASSERT_TRUE(Load(eleven));
  EXPECT_EQ(m_box.GetPresetCount(), CKD_JukeBox::kMaxPresets);
  EXPECT_FALSE(m_box.SetUsage(KD_USAGE_GAME, -1));  // the 11th did not overwrite the 10th
  EXPECT_EQ(m_box.GetPreset(9)->m_iUsage, KD_USAGE_MENU);

  CKD_AudioManager::Shutdown();
  CKD_AudioManager::InitManager(&m_audio->device, false);
  CKD_JukeBox box;
  const std::string path = Save("Music/Bad.xml",
                                "<JukeBox><Preset><szAlbumName>" + Album("Menu") +
                                    "</szAlbumName><Usage>Menu</Usage><fGain></fGain><iPlayStyle>5</iPlayStyle>"
                                    "<bPreload>perhaps</bPreload></Preset>"
                                    "<Preset><Usage>Game</Usage><fGain>0.1</fGain></Preset>"
                                    "<Stray/><Preset/>"
                                    "<Preset><szAlbumName>" + Album("Game") +
                                    "</szAlbumName><Usage>Nowhere</Usage><fGain>-1</fGain></Preset></JukeBox>");
  ASSERT_TRUE(box.Load(path.c_str(), true));
  // The file has four Preset elements, but two of them name no album and are dropped, as is the
  // stray element.
  ASSERT_EQ(box.GetPresetCount(), 2);
  EXPECT_EQ(box.GetPreset(0)->m_iUsage, KD_USAGE_MENU);
  EXPECT_FLOAT_EQ(box.GetPreset(0)->m_fGain, 1.0f);  // empty text keeps the value
  EXPECT_EQ(box.GetPreset(0)->m_iPlayStyle, 5);
  // Text that is no boolean leaves preloading off.
  EXPECT_FALSE(box.GetPreset(0)->m_bPreload);
  // An unknown usage name does not drop the preset; it stays in the table with usage -1.
  EXPECT_EQ(box.GetPreset(1)->m_iUsage, -1);

  CKD_JukeBox none;
  // A missing file fails the load and leaves a box without presets, which then refuses the switch.
  EXPECT_FALSE(none.Load(Path("Music/None.xml").c_str(), true));
  EXPECT_FALSE(none.SetUsage(KD_USAGE_MENU, -1));
}

TEST_F(JukeBoxTest, WithoutPlaybackControlTheMusicStopsAndTheSwitchIsRetried) {
  ASSERT_TRUE(Load({{Album("Menu"), "Menu", 1.0f, 2, false, 0}}));
  EXPECT_TRUE(m_box.SetUsage(KD_USAGE_MENU, -1));
  Frame();
  m_audio->device.control = false;
  // Although Menu is already current, this call still stops the music when the device gives no
  // control.
  EXPECT_FALSE(m_box.SetUsage(KD_USAGE_MENU, -1));
  EXPECT_EQ(Playing(0), -1);
  m_audio->device.control = true;
  // The same usage is accepted here, unlike a plain repeat, because the failed attempt did not
  // leave it current.
  EXPECT_TRUE(m_box.SetUsage(KD_USAGE_MENU, -1));
  Frame();
  EXPECT_EQ(Playing(0), 0);
}

TEST_F(JukeBoxTest, StopAllEndsAFadingAlbumAtOnce) {
  ASSERT_TRUE(Load({{Album("Menu"), "Menu", 1.0f, 2, false, 0}}));
  EXPECT_TRUE(m_box.SetUsage(KD_USAGE_MENU, -1));
  Frame();
  CKD_StreamPlayer* p = m_box.GetPlayer(0);
  p->SetfadeTime(3000);
  p->SetFading(true);
  // No frame runs between the start of the fade and the checks, so StopAll itself has to end both
  // the playback and the 3000 fade.
  m_box.StopAll();
  EXPECT_EQ(p->GetState(), 0);
  EXPECT_FALSE(p->IsFading());
}

TEST_F(JukeBoxTest, TwoSwitchesInOneFrameLeaveOnlyTheSecondAlbum) {
  ASSERT_TRUE(Load({{Album("Menu"), "Menu", 1.0f, 2, false, 0}, {Album("Game"), "Game", 1.0f, 2, false, 0}}));
  EXPECT_TRUE(m_box.SetUsage(KD_USAGE_MENU, -1));
  // With no frame in between, the first album's pending start has to be cancelled, or both albums
  // would play after the next frame.
  EXPECT_TRUE(m_box.SetUsage(KD_USAGE_GAME, -1));
  Frame();
  EXPECT_EQ(Playing(0), -1);
  EXPECT_EQ(Playing(1), 0);
}

}  // namespace
}  // namespace soundtest
