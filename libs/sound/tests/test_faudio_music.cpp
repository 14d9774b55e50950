// The project's own music and sounds, staged by the build, played through
// the engine's audio device on FAudio. SDL's disk driver writes the mixed
// output to a scratch file, so the test hears which song plays by its pitch.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/runtime/SoundManager.h"
#include "engine/runtime/XAudioDevice.h"
#include "engine/runtime/XSoundStream.h"
#include "libs/plyxplayer/ZPlayerSndMng.h"
#include "libs/plyxplayer/ZSoundLibrary.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_JukeBox.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_SoundStream.h"
#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/CKD_StreamPlayer.h"
#include "libs/sound/CKD_ZSoundSystem.h"
#include "libs/sound/WaveRecord.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystem.h"
#include "orv/Memory.h"

namespace {

using namespace ORV;

// Plays staged music and sounds end to end and checks them by measuring the raw output file. The
// fixture stacks an engine, a device and the audio manager on SDL's disk driver and takes them
// down in reverse. A test notes the output's size, starts a sound, lets RunUntil drive frames
// until a condition holds, waits for more output and then measures the bytes after the noted size
// by pitch or peak. Frames must keep running meanwhile, since RunUntil is what advances the device
// and the manager. The menu tests also install a sound system that has to outlive the menu player
// using it.
class FAudioMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORV_TEST_BIN");
    ASSERT_NE(bin, nullptr) << "ORV_TEST_BIN is set by CTest";
    char dir[] = "/tmp/orv_sound_capture_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The path is absolute, so the capture file stays reachable after the change of working
    // directory below.
    m_capture = std::string(dir) + "/out.raw";
    m_cwd = std::filesystem::current_path();
    std::filesystem::current_path(bin);
    // SDL reads these variables when it opens its audio driver, so they must be set before the
    // device is initialised.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", m_capture.c_str(), 1);
    m_xmlMode = CKD_XmlMng::Instance().m_uMode;
    CKD_XmlMng::Instance().m_uMode = 0;  // the staged binary caches only
    RegisterSoundClasses();
    m_engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
    ASSERT_EQ(m_engine->InitFileSystem(), eEngineResult_Success);
    m_device = new CXAudioDevice();
    SAudioParams params{};
    params.speakerConfig = 1;
    ASSERT_EQ(m_device->Initialize(&params, m_engine), eAudioDeviceResult_Success);
    ASSERT_EQ(CKD_AudioManager::InitManager(m_device, true), CKD_AudioManager::kAudioOn);
  }
  // Undoes SetUp from the top down: the manager works on the device, and the device was
  // initialised with the engine. The XML mode, the driver variable and the working directory
  // belong to the whole process, so the first and last are restored and the driver becomes the
  // silent dummy for whatever runs next.
  void TearDown() override {
    CKD_AudioManager::Shutdown();
    delete m_device;
    if (m_engine) GMemDelete(gmem, m_engine);
    CKD_XmlMng::Instance().m_uMode = m_xmlMode;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::current_path(m_cwd);
    std::filesystem::remove_all(std::filesystem::path(m_capture).parent_path());
  }
  CKD_AudioManager* Manager() { return CKD_AudioManager::GetInstance(); }
  // Game frames (device, then the library) until done, within seconds.
  bool RunUntil(const std::function<bool()>& done, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto last = std::chrono::steady_clock::now();
    // The condition is tested before each frame, so one that already holds costs no frame, and one
    // that does work of its own, such as updating a sound, does it once per pass.
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now > deadline) return false;
      m_device->UpdateAudio();
      m_device->Render(nullptr);
      // The manager gets the measured milliseconds since the last pass, so its time follows the
      // wall clock whatever a frame costs.
      Manager()->Update(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count()));
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  size_t CapturedBytes() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(m_capture, ec);
    // A file that cannot be sized counts as empty, so a start offset can be taken before the
    // driver has written anything.
    return ec ? 0 : static_cast<size_t>(size);
  }
  std::vector<uint8_t> Captured(size_t from) const {
    std::ifstream in(m_capture, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // The captured output from byte `from`: float samples, two channels.
  std::vector<float> Left(size_t from) const {
    const std::vector<uint8_t> bytes = Captured(from);
    // A frame is 8 bytes, two 4-byte floats with the left one first. A partial frame at the end is
    // dropped: 20 bytes give 2 samples. The offset must lie on a frame boundary, or the floats are
    // put together from the wrong bytes.
    std::vector<float> left(bytes.size() / 8);
    for (size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], &bytes[i * 8], 4);
    return left;
  }
  // The pitch of one whole song of `seconds` in the output from `from`:
  // its zero crossings over its length, whatever the output's rate.
  double SongPitch(size_t from, double seconds) const {
    const std::vector<float> left = Left(from);
    // Finds the first and last sample above the threshold, so silence around the song adds no
    // crossings. If nothing is that loud, first stays at the size and last at 0, and the pitch is
    // 0.
    size_t first = left.size(), last = 0;
    for (size_t i = 0; i < left.size(); ++i)
      if (std::fabs(left[i]) > 1e-3f) {
        first = std::min(first, i);
        last = i;
      }
    if (first >= last) return 0.0;
    size_t crossings = 0;
    for (size_t i = first + 1; i <= last; ++i) crossings += (left[i - 1] < 0.0f) != (left[i] < 0.0f);
    // A tone crosses zero twice per cycle: 440 Hz over 2 s gives about 1760 crossings, and 1760 /
    // 2 / 2 is 440. A range holding two songs would count both against the length of one.
    return static_cast<double>(crossings) / 2.0 / seconds;
  }
  float Loudest(size_t from, size_t to) const {
    const std::vector<float> left = Left(from);
    float peak = 0.0f;
    // The window is given in bytes: 32768 bytes are 4096 frames, of which the left samples are
    // compared. Missing output reads as quiet, so callers first wait until the window is written.
    for (size_t i = 0; i < left.size() && i < (to - from) / 8; ++i) peak = std::max(peak, std::fabs(left[i]));
    return peak;
  }
  // Waits until the output holds `bytes` more than it did at `from`.
  bool WaitForOutput(size_t from, size_t bytes) {
    // Waiting through RunUntil keeps the device rendering, which is what makes the file grow.
    return RunUntil([&] { return CapturedBytes() >= from + bytes; });
  }

  std::filesystem::path m_cwd;
  // Its parent is the scratch directory that TearDown removes.
  std::string m_capture;
  uint32_t m_xmlMode = 0;
  // Allocated from gmem, so it must go back through GMemDelete, unlike the device, which comes
  // from plain new.
  CEngine* m_engine = nullptr;
  CXAudioDevice* m_device = nullptr;
};

