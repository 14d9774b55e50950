// Movie sounds over a recording sound library: voices, starts while
// seeking, missing templates, the stream head, libraries shared between
// movies, the movie library list and the busy test transitions wait on.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/MwfShapeWriter.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayerSndMng.h"
#include "libs/plyxplayer/ZSound.h"
#include "libs/plyxplayer/ZSoundLibrary.h"
#include "libs/plyxplayer/ZSoundMng.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

using namespace plyxtest;

namespace {

// Plays movie sounds into a fake sound system that makes no noise and counts what is asked of it.
// The system hands out a library, the library its one template, and the template a new instance
// per request; the library and instance calls are tallied in one shared log held by the system, so
// the system has to outlive them all. The fixture installs the fake before a movie opens and
// removes it after movie and player are gone. Tests then compare the counts with the state of the
// movie's sound manager.
struct SoundLog {
  int plays = 0, stops = 0, instances = 0, released = 0, created = 0, destroyed = 0;
};

// A voice whose playing state changes on Play and Stop alone: it does not run out with time, so a
// test that needs a finished sound has to stop it.
class FakeInstance : public IKD_ZSoundInstance {
 public:
  explicit FakeInstance(SoundLog* log) : m_log(log) { ++log->instances; }
  int Play() override {
    ++m_log->plays;
    playing = true;
    return 0;
  }
  void Stop() override {
    ++m_log->stops;
    playing = false;
  }
  // The instance deletes itself, so its holder must not touch the pointer after this call.
  void Release() override {
    ++m_log->released;
    delete this;
  }
  void SetLooping(bool) override {}
  void SetVolume(float) override {}
  bool IsPlaying() override { return playing; }
  void Update() override {}
  bool playing = false;

 private:
  SoundLog* m_log;
};

class FakeTemplate : public IKD_ZSoundTemplate {
 public:
  explicit FakeTemplate(SoundLog* log) : m_log(log) {}
  // Every request makes a new object that lives until its Release, which is why the instance count
  // equals the number of voices asked for.
  IKD_ZSoundInstance* GetSoundInstance() override { return new FakeInstance(m_log); }
  bool Is3d() const override { return false; }

 private:
  SoundLog* m_log;
};

class FakeLib : public IKD_ZSoundLib {
 public:
  FakeLib(const char* name, SoundLog* log) : m_name(name), m_template(log) {}
  const char* GetName() const override { return m_name.c_str(); }
  IKD_ZSoundTemplate* FindTemplate(const char* sound) override {
    // Just one name is known; a sound defined with another gets null and so no voices.
    return std::string(sound) == "click" ? &m_template : nullptr;
  }

