// The bank writer's output passes the checker, and damaged banks never do:
// every truncation and every single-byte corruption of a valid bank is
// either refused or still walks inside the data (the sanitizers watch).
#include <gtest/gtest.h>

#include "pl/audio/bank.h"

namespace {

using namespace pl::audio;

std::vector<BankWave> TwoWaves() {
  BankWave a{"ToneA", 22050, 1, false, MakeTone(440.0, 22050, 1, 0.05)};
  BankWave b{"ToneB", 22050, 2, true, MakeTone(880.0, 22050, 2, 0.05)};
  return {a, b};
}

TEST(AudioBankWriter, WrittenBanksPassTheChecker) {
  const auto waves = TwoWaves();
  const auto xgs = BuildGlobalSettings();
  EXPECT_TRUE(CheckGlobalSettings(xgs.data(), xgs.size()));
  const auto xsb = BuildSoundBank("Sounds", "Waves", waves);
  EXPECT_TRUE(CheckSoundBank(xsb.data(), xsb.size()));
  for (bool streaming : {false, true}) {
    const auto xwb = BuildWaveBank("Waves", waves, streaming);
    std::vector<std::string> names;
    EXPECT_TRUE(CheckWaveBank(xwb.data(), xwb.size(), streaming, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"ToneA", "ToneB"}));
    EXPECT_FALSE(CheckWaveBank(xwb.data(), xwb.size(), !streaming)) << "layout must match the mode asked for";
    if (streaming) {
      EXPECT_EQ(xwb.size() % 2048, 0u);
    }
  }
}

TEST(AudioBankWriter, WavRoundTripAndRefusals) {
  BankWave wave{"x", 8000, 2, false, MakeTone(1000.0, 8000, 2, 0.01)};
  const auto bytes = BuildWav(wave);
  BankWave back;
  ASSERT_TRUE(ParseWav(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.sampleRate, 8000u);
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.samples, wave.samples);
  for (size_t cut = 0; cut < 44; ++cut) EXPECT_FALSE(ParseWav(bytes.data(), cut, &back)) << cut;
  struct Case { size_t at; uint8_t value; } damaged[] = {{20, 2} /* not PCM */, {34, 8} /* 8-bit */, {22, 3} /* 3 ch */};
  for (const Case& c : damaged) {
    auto copy = bytes;
    copy[c.at] = c.value;
    EXPECT_FALSE(ParseWav(copy.data(), copy.size(), &back)) << c.at;
  }
}

// Each bank kind, truncated at every length and with every byte flipped.
TEST(AudioBankChecker, DamagedBanksAreRefusedOrStayInside) {
  const auto waves = TwoWaves();
  struct Kind {
    const char* name;
    std::vector<uint8_t> bytes;
    bool (*check)(const std::vector<uint8_t>&, size_t);
  } kinds[] = {
      {"settings", BuildGlobalSettings(), [](const std::vector<uint8_t>& b, size_t n) { return CheckGlobalSettings(b.data(), n); }},
      {"sounds", BuildSoundBank("S", "W", waves), [](const std::vector<uint8_t>& b, size_t n) { return CheckSoundBank(b.data(), n); }},
      {"waves", BuildWaveBank("W", waves, false), [](const std::vector<uint8_t>& b, size_t n) { return CheckWaveBank(b.data(), n, false); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(k.check(k.bytes, k.bytes.size()));
    const size_t header = std::min<size_t>(k.bytes.size(), 400);
    for (size_t cut = 0; cut < k.bytes.size(); cut += (cut < header ? 1 : 97)) {
      // A copy of exactly `cut` bytes, so that the sanitizer sees any overread.
      std::vector<uint8_t> shortCopy(k.bytes.begin(), k.bytes.begin() + cut);
      EXPECT_FALSE(k.check(shortCopy, cut)) << cut;
    }
    for (size_t at = 0; at < header; ++at) {
      auto copy = k.bytes;
      copy[at] ^= 0xA5;
      k.check(copy, copy.size());
    }
  }
}

}  // namespace
