// Writes the bank files in the layouts the audio library's readers accept:
// little-endian fields in their stated sizes, every offset pointing where
// the reader's walk arrives.
#include <cmath>
#include <cstring>

#include "audio_bytes.h"
#include "pl/audio/bank.h"

namespace pl::audio {

namespace {

// Turns lists of 16-bit samples into settings, wave bank and sound bank images held in byte
// vectors, and also makes sine tones and converts waves to and from WAV. The images lean on each
// other: a sound bank names its wave bank, numbers waves by their position in the same list, and
// carries the file offset of the pitch curve inside the settings image. Offsets not known in
// advance are written as placeholders and patched when the writer reaches the spot, so the order
// of the writes is part of the format. Nothing is kept between calls, so equal input gives equal
// bytes.
constexpr uint16_t kContentVersion = 46;
constexpr uint16_t kSettingsTool = 42;
constexpr uint16_t kSoundBankTool = 43;
constexpr uint32_t kWaveBankHeaderVersion = 44;
constexpr uint8_t kUnityVolume = 180;  // the volume byte that reads as 0 dB

// Array order matters: a variable is known to the rest of the image by its index, and the names
// are written in a later pass over the same array.
struct Variable {
  const char* name;
  uint8_t access;  // 1 public, 4 per cue instance
  float initial, minimum, maximum;
};
// "SetPitch" carries the sound's pitch factor; the curve below turns it into cents.
const Variable kVariables[] = {
    {"SpeedOfSound", 0x01, 343.5f, 0.0f, 1000000.0f},
    {"SetPitch", 0x05, 1.0f, 0.01f, 4.0f},
    {"Distance", 0x05, 0.0f, 0.0f, 1000000000.0f},
    {"DopplerPitchScalar", 0x05, 1.0f, 0.0f, 4.0f},
    {"OrientationAngle", 0x05, 0.0f, -180.0f, 180.0f},
};
// Index of "SetPitch" in kVariables; it has to move if entries are inserted before it.
constexpr uint16_t kSetPitchVariable = 1;
// Pairs of factor and cents, joined by straight lines: 1.5 lies midway between 1 and 2 and gives
// 600 cents. The flat end pieces hold the result within one octave either way while the variable
// itself may run from 0.01 to 4.
const float kPitchCurve[][2] = {{0.25f, -1200.0f}, {0.5f, -1200.0f}, {1.0f, 0.0f}, {2.0f, 1200.0f}, {4.0f, 1200.0f}};
constexpr uint16_t kRpcParameterPitch = 1;

// Hands back, besides the image, the file offset of the pitch curve, which is the code sounds use
// to refer to it. With the present tables the header and offset table take 77 bytes, the category
// 10 and the five variables 13 each, so the code is 77 + 10 + 65 = 152.
std::vector<uint8_t> BuildSettings(uint32_t* pitchRpcCode) {
  ByteWriter w;
  w.u32(0x46534758);  // "XGSF"
  w.u16(kContentVersion);
  w.u16(kSettingsTool);
  w.u16(0);
  w.zeros(8);  // last modified
  w.u8(3);     // this platform's content
  const uint16_t categories = 1, variables = sizeof kVariables / sizeof kVariables[0], rpcs = 1;
  w.u16(categories);
  w.u16(variables);
  w.u16(0);  // blob 1
  w.u16(0);  // blob 2
  w.u16(rpcs);
  w.u16(0);  // DSP presets
  w.u16(0);  // DSP parameters
  const size_t offsets = w.size();
  // Room for eleven 32-bit offsets. The enum below gives their order in the table, which differs
  // from the order in which the sections are written.
  w.zeros(11 * 4);
  enum { kCategory, kVariable, kBlob1, kCategoryNameIndex, kBlob2, kVariableNameIndex, kCategoryName, kVariableName, kRpc, kDspPreset, kDspParameter };
  // Stores the current end of the image as the offset of one section, so it must run just before
  // that section's first byte.
  auto mark = [&](int which) { w.put32(offsets + 4 * which, static_cast<uint32_t>(w.size())); };

  mark(kCategory);
  w.u8(0xFF);    // instance limit
  w.u16(0);      // fade in
  w.u16(0);      // fade out
  w.u8(0);       // behaviour at the limit
  w.u16(0xFFFF); // no parent
  w.u8(kUnityVolume);
  w.u8(1);       // visibility
  mark(kVariable);
  for (const Variable& v : kVariables) {
    w.u8(v.access);
    w.f32(v.initial);
    w.f32(v.minimum);
    w.f32(v.maximum);
  }
  mark(kRpc);
  *pitchRpcCode = static_cast<uint32_t>(w.size());
  w.u16(kSetPitchVariable);
  w.u8(sizeof kPitchCurve / sizeof kPitchCurve[0]);
  w.u16(kRpcParameterPitch);
  for (const auto& p : kPitchCurve) {
    w.f32(p[0]);
    w.f32(p[1]);
    w.u8(0);  // linear
  }
  // With no presets or parameters, these offsets mark empty sections and share one position with
  // the blob and the name index that follow.
  mark(kDspPreset);
  mark(kDspParameter);
  mark(kBlob1);
  mark(kCategoryNameIndex);
  w.zeros(6 * categories);
  mark(kCategoryName);
  w.str("Global");
  mark(kBlob2);
  mark(kVariableNameIndex);
  w.zeros(6 * variables);
  mark(kVariableName);
  for (const Variable& v : kVariables) w.str(v.name);
  return w.take();
}

// Writes a 64-byte field padded with zeros. Names are cut at 63 bytes so that a terminating zero
// remains for readers that take the field as a C string.
void FixedName(ByteWriter& w, const std::string& name) {
  char buf[64] = {};
  std::memcpy(buf, name.data(), name.size() < 63 ? name.size() : 63);
  w.bytes(buf, 64);
}

}  // namespace

std::vector<int16_t> MakeTone(double frequency, uint32_t sampleRate, uint16_t channels, double seconds, double amplitude) {
  // A length that is negative, not a number or beyond a day is no tone: the
  // conversion to a count would be undefined or the block beyond memory.
  if (!(seconds > 0.0) || seconds > 86400.0 || channels == 0) return {};
  // The fraction of a frame is dropped. A sample rate of 0 gives no frames, so the loop that
  // divides by it does not run.
  const size_t frames = static_cast<size_t>(seconds * sampleRate);
  std::vector<int16_t> out(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / sampleRate);
    // The same value goes to each channel of the interleaved frame. Full scale is 32767 both ways,
    // so the amplitude has to stay within -1 to 1 for the result to fit 16 bits.
    for (uint16_t c = 0; c < channels; ++c) out[i * channels + c] = static_cast<int16_t>(std::lround(v * 32767.0));
  }
  return out;
}

