/*
 * Runs the speech codec and the voice devices without sound hardware. A tone goes through encoder
 * and decoder frame by frame, and its energy is compared before and after. Fake devices stand in
 * for microphone and speaker: samples fed to a capture device pass through its ring to the reader,
 * and samples written to a playback ring come back as a record of what was played. The switch for
 * fake devices outlasts a single call, so the test that turns it on turns it off again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "pl/audio/speech.h"
#include "pl/audio/voice.h"

using namespace pl::audio;

namespace {

// The amplitude is in 16-bit sample units and must stay within 32767, or the cast would overflow.
std::vector<int16_t> VoiceTestTone(size_t n, int rate, double hz, double amplitude) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * i / rate));
  return s;
}

TEST(Speech, ToneSurvivesEncodingInBothModes) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    SpeechEncoder* e = SpeechEncoderCreate(wide, 4);
    SpeechDecoder* d = SpeechDecoderCreate(wide);
    ASSERT_TRUE(e && d);
    const int frame = SpeechEncoderFrameSize(e);
    // Both sizes are 20 ms of sound: 160 samples at 8000 Hz, 320 at 16000 Hz. The 25 frames below
    // thus make half a second.
    EXPECT_EQ(frame, wide ? 320 : 160);
    EXPECT_EQ(SpeechDecoderFrameSize(d), frame);
    EXPECT_GT(SpeechEncoderBitRate(e), 0);
    const int rate = wide ? 16000 : 8000;
    const std::vector<int16_t> in = VoiceTestTone(static_cast<size_t>(frame) * 25, rate, 440, 8000);
    std::vector<int16_t> out(in.size());
    for (size_t f = 0; f < 25; ++f) {
      uint8_t bytes[200];
      // One encoder and one decoder serve the whole tone, in order, because a speech codec carries
      // state from frame to frame.
      const int n = SpeechEncode(e, &in[f * frame], bytes, sizeof(bytes));
      ASSERT_GT(n, 0);
      ASSERT_TRUE(SpeechDecode(d, bytes, n, &out[f * frame]));
    }
    // The codec delays and reshapes a little: compare the energy of the second half.
    double ein = 0, eout = 0;
    // Energy is compared and not samples, since a delayed waveform wouldn't match point by point.
    // Skipping the first half leaves out the codec's start.
    for (size_t i = in.size() / 2; i < in.size(); ++i) ein += in[i] * double(in[i]), eout += out[i] * double(out[i]);
    EXPECT_GT(eout, ein * 0.3);
    EXPECT_LT(eout, ein * 2.0);
    uint8_t tiny[2];
    EXPECT_EQ(SpeechEncode(e, in.data(), tiny, sizeof(tiny)), -1) << "never past the buffer";
    SpeechEncoderFree(e);
    SpeechDecoderFree(d);
  }
}

TEST(VoiceDevices, FakeCaptureRingKeepsTheNewestSecond) {
  VoiceDevice* d = VoiceOpenFake(kVoiceCapture, 8000, 1000);
  ASSERT_NE(d, nullptr);
  // 8000 samples a second for 1000 ms.
  EXPECT_EQ(VoiceRingSamples(d), 8000u);
  std::vector<int16_t> s(9000);
  // Each sample's value is its own index, so a value read back tells where it came from. Of 0 to
  // 8999, the ring keeps 1000 to 8999.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i);
  VoiceFakeFeed(d, s.data(), s.size());
  EXPECT_EQ(VoiceCaptureAvailable(d), 8000u);
  std::vector<int16_t> got(10000);
  // Asks for more than there is: the result is the number delivered, and the read empties the
  // ring.
  ASSERT_EQ(VoiceCaptureRead(d, got.data(), got.size()), 8000u);
  EXPECT_EQ(got[0], 1000) << "the oldest thousand were overwritten";
  EXPECT_EQ(got[7999], 8999);
  EXPECT_EQ(VoiceCaptureRead(d, got.data(), got.size()), 0u);
  VoiceClose(d);
}

TEST(VoiceDevices, FakePlaybackPlaysTheRingWithGain) {
  VoiceDevice* d = VoiceOpenFake(kVoicePlayback, 8000, 200);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(VoiceRingSamples(d), 1600u);
  const std::vector<int16_t> s(1600, 1000);
  VoiceWriteRing(d, 0, s.data(), s.size());
  VoiceFakePlay(d, 100);
  EXPECT_EQ(VoicePlayPosition(d), 100u);
  // The gain acts at playing time and leaves the ring's contents alone: samples 0 to 99 were
  // recorded at 1000, and 100 to 199 come out at 500.
  VoiceSetGain(d, 0.5f);
  VoiceFakePlay(d, 100);
  const std::vector<int16_t> r = VoiceFakeTakeRecord(d);
  ASSERT_EQ(r.size(), 200u);
  EXPECT_EQ(r[0], 1000);
  EXPECT_EQ(r[150], 500);
  VoiceClose(d);
}

TEST(VoiceDevices, EnumerationAndOpening) {
  SetFakeVoiceDevices(true);
  VoiceDeviceInfo info[10];
  ASSERT_EQ(VoiceEnumerate(kVoiceCapture, info, 10), 1u);
  EXPECT_TRUE(info[0].isDefault);
  // The id follows from the name alone, so a caller who knows only the name can rebuild it.
  uint8_t id[16];
  VoiceDeviceIdFromName(info[0].name, id);
  EXPECT_EQ(std::memcmp(id, info[0].id, 16), 0);
  VoiceDevice* d = VoiceOpen(info[0].id, kVoiceCapture, 8000, 1000);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(VoiceIsFake(d));
  EXPECT_EQ(VoiceLastFake(kVoiceCapture), d);
  VoiceClose(d);
  EXPECT_EQ(VoiceLastFake(kVoiceCapture), nullptr);
  SetFakeVoiceDevices(false);
  // The dummy driver has no device of this name.
  EXPECT_EQ(VoiceOpen(id, kVoiceCapture, 8000, 1000), nullptr);
  // The last two calls each have one bad argument: a sample rate that isn't supported, then a kind
  // that is neither capture nor playback.
  EXPECT_EQ(VoiceOpenFake(kVoiceCapture, 44100, 1000), nullptr);
  EXPECT_EQ(VoiceOpenFake(3, 8000, 1000), nullptr);
}

}  // namespace