TEST_F(FAudioMusicTest, StagedMusicAndSoundsLoadThroughTheFileSystem) {
  CKD_JukeBox* box = Manager()->GetJukeBox();
  ASSERT_EQ(box->GetPresetCount(), 4);
  const int32_t usages[] = {KD_USAGE_MENU, KD_USAGE_GAME, KD_USAGE_REPLAY, KD_USAGE_PODIUM};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(box->GetPreset(i)->m_iUsage, usages[i]);
    // A preset holds the index of its player in the jukebox, which need not equal the preset's own
    // number.
    const CKD_StreamPlayer* album = box->GetPlayer(box->GetPreset(i)->m_iAlbum);
    ASSERT_EQ(album->GetSongCount(), 2);
    for (int s = 0; s < 2; ++s) {
      EXPECT_NE(album->GetSong(s)->m_poWave, nullptr) << s;
      // A player whose bank cannot open plays the song from its file.
      GFile* file = ORV::fopen(album->GetSong(s)->m_szFile, "rb");
      EXPECT_NE(file, nullptr) << album->GetSong(s)->m_szFile;
      if (file) ORV::fclose(file);
    }
  }
  CKD_StreamPlayer* ambience = Manager()->CreateStreamPlayers("music\\AMBIENCE.alb");  // any letter case
  ASSERT_NE(ambience, nullptr);
  EXPECT_EQ(ambience->GetSongCount(), 1);
  EXPECT_NE(ambience->GetSong(0)->m_poWave, nullptr);
  CKD_SoundLib* lib = Manager()->CreateSoundLib("Sounds\\Sample.xml", true, false);
  ASSERT_NE(lib, nullptr);
  ASSERT_EQ(lib->GetTemplateCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(lib->GetSoundTemplate(i)->GetWave()->m_apWaves[0], nullptr) << i;
  EXPECT_TRUE(lib->GetTemplateByName("Beep3D")->GetWave()->m_b3D);
}