std::vector<uint8_t> BuildGlobalSettings() {
  uint32_t code = 0;
  return BuildSettings(&code);
}

std::vector<uint8_t> BuildWaveBank(const std::string& bankName, const std::vector<BankWave>& waves, bool streaming) {
  // Streamed banks start each wave on a 2048-byte boundary, banks in memory on a 4-byte one.
  const uint32_t alignment = streaming ? 2048 : 4;
  const uint32_t count = static_cast<uint32_t>(waves.size());
  // Data offsets relative to the wave-data segment.
  std::vector<uint32_t> dataOffsets;
  uint32_t dataSize = 0;
  for (const BankWave& wave : waves) {
    // Rounds the running size up before placing a wave. In memory, waves of 3 and 5 samples take 6
    // and 10 bytes: the first sits at 0, the second at 8, and the size ends at 18.
    dataSize = (dataSize + alignment - 1) / alignment * alignment;
    dataOffsets.push_back(dataSize);
    dataSize += static_cast<uint32_t>(wave.samples.size() * 2);
  }
  // The fixed header is 12 bytes plus five segment entries of 8, hence 52; the bank data written
  // below adds up to 96. Both figures must follow any change to those writes.
  const uint32_t bankData = 52, bankDataSize = 96;
  const uint32_t metaData = bankData + bankDataSize, metaDataSize = 24 * count;
  const uint32_t names = metaData + metaDataSize, namesSize = 64 * count;
  const uint32_t waveData = (names + namesSize + alignment - 1) / alignment * alignment;

  ByteWriter w;
  w.u32(0x444E4257);  // "WBND"
  w.u32(kContentVersion);
  w.u32(kWaveBankHeaderVersion);
  const uint32_t segments[5][2] = {{bankData, bankDataSize}, {metaData, metaDataSize}, {0, 0}, {names, namesSize}, {waveData, dataSize}};
  for (const auto& s : segments) {
    w.u32(s[0]);
    w.u32(s[1]);
  }
  w.u32((streaming ? 1u : 0u) | 0x00010000u);  // type, entry names
  w.u32(count);
  FixedName(w, bankName);
  w.u32(24);  // entry metadata size
  w.u32(64);  // entry name size
  w.u32(alignment);
  w.u32(0);   // compact format (unused)
  w.zeros(8); // build time
  for (uint32_t i = 0; i < count; ++i) {
    const BankWave& wave = waves[i];
    const uint32_t frames = static_cast<uint32_t>(wave.samples.size() / (wave.channels ? wave.channels : 1));
    // The frame count sits above four flag bits, which stay zero.
    w.u32(frames << 4);
    // Channels take bits 2 to 4, the rate bits 5 to 22, the bytes per frame bits 23 to 30, and bit
    // 31 the sample width. Mono at 44100 Hz packs to 0x81158884.
    const uint32_t format = 0u /* PCM */ | (static_cast<uint32_t>(wave.channels & 7) << 2) |
                            ((wave.sampleRate & 0x3FFFF) << 5) | ((static_cast<uint32_t>(wave.channels * 2) & 0xFF) << 23) |
                            (1u << 31) /* 16-bit */;
    w.u32(format);
    w.u32(dataOffsets[i]);
    w.u32(static_cast<uint32_t>(wave.samples.size() * 2));
    w.u32(0);
    // The two last fields are loop start and loop length, so a looping wave repeats from its first
    // frame to its last.
    w.u32(wave.loop ? frames : 0);
  }
  for (const BankWave& wave : waves) FixedName(w, wave.name);
  w.zeros(waveData - w.size());
  for (uint32_t i = 0; i < count; ++i) {
    // Fills the gap up to the aligned offset computed above; the offsets grow with the waves, so
    // the difference cannot go below zero.
    w.zeros(waveData + dataOffsets[i] - w.size());
    for (int16_t s : waves[i].samples) w.u16(static_cast<uint16_t>(s));
  }
  // Completes the last 2048-byte block of a streamed file. The segment size in the header does not
  // count this padding.
  if (streaming) w.zeros((alignment - w.size() % alignment) % alignment);
  return w.take();
}

