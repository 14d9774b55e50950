// Sound streams: the command queue carried out in order by the update,
// its retries and discards, its bounds and the volume rule.
#include <gtest/gtest.h>

#include <sstream>

#include "SoundFixture.h"
#include "libs/sound/CKD_SoundStream.h"

namespace soundtest {
namespace {

class StreamsTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    World().files = {"a.ogg", "b.ogg"};
  }
  // Runs a script of requests: play stop pause gain=<v> cursor=<v> loop
  // attach=<file|null> update[*n]; answers the stream's final state.
  static void Run(CKD_SoundStream& s, const std::string& script) {
    std::istringstream in(script);
    std::string op;
    while (in >> op) {
      const size_t eq = op.find('=');
      const std::string name = op.substr(0, eq);
      const std::string arg = eq == std::string::npos ? "" : op.substr(eq + 1);
      if (name == "play") s.Play();
      else if (name == "stop") s.Stop();
      else if (name == "pause") s.Pause();
      else if (name == "gain") s.SetGain(std::stof(arg));
      else if (name == "cursor") s.SetCursorPos(std::stof(arg));
      else if (name == "loop") s.SetLooping(true);
      else if (name == "attach") s.AttachStream(arg == "null" ? nullptr : arg.c_str());
      else if (name == "update") {
        const int n = arg.empty() ? 1 : std::stoi(arg);
        for (int i = 0; i < n; ++i) s.Update(16);
      } else FAIL() << "unknown step " << op;
    }
  }
};

TEST_F(StreamsTest, RequestsRunInOrderInTheNextUpdate) {
  struct Case {
    const char* script;
    const char* file;   // attached file, "" for none
    int state;          // GetState
    int queued;
    float cursor;       // GetCursorPosition
  } cases[] = {
      {"attach=a.ogg play", "", 0, 2, -1.0f},
      {"attach=a.ogg play update", "a.ogg", 2, 0, 0.0f},
      {"attach=a.ogg play update pause update", "a.ogg", 1, 0, 0.0f},
      {"attach=a.ogg play update stop update", "a.ogg", 0, 0, 0.0f},
      {"attach=a.ogg play update cursor=30 update", "a.ogg", 2, 0, 0.0f},  // cannot seek
      {"attach=a.ogg play update attach=null update", "", 0, 0, -1.0f},
      {"attach=a.ogg update attach=b.ogg play update", "b.ogg", 2, 0, 0.0f},
      // Play before any attach blocks the head: 4 tries in the first
      // update, one per later update, discarded at the 12th failure.
      {"play attach=a.ogg update", "", 0, 2, -1.0f},
      {"play attach=a.ogg update=8", "", 0, 2, -1.0f},
      {"play attach=a.ogg update=9", "", 0, 1, -1.0f},
      {"play attach=a.ogg update=10", "a.ogg", 0, 0, 0.0f},
      // A file that cannot be opened leaves no voice; the play after it waits.
      {"attach=missing.ogg play update", "", 0, 1, -1.0f},
      // Gain needs a playing or paused voice.
      {"gain=0.5 update=20", "", 0, 0, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    CKD_SoundStream s("Test", false, false);
    Run(s, c.script);
    EXPECT_STREQ(s.HasVoice() ? s.GetFileName() : "", c.file);
    EXPECT_EQ(s.GetState(), c.state);
    EXPECT_EQ(s.GetQueuedCount(), c.queued);
    EXPECT_FLOAT_EQ(s.GetCursorPosition(), c.cursor);
  }
}

TEST_F(StreamsTest, QueueAndFileNameSlotsAreBounded) {
  CKD_SoundStream s("Test", false, false);
  for (int i = 0; i < 11; ++i) s.AttachStream("a.ogg");
  EXPECT_EQ(s.GetQueuedCount(), CKD_SoundStream::kFileSlots);  // the 11th found no slot
  s.Update(16);
  EXPECT_EQ(s.GetQueuedCount(), 0);
  for (int i = 0; i < CKD_SoundStream::kCommands + 1; ++i) s.Stop();
  EXPECT_EQ(s.GetQueuedCount(), CKD_SoundStream::kCommands);
  s.Update(16);
  // A name longer than the slot is refused whole.
  CKD_SoundStream t("Test", false, false);
  t.AttachStream(std::string(200, 'n').c_str());
  EXPECT_EQ(t.GetQueuedCount(), 0);
}

TEST_F(StreamsTest, VolumeFollowsGainCategoryAndSongGain) {
  CKD_SoundStream s("Test", false, false);
  s.SetCategory(3);
  s.SetCategory(8);  // refused: streams take 0 to 7
  EXPECT_EQ(s.GetCategory(), 3);
  Mixer()->SetMasterVolume(3, 0.5f);
  s.SetSongGain(0.8f);
  Run(s, "attach=a.ogg play update gain=0.5 update");
  EXPECT_FLOAT_EQ(s.GetVolume(), 0.5f * 0.5f * 0.8f);
  Mixer()->SetCategoryEnabled(3, false);
  s.Update(16);
  EXPECT_FLOAT_EQ(s.GetVolume(), 0.0f);
  Mixer()->SetCategoryEnabled(3, true);
  s.Update(16);
  EXPECT_FLOAT_EQ(s.GetVolume(), 0.5f * 0.5f * 0.8f);
  s.SetFreq(1.5f);
  EXPECT_FLOAT_EQ(s.GetVoice()->GetPitch(), 1.5f);
}

}  // namespace
}  // namespace soundtest