TEST_F(FAudioMusicTest, TheMenuUsagePlaysTheMenuAlbumAndASwitchChangesIt) {
  constexpr double kSongSeconds = 2.0;
  CKD_JukeBox* box = Manager()->GetJukeBox();
  ASSERT_EQ(box->GetPresetCount(), 4);
  CKD_StreamPlayer* menu = box->GetPlayer(box->GetPreset(0)->m_iAlbum);
  CKD_StreamPlayer* game = box->GetPlayer(box->GetPreset(1)->m_iAlbum);

  // Taken before the switch, so the whole song lies after this offset.
  const size_t menuStart = CapturedBytes();
  ASSERT_TRUE(box->SetUsage(KD_USAGE_MENU, -1));
  ASSERT_TRUE(RunUntil([&] { return menu->IsPlaying(); }));
  EXPECT_EQ(menu->GetCurrentSong(), 0);
  // The wait for the start has to come first: until then the player is not playing either, and
  // this wait would end at once.
  ASSERT_TRUE(RunUntil([&] { return !menu->IsPlaying(); }));
  // The end of playback may run ahead of the file, so 4096 more frames give the song's tail time
  // to be written.
  ASSERT_TRUE(WaitForOutput(CapturedBytes(), 32768));
  EXPECT_NEAR(SongPitch(menuStart, kSongSeconds), 440.0, 440.0 * 0.03);  // menu_a

  // A fresh offset past the menu song keeps its crossings out of the second measurement.
  const size_t gameStart = CapturedBytes();
  ASSERT_TRUE(box->SetUsage(KD_USAGE_GAME, -1));
  EXPECT_EQ(menu->GetState(), 0);  // stopped before the other album starts
  ASSERT_TRUE(RunUntil([&] { return game->IsPlaying(); }));
  ASSERT_TRUE(RunUntil([&] { return !game->IsPlaying(); }));
  ASSERT_TRUE(WaitForOutput(CapturedBytes(), 32768));
  EXPECT_FALSE(menu->IsPlaying());
  const double pitch = SongPitch(gameStart, kSongSeconds);
  const double expected = game->GetCurrentSong() == 0 ? 329.63 : 392.0;  // the shuffle's pick
  // The 3% bands, about 320 to 340 Hz and 380 to 404 Hz, do not overlap, so a player that reports
  // one song and sounds the other fails.
  EXPECT_NEAR(pitch, expected, expected * 0.03);
}

TEST_F(FAudioMusicTest, AThreeDimensionalSoundFadesOutAndFollowsItsCategory) {
  CKD_SoundLib* lib = Manager()->CreateSoundLib("Sounds\\Sample.xml", true, false);
  ASSERT_NE(lib, nullptr);
  CKD_SoundTemplate* beep = lib->GetTemplateByName("Beep3D");
  auto* sound = static_cast<CKD_Sound3D*>(beep->GetSoundInstance());
  ASSERT_NE(sound, nullptr);
  sound->SetPos(0.0f, 0.0f, 2.0f);
  // The owner updates its sound every frame.
  auto frames = [&](const std::function<bool()>& done) {
    return RunUntil([&] {
      // Updated ahead of the check, so the condition sees the state after this pass.
      sound->Update(16, false);
      return done();
    });
  };
  sound->Play();
  ASSERT_TRUE(frames([&] { return sound->IsPlaying(); }));
  sound->FadeTo(400, 0.0f);
  ASSERT_TRUE(frames([&] { return !sound->IsPlaying(); }));
  EXPECT_FLOAT_EQ(sound->GetGain(), 0.0f);
  EXPECT_FALSE(sound->IsStarted());

  // The fade left the gain at 0. Without this reset the sound would play unheard and the peak
  // check below would fail.
  sound->SetGain(1.0f, true);
  sound->Play();
  ASSERT_TRUE(frames([&] { return sound->IsPlaying(); }));
  CKD_Mixer* mixer = Manager()->GetMixer();
  mixer->SetCategoryEnabled(beep->GetCategory(), false);
  ASSERT_TRUE(frames([&] { return !sound->IsPlaying(); }));
  // The output goes quiet once what was mixed before has been written.
  const size_t quietFrom = CapturedBytes() + 65536;
  // The offset already lies 65536 bytes ahead, so this waits for 98304 bytes in all: 8192 frames
  // to skip, then 4096 to measure.
  ASSERT_TRUE(WaitForOutput(quietFrom, 32768));
  EXPECT_LT(Loudest(quietFrom, quietFrom + 32768), 1e-3f);
  mixer->SetCategoryEnabled(beep->GetCategory(), true);
  // No new Play call is made: a sound silenced by its category has to resume by itself once the
  // category is enabled again.
  ASSERT_TRUE(frames([&] { return sound->IsPlaying(); }));
  const size_t loudFrom = CapturedBytes() + 65536;
  ASSERT_TRUE(WaitForOutput(loudFrom, 32768));
  // The loud limit is fifty times the quiet one, so faint residue cannot pass for the sound.
  EXPECT_GT(Loudest(loudFrom, loudFrom + 32768), 0.05f);
  sound->Release();
}