std::vector<uint8_t> BuildSoundBank(const std::string& bankName, const std::string& waveBankName,
                                    const std::vector<BankWave>& waves) {
  uint32_t pitchRpc = 0;
  // Built only to learn where the pitch curve lies; the bytes are dropped. The sounds therefore
  // fit an engine started with the image from BuildGlobalSettings.
  BuildSettings(&pitchRpc);
  const uint16_t count = static_cast<uint16_t>(waves.size());
  ByteWriter w;
  w.u32(0x4B424453);  // "SDBK"
  w.u16(kContentVersion);
  w.u16(kSoundBankTool);
  w.u16(0);    // CRC
  w.zeros(8);  // last modified
  w.u8(1);     // platform
  w.u16(count);  // simple cues
  w.u16(0);      // complex cues
  w.u16(0);
  w.u16(0);      // cue hash size
  w.u8(1);       // wave banks
  w.u16(count);  // sounds
  size_t nameLength = 0;
  for (const BankWave& wave : waves) nameLength += wave.name.size() + 1;
  w.u16(static_cast<uint16_t>(nameLength));
  w.u16(0);
  const size_t offsets = w.size();
  enum { kSimple, kComplex, kName, kUnknown, kVariation, kTransition, kWaveBankName, kHash, kNameIndex, kSound };
  // All ones means the section is absent. Sections that exist are marked as they are reached, the
  // rest keep this value.
  for (int i = 0; i < 10; ++i) w.u32(0xFFFFFFFFu);
  auto mark = [&](int which) { w.put32(offsets + 4 * which, static_cast<uint32_t>(w.size())); };
  w.put32(offsets + 4 * kUnknown, 0);
  FixedName(w, bankName);
  mark(kWaveBankName);
  FixedName(w, waveBankName);
  mark(kSound);
  // A cue finds its sound by file offset, so each offset is remembered here until the cues are
  // written after the sounds.
  std::vector<uint32_t> soundCodes;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t start = w.size();
    soundCodes.push_back(static_cast<uint32_t>(start));
    w.u8(0x01 | 0x02);  // tracks of their own, a curve on the sound
    w.u16(0);           // category "Global"
    w.u8(kUnityVolume);
    w.u16(0);           // pitch
    w.u8(0);            // priority
    // The sound's length is patched in at the end of the loop body. Each sound comes to 43 bytes,
    // the first starting at 202 and the next at 245.
    const size_t lengthAt = w.size();
    w.u16(0);
    w.u8(1);            // one track
    w.u16(7);           // curve block length, itself included
    w.u8(1);
    w.u32(pitchRpc);
    w.u8(kUnityVolume); // track volume
    // Holds the place of the absolute file offset of this track's events, filled in once the
    // filter fields are out.
    const size_t eventsAt = w.size();
    w.u32(0);
    w.u8(0);            // no filter
    w.u8(1);            // Q factor
    w.u16(0);           // filter frequency
    w.put32(eventsAt, static_cast<uint32_t>(w.size()));
    w.u8(1);            // one event: play the wave at time 0
    w.u32(1);
    w.u16(0);
    w.u8(0xFF);
    w.u8(0);
    // Cue, sound and wave share the number i, so the wave bank must be built from the same list in
    // the same order.
    w.u16(i);           // wave index
    w.u8(0);            // wave bank
    w.u8(waves[i].loop ? 255 : 0);
    w.u16(0);
    w.u16(0);
    w.put16(lengthAt, static_cast<uint16_t>(w.size() - start));
  }
  // An empty bank keeps the absent marker for its cues.
  if (count) mark(kSimple);
  for (uint16_t i = 0; i < count; ++i) {
    w.u8(0x04);  // plays a sound
    w.u32(soundCodes[i]);
  }
  mark(kName);
  for (const BankWave& wave : waves) w.str(wave.name.substr(0, 63));
  return w.take();
}

