// What the bank checker learns while it walks a bank, so that the audio
// layer can refuse a sound bank whose references the loaded settings and
// wave bank cannot satisfy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl::audio {

struct SettingsFacts {
  std::vector<uint32_t> rpcCodes;
  uint16_t categories = 0;
};

struct SoundBankFacts {
  std::vector<std::string> waveBanks;
  std::vector<uint32_t> rpcCodes;
  std::vector<uint16_t> categories;
  // (wave bank index, wave index) of every wave the cues can play.
  std::vector<std::pair<uint8_t, uint16_t>> waves;
};

bool WalkGlobalSettings(const uint8_t* data, size_t size, SettingsFacts* facts);
bool WalkSoundBank(const uint8_t* data, size_t size, SoundBankFacts* facts);

}  // namespace pl::audio
