// Album files and the album player on the fake device: loading, play
// styles, the idle advance, loops, alternates and the gain fade.
#include <gtest/gtest.h>

#include <set>

#include "SoundFixture.h"
#include "libs/sound/CKD_SoundStream.h"
#include "libs/sound/CKD_StreamPlayer.h"
#include "libs/sound/SoundDataWriter.h"

namespace soundtest {
namespace {

// Drives an album player with made-up time and reads the result from the newest stream voice.
// MakeAlbum writes the album and declares its songs' files, and ThreeSongs opens a player on it.
// Play and Stop queue requests, so an Update has to follow before the voice shows their effect.
// Songs do not end by themselves on the fake device: a test sets the voice's status and lets
// updates pass until the player reacts.
class AlbumPlayerTest : public SoundFixture {
 protected:
  // Every call writes the same album path, replacing the previous text. Files are declared by
  // their full path in the album's folder, since the player resolves a song's name against that
  // folder.
  std::string MakeAlbum(const std::vector<SoundLib::AlbumEntry>& songs, bool bank = false, float gain = 1.0f) {
    const std::string path = Save("Music/Album.alb", SoundLib::WriteAlbumText(gain, songs));
    for (const auto& s : songs) {
      World().files.insert(Path("Music/" + s.file));
      // The bank belongs to the album's stem, and its waves carry the song files' stems: "One.ogg"
      // is the wave "one".
      if (bank) World().banks[LowerStem(path)].push_back(LowerStem(s.file));
    }
    return path;
  }
  CKD_StreamPlayer* ThreeSongs() {
    CKD_StreamPlayer* p = Manager()->CreateStreamPlayers(
        MakeAlbum({{"One", "", "one.ogg", ""}, {"Two", "", "two.ogg", ""}, {"Three", "", "three.ogg", ""}}).c_str());
    EXPECT_EQ(p->GetSongCount(), 3);
    return p;
  }
  // Takes the newest living stream voice, so a test that opens several players destroys each one
  // before it looks at the next.
  std::shared_ptr<VoiceState> StreamVoice() {
    auto alive = World().Alive(ORV::CXSoundStream::kClassId);
    return alive.empty() ? nullptr : alive.back();
  }
  // The song that plays now (by its file), or -1.
  int PlayingSong(CKD_StreamPlayer* p) {
    auto v = StreamVoice();
    if (!v || v->status != ORV::eSoundStatus_Playing) return -1;
    for (int i = 0; i < p->GetSongCount(); ++i)
      if (v->file == p->GetSong(i)->m_szFile) return i;
    // Something plays that matches no song's file. It differs from -1, so a failed comparison
    // tells a wrong file from silence.
    return -2;
  }
  // Ends the song that plays and runs 5 s of updates.
  void EndSong(CKD_StreamPlayer* p) {
    // Five of the one-second updates fill the wait of 5000 ms before the next song; the sixth lets
    // the queued start take effect.
    if (auto v = StreamVoice()) v->status = ORV::eSoundStatus_Stopped;
    for (int i = 0; i < 6; ++i) {
      p->Update(1000);
    }
  }
  // Collects the songs in playing order and stops at the first negative entry, so the result can
  // be shorter than asked. The last song is ended too: after a full sequence, StreamVoice() shows
  // whatever followed it.
  std::vector<int> Sequence(CKD_StreamPlayer* p, int style, int start, int songs) {
    p->SetPlayStyle(style);
    p->Play(start, -1, -1);
    p->Update(16);
    std::vector<int> seq;
    for (int i = 0; i < songs; ++i) {
      seq.push_back(PlayingSong(p));
      if (seq.back() < 0) break;
      EndSong(p);
    }
    return seq;
  }
};

// Song numbers are slots in the album, and a final -1 means that the music must have stopped by
// itself. For style 0 from song 1 the order wraps: 1, 2, 0, then silence.
TEST_F(AlbumPlayerTest, OrderedPlayStylesFollowTheirSequence) {
  struct Case {
    int style, start;
    std::vector<int> expected;
    bool loops;
  } cases[] = {
      {0, 0, {0, 1, 2, -1}, false},  // album once
      {0, 1, {1, 2, 0, -1}, false},
      {2, 1, {1, 2, 0, 1, 2}, false},  // endlessly
      {4, 2, {2, 2, 2}, true},         // repeat one song
      {5, 1, {1, -1}, false},          // one song once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style);
    CKD_StreamPlayer* p = ThreeSongs();
    EXPECT_EQ(Sequence(p, c.style, c.start, static_cast<int>(c.expected.size())), c.expected);
    if (c.expected.back() >= 0) {
      EXPECT_EQ(StreamVoice()->loop, c.loops);
    }
    // Once the music has run out no song may keep its played mark.
    if (c.expected.back() < 0) {
      for (int i = 0; i < 3; ++i) EXPECT_FALSE(p->GetSong(i)->m_bPlayed) << i;
    }
    Manager()->DestroyStreamPlayer(p);
  }
}

TEST_F(AlbumPlayerTest, RandomPlayStyles) {
  CKD_StreamPlayer* p = ThreeSongs();
  // Shuffle: every song once before any repeats, round after round.
  const std::vector<int> seq = Sequence(p, 3, 0, 9);
  // Sequence may return early, and the iterators below would then run past the end.
  ASSERT_EQ(seq.size(), 9u);
  for (int round = 0; round < 3; ++round) {
    // A set drops the order, so each group of three passes as long as it has no repeat. The same
    // song may close one round and open the next.
    const std::set<int> songs(seq.begin() + round * 3, seq.begin() + round * 3 + 3);
    EXPECT_EQ(songs, (std::set<int>{0, 1, 2})) << round;
  }
  Manager()->DestroyStreamPlayer(p);

  p = ThreeSongs();
  // The choice is random, so the test can ask no more than that some song plays once and silence
  // follows.
  const std::vector<int> once = Sequence(p, 1, 0, 2);
  ASSERT_EQ(once.size(), 2u);
  EXPECT_GE(once[0], 0);
  EXPECT_EQ(once[1], -1);
  Manager()->DestroyStreamPlayer(p);

  p = ThreeSongs();
  // Here the random choice is made once: whichever song comes first must be the one that returns.
  const std::vector<int> repeated = Sequence(p, 6, 0, 3);
  ASSERT_EQ(repeated.size(), 3u);
  EXPECT_GE(repeated[0], 0);
  EXPECT_EQ(repeated[1], repeated[0]);
  EXPECT_EQ(repeated[2], repeated[0]);
  EXPECT_TRUE(StreamVoice()->loop);
}

TEST_F(AlbumPlayerTest, TheNextSongStartsAfterFiveSecondsWithoutMusic) {
  CKD_StreamPlayer* p = ThreeSongs();
  p->SetPlayStyle(2);
  p->Play(0, -1, -1);
  p->Update(16);
  ASSERT_EQ(PlayingSong(p), 0);
  StreamVoice()->status = ORV::eSoundStatus_None;  // finished
  // 49 updates of 100 ms give 4900 ms and the next one 4999, still silent. The last millisecond
  // completes the 5000, and the 16 ms update after it carries out the queued start.
  for (int ms = 0; ms < 4900; ms += 100) p->Update(100);
  p->Update(99);
  EXPECT_EQ(PlayingSong(p), -1);
  p->Update(1);
  p->Update(16);
  EXPECT_EQ(PlayingSong(p), 1);
}

// The two decimals are seconds, not a fraction: 3.25 is 3 * 60 + 25 = 205. The value 2.05 has no
// exact float and lies slightly below, so cutting off its decimals would give 124 instead of 125.
TEST_F(AlbumPlayerTest, LengthsAreMinutesDotSeconds) {
  const struct {
    float written, seconds;
  } cases[] = {{0.45f, 45}, {3.25f, 205}, {1.0f, 60}, {0.0f, 0}, {2.05f, 125}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(CKD_StreamPlayer::LengthFromMinutesSeconds(c.written), c.seconds) << c.written;
}

// The second song leaves out its author, length and loop count as well as its gain and alternate
// file, so its values show which keys last from song to song and which start afresh.
TEST_F(AlbumPlayerTest, LoadingCarriesKeysOverAndBindsBankWaves) {
  const std::string path = Save("Music/Keys.alb",
                                "szSongs 2\nfGain 0.5\nEndStruct\n"
                                "// a comment line\n"
                                "szTitle First\nszAuthor Someone\nfLenght 3.25\nszFile a.ogg\nszFileAlt a_alt.ogg\n"
                                "fGain 0.7\niLoopsNumber -1\nUnknownKey 12\nEndStruct\n"
                                "szTitle Second\nszFile b.ogg\nEndStruct\n");
  // The bank has waves for the first song and none for "b", so the second song must fall back to
  // its file.
  World().banks[LowerStem(path)] = {"a", "a_alt"};
  World().files.insert(Path("Music/b.ogg"));
  CKD_StreamPlayer* p = Manager()->CreateStreamPlayers(path.c_str());
  ASSERT_EQ(p->GetSongCount(), 2);
  EXPECT_FLOAT_EQ(p->GetGain(), 0.5f);
  const AlbumSong* second = p->GetSong(1);
  EXPECT_STREQ(second->m_szAuthor, "Someone");   // carried over
  EXPECT_FLOAT_EQ(second->m_fLength, 205.0f);    // carried over
  EXPECT_EQ(second->m_iLoops, -1);               // carried over
  EXPECT_FLOAT_EQ(second->m_fGain, 1.0f);        // reset per song
  EXPECT_STREQ(second->m_szFileAlt, "INVALID");  // reset per song
  EXPECT_EQ(std::string(second->m_szFile), Path("Music/b.ogg"));
  EXPECT_NE(p->GetSong(0)->m_poWave, nullptr);
  EXPECT_NE(p->GetSong(0)->m_poWaveAlt, nullptr);
  EXPECT_EQ(second->m_poWave, nullptr);
  // Eight bytes hold seven characters and the terminator; a path cut short still counts as
  // success.
  char buffer[8];
  EXPECT_TRUE(p->GetSongFile(buffer, sizeof buffer, 1));
  EXPECT_EQ(std::string(buffer), Path("Music/b.ogg").substr(0, 7));

  // The first song plays its alternate bank wave when asked; the second,
  // without an alternate, its normal file.
  p->Play(0, 1, -1);
  p->Update(16);
  // A song from a bank is recognised by its wave pointer, one from disk by the voice's file.
  EXPECT_EQ(StreamVoice()->wave, p->GetSong(0)->m_poWaveAlt);
  p->Play(1, -1, 2);
  p->Update(16);
  EXPECT_EQ(StreamVoice()->file, Path("Music/b.ogg"));
  EXPECT_EQ(StreamVoice()->status, ORV::eSoundStatus_Playing);
}

// Load can return false and still keep the songs that fitted, so the result and the count are
// checked separately. An album that declares five songs and holds one fails with a count of 1.
TEST_F(AlbumPlayerTest, MalformedAlbumsLoadWhatFits) {
  std::vector<SoundLib::AlbumEntry> many;
  for (int i = 0; i < 33; ++i) many.push_back({"T", "", "s" + std::to_string(i) + ".ogg", ""});
  struct Case {
    const char* name;
    std::string text;
    bool loads;
    int songs;
  } cases[] = {
      {"33 songs", SoundLib::WriteAlbumText(1.0f, many), false, CKD_StreamPlayer::kMaxSongs},
      {"zero songs", "szSongs 0\nEndStruct\n", false, 0},
      {"fewer songs than declared", "szSongs 5\nEndStruct\nszFile a.ogg\nEndStruct\n", false, 1},
      {"empty file", "", false, 0},
      {"long names", "szSongs 1\nEndStruct\nszFile " + std::string(400, 'x') + "\nszTitle " + std::string(400, 't') +
                         "\nEndStruct\n", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_StreamPlayer p(0);
    EXPECT_EQ(p.Load(Save("Music/Bad.alb", c.text).c_str(), true), c.loads);
    EXPECT_EQ(p.GetSongCount(), c.songs);
    p.Play(c.songs, -1, -1);  // one past the album: nothing happens
    p.Update(16);
    EXPECT_FALSE(p.GetStream()->HasVoice());
  }
  CKD_StreamPlayer missing(0);
  // The bad albums above all existed on disk, so none of them may have raised the prompt.
  EXPECT_EQ(s_missingAlbums, 0);
  EXPECT_FALSE(missing.Load(Path("Music/None.alb").c_str(), true));
  EXPECT_EQ(s_missingAlbums, 1);  // the "File not found" prompt
}

// The written length 0.3 is 30 seconds, so the song outlasts the 10.5 seconds of updates. With an
// end of 0 a loop is counted at 2, 4, 6, 8 and 10 seconds: five for the endless -1, while a count
// of 2 stops at two. An end of 1000 seconds is not reached, which leaves 0.
TEST_F(AlbumPlayerTest, LoopEndsOfZeroLoopEveryTwoSecondsWhileLoopsRemain) {
  const struct {
    float loopEnd;
    int loops, expectedDone;
  } cases[] = {{1000.0f, 3, 0}, {0.0f, 2, 2}, {0.0f, -1, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loopEnd << " " << c.loops);
    SoundLib::AlbumEntry song{"Loop", "", "loop.ogg", ""};
    song.length = 0.3f;
    song.loopEnd = c.loopEnd;
    song.loops = c.loops;
    CKD_StreamPlayer* p = Manager()->CreateStreamPlayers(MakeAlbum({song}).c_str());
    p->SetPlayStyle(4);
    p->Play(0, -1, -1);
    for (int ms = 0; ms < 10500; ms += 100) p->Update(100);
    EXPECT_EQ(p->GetSong(0)->m_iLoopsDone, c.expectedDone);
    Manager()->DestroyStreamPlayer(p);
  }
}

TEST_F(AlbumPlayerTest, AStopDuringAFadeEndsTheSongWhenSilent) {
  CKD_StreamPlayer* p = ThreeSongs();
  p->SetPlayStyle(2);
  p->Play(0, -1, -1);
  p->Update(16);
  p->Update(16);
  ASSERT_FLOAT_EQ(StreamVoice()->volume, 1.0f);
  p->SetfadeTime(1000);
  // Fading is switched on before Stop, so that the stop waits for the fade instead of cutting the
  // song off.
  p->SetFading(true);
  p->Stop();
  std::vector<float> volumes;
  // Fifteen steps allow 1.5 seconds for a fade of one second. At least nine recorded volumes, none
  // above the one before, show a gradual fall and not a sudden cut.
  for (int i = 0; i < 15 && PlayingSong(p) >= 0; ++i) {
    p->Update(100);
    volumes.push_back(StreamVoice()->volume);
  }
  EXPECT_EQ(PlayingSong(p), -1);
  ASSERT_GE(volumes.size(), 9u);
  for (size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]) << i;
  EXPECT_FALSE(p->IsFading());
}

// A player let go right after a request (the race's ambience stopped as the
// race ends) takes its queue with it quietly; a bare stream still says so.
TEST_F(AlbumPlayerTest, APlayerLetGoWithARequestQueuedLeavesNoWarning) {
  // Static, because the report handler is a lambda without captures; it therefore outlives one run
  // of the test and has to be emptied first.
  static std::vector<std::string> reports;
  reports.clear();
  const ORV::ReportHandler previous = ORV::SetReportHandler([](const char* text) { reports.emplace_back(text); });
  auto warned = [] {
    for (const std::string& r : reports)
      if (r.find("deleting stream queue") != std::string::npos) return true;
    return false;
  };
  CKD_StreamPlayer* p = ThreeSongs();
  p->Play(0, -1, -1);
  p->Update(16);
  p->Stop();
  p->GetStream()->SetGain(0.5f);
  // With an empty queue there would be nothing to warn about, and the check after the destruction
  // would prove nothing.
  ASSERT_GT(p->GetStream()->GetQueuedCount(), 0);
  Manager()->DestroyStreamPlayer(p);
  EXPECT_FALSE(warned());
  {
    // The counter-check: this stream dies at the closing brace with its Stop still queued. The
    // report it causes shows that the handler works and that the searched text is the right one.
    CKD_SoundStream s("Test", false, false);
    s.Stop();
  }
  EXPECT_TRUE(warned());
  ORV::SetReportHandler(previous);
}

}  // namespace
}  // namespace soundtest