 private:
  std::string m_name;
  FakeTemplate m_template;
};

class FakeSystem : public IKD_ZSoundSystem {
 public:
  IKD_ZSoundLib* CreateSoundLib(const char* name, int) override {
    // A refusal returns before the count, so created tells of libraries that really came into
    // being.
    if (refuse) return nullptr;
    ++log.created;
    return new FakeLib(name, &log);
  }
  void DestroySoundLib(IKD_ZSoundLib* library) override {
    ++log.destroyed;
    // The cast holds because CreateSoundLib makes nothing but FakeLib objects.
    delete static_cast<FakeLib*>(library);
  }
  SoundLog log;
  bool refuse = false;
};

class Sounds : public PlyxFixture {
 protected:
  void SetUp() override {
    PlyxFixture::SetUp();
    SetZSoundSystem(&m_system);
  }
  void TearDown() override {
    // Movie and player go while the fake is still installed, so whatever they release can reach
    // it.
    m_movie.reset();
    m_player.reset();
    SetZSoundSystem(nullptr);
    PlyxFixture::TearDown();
  }
  CKD_ZFlashFile& Open(const CMwfTimelineWriter& t) {
    m_bytes = CMwfWriter::Movie(SMwfHeader(), t);
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    EXPECT_TRUE(m_movie->OpenFromMemory("m.mwf", m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    return *m_movie;
  }
  FakeSystem m_system;
  ReportLog m_log;
  std::vector<uint8_t> m_bytes;
  std::unique_ptr<CKD_ZFlashFile> m_movie;
};

TEST_F(Sounds, FiveVoicesAndTheSixthStartIsDropped) {
  CMwfTimelineWriter t;
  MwfRecords::DefineSound(t, 1, "click");
  MwfRecords::DefineSound(t, 2, "nowhere");
  // One more start than there are voices: 6 starts lead to 5 plays.
  for (int i = 0; i < 6; ++i) MwfRecords::StartSound(t, 1);
  MwfRecords::StartSound(t, 2);
  // The start records stand in the first frame, so the later Frame call has a frame without starts
  // to run in.
  for (int i = 0; i < 3; ++i) t.ShowFrame();
  CKD_ZFlashFile& movie = Open(t);
  movie.Frame(0);
  EXPECT_EQ(m_system.log.instances, 5);  // the silent sound has none
  EXPECT_EQ(m_system.log.plays, 5);
  CKD_ZSoundMng* sounds = movie.GetSoundMng();
  // The list counts sounds, not voices: five playing voices of sound 1 make one entry, and silent
  // sound 2 makes the other.
  EXPECT_EQ(sounds->GetPlayingCount(), 2u);  // both sounds started, listed once each
  EXPECT_TRUE(sounds->IsBusy());

  // StopSounds silences every voice; the list is free once 0.5 s passed.
  movie.QueueAction(NewZAction(movie.GetObjectFactory(), CKD_ZAction::kStopSounds));
  movie.Frame(1.0f / 30.0f);
  EXPECT_EQ(m_system.log.stops, 5);
  EXPECT_EQ(sounds->GetPlayingCount(), 0u);
  EXPECT_FALSE(sounds->IsBusy());
}

TEST_F(Sounds, TheBusyWindowHoldsThePage) {
  CMwfTimelineWriter t;
  MwfRecords::DefineSound(t, 1, "click");
  MwfRecords::StartSound(t, 1);
  for (int i = 0; i < 40; ++i) t.ShowFrame();
  CKD_ZFlashFile& movie = Open(t);
  movie.Frame(0);
  CKD_ZSoundMng* sounds = movie.GetSoundMng();
  ASSERT_TRUE(sounds->IsBusy());
  // The voice ends by itself at once: the sound still holds for 0.5 s.
  for (CKD_ZSound* s = sounds->GetFirstSound(); s; s = s->GetNextInMovie()) s->Stop(false);
  // Puts the sound back on the list with its voices silent, so time alone can keep the manager
  // busy. After 0.1 s it still holds; after 0.1 + 0.5 = 0.6 s the half second is over.
  sounds->AddPlaying(sounds->GetFirstSound());
  sounds->Step(0.1f);
  EXPECT_TRUE(sounds->IsBusy());
  sounds->Step(0.5f);
  EXPECT_FALSE(sounds->IsBusy());
}

TEST_F(Sounds, StartsWhileSeekingAreSilent) {
  CMwfTimelineWriter t;
  MwfRecords::DefineSound(t, 1, "click");
  t.ShowFrame();
  MwfRecords::StartSound(t, 1);
  t.ShowFrame();
  t.ShowFrame();
  CKD_ZFlashFile& movie = Open(t);
  movie.Frame(0);
  // The null state stands for the movie's own timeline; a sprite's state would seek in that
  // sprite.
  movie.GetParser()->GoToFrame(3, nullptr);  // passes the start in frame 2
  EXPECT_EQ(m_system.log.plays, 0);
  // The sound was defined: its voices exist.
  EXPECT_EQ(m_system.log.instances, 5);
}

// The fifth byte is the compression. The ninth holds the samples as a signed byte, so 0xF0 is 240
// - 256 = -16, and with compression 2 a tenth holds the latency. When that one is missing nothing
// is stored: the samples stay 0 although their byte is there.
TEST_F(Sounds, StreamHeadSizes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    int16_t samples, latency;
    bool reported;
  } cases[] = {
      {"compression 2 reads the latency", {0, 1, 1, 1, 2, 1, 1, 1, 0xF0, 0x05}, -16, 5, false},
      {"other compressions stop at nine bytes", {0, 1, 0, 0, 1, 1, 1, 1, 7}, 7, 0, false},
      {"compression 2 without its tenth byte", {0, 1, 1, 1, 2, 1, 1, 1, 7}, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log serves all cases, so an earlier report must not count for the next one.
    m_log.Clear();
    CMwfTimelineWriter t;
    t.Raw(kTagSoundStreamHead2, c.body);
    t.ShowFrame();
    CKD_ZFlashFile& movie = Open(t);
    movie.Frame(0);
    EXPECT_EQ(movie.GetSoundMng()->GetStreamSamples(), c.samples);
    EXPECT_EQ(movie.GetSoundMng()->GetLatencySeek(), c.latency);
    EXPECT_EQ(m_log.Contains("too short"), c.reported);
  }
}

TEST_F(Sounds, MovieLibrariesAreSharedAndListed) {
  CKD_ZPlayerSndMng player;
  {
    CKD_ZSoundMng a(nullptr, &player), b(nullptr, &player);
    a.LoadLibrary("Sfx\\menu.rws", 0);
    b.LoadLibrary("Sfx\\menu.rws", 0);
    EXPECT_EQ(m_system.log.created, 1);
    const int slot = player.FindLibrary("Sfx\\menu.rws", true);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(player.GetCount(slot, true), 2);
    // Drops the count from 2 to 1, so the library stays for b.
    a.UnloadAll();
    EXPECT_EQ(m_system.log.destroyed, 0);
  }
  // Leaving the block destroys b, which held the last use; a has nothing left to give back, so the
  // library goes exactly once.
  EXPECT_EQ(m_system.log.destroyed, 1);

  // A list entry is the bare file name: folder, slash direction and letter case do not matter, but
  // an extension that merely begins with .rws does not pass.
  struct Case {
    const char* path;
    bool listed;
  } cases[] = {{"Sfx\\Intro.rws", true}, {"Sfx/intro.RWS", true}, {"Sfx\\Intro.rwsx", false}, {"Sfx\\Outro.rws", false}};
  EXPECT_TRUE(player.IsInFileList("Sfx\\anything.rws"));  // an empty list lets everything in
  player.SetFileList({"intro"});
  for (const Case& c : cases) EXPECT_EQ(player.IsInFileList(c.path), c.listed) << c.path;
  // The fake would create this library, so the null comes from the list.
  EXPECT_EQ(player.LoadMovieLibrary("Sfx\\Outro.rws", 0), nullptr);

  m_system.refuse = true;
  EXPECT_EQ(player.LoadLibrary("Sfx\\Common.xml", 0), nullptr);
  EXPECT_TRUE(m_log.Contains("Unable to create the new lib"));
  // A failed creation leaves no slot behind that a later search could find.
  EXPECT_EQ(player.FindLibrary("Sfx\\Common.xml", false), -1);
}

}  // namespace