// Every library the menu player asks for at start-up and for a listed
// movie exists in the staged data, with the sounds the menus name.
TEST_F(FAudioMusicTest, TheMenusFindEveryLibraryTheyAskFor) {
  CKD_ZSoundSystem system;
  SetZSoundSystem(&system);
  {
    // The scope ends the menu player while the system that supplied its libraries is still
    // installed.
    CKD_ZPlayerSndMng menu;
    ASSERT_NE(menu.LoadLibrary("Sfx\\Common.xml", 0), nullptr);
    for (const char* name : {"MenuMove", "MenuSelect", "MenuBack"})
      EXPECT_NE(menu.FindCommonTemplate(name), nullptr) << name;
    ASSERT_TRUE(menu.LoadFileList("Sfx\\List.xml"));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(menu.GetFileList().empty());
    for (const std::string& name : menu.GetFileList()) {
      // As a movie "Menu\<name>.mwf" asks for it.
      const std::string library = "Sfx\\" + name + ".rws";
      IKD_ZSoundLib* lib = menu.LoadMovieLibrary(library.c_str(), 0);
      EXPECT_NE(lib, nullptr) << library;
    }
    const int mainMenu = menu.FindLibrary("Sfx\\main_menu.rws", true);
    // Proves that the loop loaded this library, because the next line uses the result without a
    // null check.
    ASSERT_GE(mainMenu, 0);
    EXPECT_NE(menu.LoadMovieLibrary("Sfx\\main_menu.rws", 0)->FindTemplate("MenuSwap"), nullptr);
    EXPECT_EQ(menu.LoadMovieLibrary("Sfx\\not_listed.rws", 0), nullptr);
  }
  SetZSoundSystem(nullptr);
}

TEST_F(FAudioMusicTest, AMenuSoundOfTheStagedLibraryIsHeard) {
  // As at start-up: the system installed once the manager runs.
  CKD_ZSoundSystem system;
  SetZSoundSystem(&system);
  {
    CKD_ZPlayerSndMng menu;
    ASSERT_NE(menu.LoadLibrary("Sounds\\Sample.xml", 1), nullptr);
    IKD_ZSoundTemplate* click = menu.FindCommonTemplate("Click");
    ASSERT_NE(click, nullptr);
    IKD_ZSoundInstance* sound = click->GetSoundInstance();
    ASSERT_NE(sound, nullptr);
    sound->SetVolume(1.0f);
    sound->SetLooping(false);
    // The click (0.1 s) is mixed after what the output held when it started.
    const size_t from = CapturedBytes();
    sound->Play();
    // The instance has to report playing straight after Play, before any frame has run.
    EXPECT_TRUE(sound->IsPlaying());
    constexpr size_t kWindow = 262144;  // about 0.7 s of two float channels
    // Waits for the full window, not for the end of the sound, so the peak is read from output
    // that has been written.
    ASSERT_TRUE(RunUntil([&] {
      sound->Update();
      return CapturedBytes() >= from + kWindow;
    }));
    EXPECT_GT(Loudest(from, from + kWindow), 0.05f);
    ASSERT_TRUE(RunUntil([&] {
      sound->Update();
      return !sound->IsPlaying();
    }));
    sound->Release();
  }
  SetZSoundSystem(nullptr);
  // The system lives outside the scope so that it can still be asked here whether the menu player
  // gave its library back.
  EXPECT_EQ(system.GetHeldLibraryCount(), 0);
}

}  // namespace