std::vector<uint8_t> BuildWav(const BankWave& wave) {
  ByteWriter w;
  const uint32_t dataSize = static_cast<uint32_t>(wave.samples.size() * 2);
  w.bytes("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 for the form type, 24 for the format chunk
  // and 8 for the data header make 36. With 100 samples it is 236 and the file 244 bytes.
  w.u32(36 + dataSize);
  w.bytes("WAVEfmt ", 8);
  w.u32(16);
  w.u16(1);
  w.u16(wave.channels);
  w.u32(wave.sampleRate);
  w.u32(wave.sampleRate * wave.channels * 2);
  w.u16(static_cast<uint16_t>(wave.channels * 2));
  w.u16(16);
  w.bytes("data", 4);
  w.u32(dataSize);
  for (int16_t s : wave.samples) w.u16(static_cast<uint16_t>(s));
  return w.take();
}

// Walks the chunks until the first data chunk that follows a valid format. The output is written
// only once all checks have passed, so a false answer leaves it unchanged; its name and loop flag
// are not touched at all.
bool ParseWav(const uint8_t* data, size_t size, BankWave* out) {
  ByteReader r(data, size);
  char tag[4];
  uint32_t riffSize = 0;
  if (!r.bytes(tag, 4) || std::memcmp(tag, "RIFF", 4) != 0 || !r.u32(&riffSize) || !r.bytes(tag, 4) ||
      std::memcmp(tag, "WAVE", 4) != 0)
    return false;
  bool haveFormat = false;
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  while (r.left() >= 8) {
    uint32_t chunkSize = 0;
    r.bytes(tag, 4);
    r.u32(&chunkSize);
    // Past this test the reads inside the chunk cannot run out of data.
    if (chunkSize > r.left()) return false;
    // Chunks are padded to even length, and the size field does not count the pad byte.
    const size_t next = r.pos() + chunkSize + (chunkSize & 1);
    if (std::memcmp(tag, "fmt ", 4) == 0) {
      uint16_t formatTag = 0, blockAlign = 0;
      uint32_t byteRate = 0;
      if (chunkSize < 16 || !r.u16(&formatTag) || !r.u16(&channels) || !r.u32(&rate) || !r.u32(&byteRate) ||
          !r.u16(&blockAlign) || !r.u16(&bits))
        return false;
      // The rate limit is the 18 bits BuildWaveBank has for it in the format word.
      if (formatTag != 1 || bits != 16 || (channels != 1 && channels != 2) || rate == 0 || rate > 0x3FFFF ||
          blockAlign != channels * 2)
        return false;
      haveFormat = true;
    } else if (std::memcmp(tag, "data", 4) == 0) {
      // The format must come first, because it supplies the channel count used here to demand
      // whole frames.
      if (!haveFormat || chunkSize % (channels * 2u) != 0) return false;
      out->channels = channels;
      out->sampleRate = rate;
      out->samples.resize(chunkSize / 2);
      for (int16_t& s : out->samples) {
        uint16_t v = 0;
        r.u16(&v);
        s = static_cast<int16_t>(v);
      }
      return true;
    }
    // Also skips extra bytes of a long format chunk. The clamp accepts a last odd chunk whose pad
    // byte is absent.
    if (!r.seek(next > size ? size : next)) return false;
  }
  return false;
}

}  // namespace pl::audio
