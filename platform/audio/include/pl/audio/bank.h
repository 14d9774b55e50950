// The sound-bank writer and checker: builds the three bank files the audio
// engine reads (global settings ".xgs", wave bank ".xwb", sound bank ".xsb")
// and plain RIFF WAVE files, and checks banks from outside before the audio
// library parses them. The library's own readers trust every offset and
// count, so nothing reaches them that this checker has not walked whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pl/export.h"

namespace pl::audio {

// One wave: 16-bit PCM, samples interleaved by channel (1 or 2 channels).
struct BankWave {
  std::string name;        // friendly name, at most 63 characters; the cue's name too
  uint32_t sampleRate = 44100;
  uint16_t channels = 1;
  bool loop = false;       // the cue loops for ever
  std::vector<int16_t> samples;
};

// A sine tone of `seconds` at `frequency` Hz, the same in every channel.
PL_API std::vector<int16_t> MakeTone(double frequency, uint32_t sampleRate, uint16_t channels, double seconds,
                                     double amplitude = 0.5);

// Global settings with one category ("Global"), the global variable
// "SpeedOfSound" (343.5), the cue instance variables "SetPitch" (-12..12
// semitones, 0), "Distance", "DopplerPitchScalar" and "OrientationAngle",
// and the pitch curve that makes "SetPitch" move a cue's pitch.
PL_API std::vector<uint8_t> BuildGlobalSettings();
// A wave bank named `bankName` (at most 63 characters) holding `waves` in
// order, in the in-memory or the streaming layout (data aligned to 2048).
PL_API std::vector<uint8_t> BuildWaveBank(const std::string& bankName, const std::vector<BankWave>& waves,
                                          bool streaming);
// A sound bank with one cue per wave of the wave bank `waveBankName`, the
// cue named as the wave and looping when the wave says so.
PL_API std::vector<uint8_t> BuildSoundBank(const std::string& bankName, const std::string& waveBankName,
                                           const std::vector<BankWave>& waves);
// RIFF WAVE, PCM 16-bit.
PL_API std::vector<uint8_t> BuildWav(const BankWave& wave);
// Reads a RIFF WAVE file of 16-bit PCM, 1 or 2 channels; false for anything
// else, truncated or malformed.
PL_API bool ParseWav(const uint8_t* data, size_t size, BankWave* out);

// Checks against the whole size, as the audio library will read them.
PL_API bool CheckGlobalSettings(const uint8_t* data, size_t size);
PL_API bool CheckSoundBank(const uint8_t* data, size_t size);
// A wave bank's check also answers its wave names (entry-name segment; an
// empty name where the bank carries none) when `names` is not null.
PL_API bool CheckWaveBank(const uint8_t* data, size_t size, bool streaming, std::vector<std::string>* names = nullptr);

}  // namespace pl::audio
