/*
 * Tests voice chat from microphone to speaker without hardware or real time. Samples fed to a fake
 * microphone are encoded by one manager, read as wire records, given to a second manager and
 * played from its jitter buffer on a fake speaker. Time moves only when a test advances it, so
 * device playback must be moved on by the same amount. Further tests drive the jitter buffer
 * alone, the wire record checks, volume conversion and devices that appear late.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/voice/OLSVoiceManager.h"
#include "pl/audio/voice.h"

using namespace OnlineSvc;

namespace {

// Not reset between tests, so they may rely on differences in time but not on its value.
std::atomic<uint32_t> g_voiceNow{1000};
uint32_t VoiceTestClock() { return g_voiceNow.load(); }

// The from argument sets the phase, so consecutive blocks of 160 samples join into one unbroken
// sine at 8000 samples a second.
std::vector<int16_t> VoiceTone(size_t from, size_t n, double hz, double amplitude) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * (from + i) / 8000.0));
  return s;
}

// Two managers on fake devices and a clock the test moves by 20 ms a step.
class VoiceTest : public ::testing::Test {
 protected:
  // The clock and fake devices go in before any manager exists. The sender is the global manager
  // that the OLSVoiceManager... functions act on; the receiver is a separate object, so both ends
  // fit in one process.
  void SetUp() override {
    OlsSetTickSource(VoiceTestClock);
    pl::audio::SetFakeVoiceDevices(true);
    sender = OLSVoiceManagerCreate();
    ASSERT_NE(sender, nullptr);
    receiver = std::make_unique<OLSVoiceManager>();
    sender->RequestStart();
    receiver->RequestStart();
    // A start is only a request; the devices are expected after the next Update.
    sender->Update();
    receiver->Update();
    ASSERT_TRUE(OLSVoiceManagerHasCaptureDevice());
    ASSERT_TRUE(receiver->HasPlaybackDevice());
    EXPECT_EQ(sender->CaptureDeviceName(), "Fake microphone");
  }
  // Both managers are destroyed while the fake devices and the clock are still in place.
  void TearDown() override {
    receiver.reset();
    OLSVoiceManagerDestroy();
    pl::audio::SetFakeVoiceDevices(false);
    OlsSetTickSource(nullptr);
  }
  // One 20 ms step: the microphone hears samples, both sides run, the
  // network carries the frames, the speaker plays 20 ms.
  void Step(const std::vector<int16_t>& heard) {
    pl::audio::VoiceFakeFeed(sender->Capture()->Device(), heard.data(), heard.size());
    // 20 ms is 160 samples at 8000 Hz, the amount the speaker plays at the end of the step.
    // Unequal amounts would make the jitter buffer drift.
    g_voiceNow += 20;
    sender->Update();
    uint8_t wire[2048];
    const int n = OLSVoiceManagerReadOutgoing(wire, sizeof(wire));
    // The receiver must take all bytes, including the steps where nothing was ready and n is 0.
    EXPECT_EQ(receiver->AddIncoming(wire, n, 0x100000001ull), n);
    receiver->Update();
    pl::audio::VoiceFakePlay(receiver->Playback()->Device(), 160);
  }

  OLSVoiceManager* sender = nullptr;
  std::unique_ptr<OLSVoiceManager> receiver;
};

TEST_F(VoiceTest, ToneReachesTheOtherSpeakerAfterTheJitterDelay) {
  const std::vector<int16_t> silence(160, 0);
  std::vector<int16_t> played;
  float longest = 0;
  // Two seconds of tone after half a second of silence, then silence.
  for (int step = 0; step < 200; ++step) {
    // The tone covers steps 25 to 124, and the 75 silent steps after it leave 1.5 s for the buffer
    // to run dry.
    Step(step >= 25 && step < 125 ? VoiceTone(static_cast<size_t>(step) * 160, 160, 440, 8000) : silence);
    const std::vector<int16_t> r = pl::audio::VoiceFakeTakeRecord(receiver->Playback()->Device());
    played.insert(played.end(), r.begin(), r.end());
    longest = std::max(longest, sender->CaptureMultiplier());
  }
  // The tone spans 100 frames of 20 ms; the margin allows for a few lost at its edges.
  EXPECT_GT(sender->CapturedFrames(), 90u);
  EXPECT_EQ(longest, 20.0f) << "packets found lengthen the capture period to 100 ms";
  EXPECT_EQ(sender->CaptureMultiplier(), 1.0f) << "and silence shortens it again";
  size_t first = 0;
  while (first < played.size() && std::abs(played[first]) < 1000) ++first;
  ASSERT_LT(first, played.size()) << "nothing was heard";
  // The tone was fed from sample 4000, and 8 samples last 1 ms: a first loud sample at 8000 would
  // mean a delay of 500 ms.
  const double delayMs = (first - 25 * 160) / 8.0;
  EXPECT_GE(delayMs, 400.0) << "the jitter buffer holds 400 ms";
  EXPECT_LE(delayMs, 900.0);
  // One second from the middle of the heard tone: its pitch and loudness.
  const size_t from = first + 4000;
  ASSERT_LT(from + 8000, played.size());
  int crossings = 0;
  double energy = 0;
  for (size_t i = from + 1; i < from + 8000; ++i) {
    if ((played[i - 1] < 0) != (played[i] < 0)) ++crossings;
    energy += double(played[i]) * played[i];
  }
  EXPECT_NEAR(crossings, 880, 60) << "a 440 Hz tone crosses zero 880 times a second";
  // A sine of amplitude 8000 has an RMS of about 5657. The bounds are wide because the codec does
  // not preserve the waveform exactly.
  const double rms = std::sqrt(energy / 8000), expected = 8000 / std::sqrt(2.0);
  EXPECT_GT(rms, expected * 0.5);
  EXPECT_LT(rms, expected * 1.5);
  // After the tone and the hang-over, the talker ends.
  EXPECT_EQ(receiver->Playback()->ActiveTalkers(), 0);
}

TEST_F(VoiceTest, LocalEchoPlaysTheCapturedVoiceOnTheOwnSpeaker) {
  OLSVoiceManagerSetLocalEcho(true);
  ASSERT_TRUE(OLSVoiceManagerHasPlaybackDevice());
  int loud = 0;
  for (int step = 0; step < 80; ++step) {
    Step(VoiceTone(static_cast<size_t>(step) * 160, 160, 440, 8000));
    // Step plays only the receiver's speaker, so the sender's own has to be advanced here.
    pl::audio::VoiceFakePlay(sender->Playback()->Device(), 160);
    for (int16_t v : pl::audio::VoiceFakeTakeRecord(sender->Playback()->Device())) loud += std::abs(v) > 1000;
  }
  EXPECT_GT(loud, 1000) << "the player hears themself";
  EXPECT_GT(receiver->Playback()->ActiveTalkers(), 0) << "and the frames still go out";
}

TEST_F(VoiceTest, FullOutgoingQueueDropsTheOldestFrame) {
  // Never read: more than 32 packets pile up.
  for (int step = 0; step < 150; ++step) {
    // Step is not used because it would empty the outgoing queue each time.
    pl::audio::VoiceFakeFeed(sender->Capture()->Device(), VoiceTone(static_cast<size_t>(step) * 160, 160, 300, 9000).data(),
                             160);
    g_voiceNow += 20;
    sender->Update();
  }
  uint8_t wire[32 * 131 + 64];
  const int n = OLSVoiceManagerReadOutgoing(wire, sizeof(wire));
  int frames = 0;
  // A record is a length byte, a two-byte index with the low byte first, then the data, so the
  // next one starts 3 + length bytes on.
  for (int at = 0; at < n; at += 3 + wire[at]) ++frames;
  EXPECT_EQ(frames, kVoiceRingFrames);
  // The packets are numbered from 0, so a first record with another index shows that the oldest
  // was lost.
  EXPECT_NE(wire[1] | wire[2] << 8, 0) << "the first packet was overwritten";
  EXPECT_FALSE(OLSVoiceManagerHasOutgoing());
}

TEST_F(VoiceTest, IncomingFramesAreCheckedAndBounded) {
  std::vector<uint8_t> d;
  auto add = [&](int length, uint16_t index) {
    d.push_back(static_cast<uint8_t>(length));
    d.push_back(static_cast<uint8_t>(index));
    d.push_back(static_cast<uint8_t>(index >> 8));
    d.insert(d.end(), static_cast<size_t>(length), 0x55);
  };
  // The three records take 18 + 203 + 33 = 254 bytes. All count as consumed, even the one whose
  // length is refused.
  add(15, 1);
  add(200, 2);  // longer than any frame: skipped
  add(30, 3);
  EXPECT_EQ(receiver->AddIncoming(d.data(), static_cast<int>(d.size()), 5), static_cast<int>(d.size()));
  const size_t whole = d.size();
  add(60, 4);
  d.pop_back();  // cut short
  // An incomplete record is not consumed, so the result is 0 although 62 of its 63 bytes are
  // present.
  EXPECT_EQ(receiver->AddIncoming(d.data() + whole, static_cast<int>(d.size() - whole), 5), 0);
  // Frames already waiting would take some of the 32 places counted below.
  receiver->ResetQueues();
  std::vector<uint8_t> many;
  for (int i = 0; i < 40; ++i) {
    many.push_back(15);
    many.push_back(static_cast<uint8_t>(i));
    many.push_back(0);
    many.resize(many.size() + 15, 0);
  }
  // Of 40 records of 18 bytes, 576 bytes are taken; the return value tells the caller where the
  // rest begins.
  EXPECT_EQ(receiver->AddIncoming(many.data(), static_cast<int>(many.size()), 5), 32 * 18) << "32 frames wait at most";
  EXPECT_EQ(receiver->AddIncoming(nullptr, 10, 5), 0);
}

// The jitter buffer on its own, over a fake speaker.
class VoiceJitter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VoiceCodecDescribe(4, 8000, &codec));
    playback = std::make_unique<OLSVoicePlayback>(pl::audio::VoiceOpenFake(pl::audio::kVoicePlayback, 8000, 200), codec);
    playback->Fill(0);
  }
  // The contents do not matter, since these tests count frames and never listen to them.
  std::vector<uint8_t> Frames(int n) { return std::vector<uint8_t>(static_cast<size_t>(n * codec.encodedFrameSize), 0); }
  // The speaker plays first and Fill then tops it up for the new time; 8 samples make 1 ms.
  void PlayAndFill(uint32_t ms) {
    pl::audio::VoiceFakePlay(playback->Device(), ms * 8);
    now += ms;
    playback->Fill(now);
  }
  OLSVoiceCodecInfo codec;
  std::unique_ptr<OLSVoicePlayback> playback;
  uint32_t now = 0;
};

TEST_F(VoiceJitter, CodecOfTheGame) {
  EXPECT_EQ(codec.samplesPerFrame, 160);
  EXPECT_GT(codec.encodedFrameSize, 0);
  EXPECT_LE(codec.encodedFrameSize * 8, kVoiceMaxEncoded);
  // Frames of 160 samples come 50 times a second; an encoded size of 20 bytes would give 8000 bits
  // a second.
  EXPECT_EQ(codec.bitsPerSecond, 50 * codec.encodedFrameSize * 8);
}

TEST_F(VoiceJitter, EarlyTalkerLosesAFirstFrame) {
  const std::vector<uint8_t> two = Frames(2);
  playback->AddPacket(9, 100, two.data(), static_cast<int>(two.size()));
  const int offset = playback->OffsetOf(9);
  int queued = playback->QueuedFrames(9);
  // Packets run ever earlier against a still clock: the smoothed delay
  // falls behind until the talker is more than 10 frames ahead.
  bool shortened = false;
  for (uint16_t k = 1; k < 200 && !shortened; ++k) {
    // Each packet holds two frames and its index moves on by two, so the stream has no gaps.
    // Growth by one frame instead of two marks the cut.
    playback->AddPacket(9, static_cast<uint16_t>(100 + 2 * k), two.data(), static_cast<int>(two.size()));
    const int now = playback->QueuedFrames(9);
    if (now - queued == 1) {
      shortened = true;
      // Adding 65535 modulo 65536 subtracts one, and an offset of 0 wraps to 65535.
      EXPECT_EQ(playback->OffsetOf(9), (offset + 65535) % 65536);
    } else {
      EXPECT_EQ(now - queued, 2);
    }
    queued = now;
  }
  EXPECT_TRUE(shortened);
}

TEST_F(VoiceJitter, IndexesWrapWithoutAGapAndTalkerEndsAfterItsLastFrame) {
  const std::vector<uint8_t> one = Frames(1);
  // Index 0 directly follows 65535. Read as a jump backwards it would look late, and the queue
  // would not reach two.
  playback->AddPacket(3, 65535, one.data(), static_cast<int>(one.size()));
  playback->AddPacket(3, 0, one.data(), static_cast<int>(one.size()));
  EXPECT_EQ(playback->QueuedFrames(3), 2);
  EXPECT_TRUE(playback->Talking(3));
  // 400 ms of jitter delay, then the two frames: the talker stays until they played.
  for (int i = 0; i < 20; ++i) PlayAndFill(20);
  EXPECT_EQ(playback->ActiveTalkers(), 1);
  // The two frames end at about 440 ms, between the checks at 400 ms and 500 ms.
  for (int i = 0; i < 5; ++i) PlayAndFill(20);
  EXPECT_EQ(playback->ActiveTalkers(), 0);
  EXPECT_EQ(playback->QueuedFrames(3), 0);
}

TEST_F(VoiceJitter, LatePacketIsDroppedAndNinthTalkerWaits) {
  const std::vector<uint8_t> one = Frames(1);
  playback->AddPacket(1, 500, one.data(), static_cast<int>(one.size()));
  for (int i = 0; i < 5; ++i) PlayAndFill(20);
  // 30 frames older than the first: its place is long played.
  playback->AddPacket(1, 470, one.data(), static_cast<int>(one.size()));
  // Frame 500 is still waiting after 100 ms because of the 400 ms delay. Frame 470 belongs 600 ms
  // before it, which is already past.
  EXPECT_EQ(playback->QueuedFrames(1), 1);
  // Talker 1 still holds a place, so 2 to 8 fill the remaining seven and 9 finds none.
  for (uint64_t s = 2; s <= 9; ++s) playback->AddPacket(s, 10, one.data(), static_cast<int>(one.size()));
  EXPECT_EQ(playback->ActiveTalkers(), 8);
  EXPECT_EQ(playback->QueuedFrames(9), 0) << "eight talkers at most";
}

// The level is 2000 * log10(v) with a floor of -10000: 0.1 gives -2000, and 1e-6 would give -12000
// but stops at the floor. Zero and negative volumes have no logarithm and get the floor too, which
// converts back to a gain of exactly 0.
TEST(VoiceVolume, MapsToHundredthsOfADecibel) {
  struct Case {
    float v;
    int32_t level;
  } cases[] = {{1.0f, 0}, {0.1f, -2000}, {0.01f, -4000}, {0.0f, -10000}, {1e-6f, -10000}, {-1.0f, -10000}};
  for (const Case& c : cases) EXPECT_EQ(VoiceVolumeToHundredthsDb(c.v), c.level) << c.v;
  EXPECT_FLOAT_EQ(VoiceGainFromHundredthsDb(-2000), 0.1f);
  EXPECT_EQ(VoiceGainFromHundredthsDb(-10000), 0.0f);
}

TEST(VoiceDevicesNone, WithoutACaptureDeviceNothingIsCapturedUntilOneAppears) {
  OlsSetTickSource(VoiceTestClock);
  pl::audio::SetFakeVoiceDevices(true, pl::audio::kVoicePlayback);
  OLSVoiceManager m;
  m.RequestStart();
  m.Update();
  EXPECT_EQ(m.CaptureDeviceName(), "none");
  EXPECT_FALSE(m.HasCaptureDevice());
  EXPECT_TRUE(m.HasPlaybackDevice());
  g_voiceNow += 100;
  m.Update();
  EXPECT_FALSE(m.HasOutgoing());
  EXPECT_EQ(m.CapturedFrames(), 0u);
  // A microphone is plugged in: the next check, 2.5 s on, takes it up.
  pl::audio::SetFakeVoiceDevices(true);
  // This makes 2100 ms since the start, too early for the next check; the 500 ms added below pass
  // the 2.5 s mark.
  g_voiceNow += 2000;
  m.Update();
  EXPECT_FALSE(m.HasCaptureDevice());
  g_voiceNow += 500;
  m.Update();
  EXPECT_TRUE(m.HasCaptureDevice());
  EXPECT_EQ(m.CaptureDeviceName(), "Fake microphone");
  // The manager is destroyed only at the end of the test, after the fake devices and clock are
  // removed, so it is stopped first. Like a start, the stop takes effect in Update.
  m.RequestStop();
  m.Update();
  EXPECT_FALSE(m.Active());
  EXPECT_FALSE(m.HasPlaybackDevice());
  pl::audio::SetFakeVoiceDevices(false);
  OlsSetTickSource(nullptr);
}

}  // namespace
