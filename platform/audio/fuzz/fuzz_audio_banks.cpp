// libFuzzer target: outside bytes as each bank kind through the checker and,
// when it accepts them, into the audio library's readers (silent output);
// and as a WAVE file through the layer's reader.
#include <cstdlib>
#include <vector>

#include "pl/audio/audio.h"
#include "pl/audio/bank.h"
#include "pl/fuzz_seeds.h"

namespace {

// Each kind of file the bank writer writes: settings, a wave bank and its
// sound bank (in memory and streaming), and a WAVE file.
void WriteSeeds(const char* dir) {
  using namespace pl::audio;
  const std::vector<BankWave> waves = {{"a", 8000, 1, false, MakeTone(440, 8000, 1, 0.01)},
                                       {"b", 8000, 2, true, MakeTone(220, 8000, 2, 0.01)}};
  plfuzzseeds::Write(dir, "settings.xgs", BuildGlobalSettings());
  plfuzzseeds::Write(dir, "bank.xwb", BuildWaveBank("B", waves, false));
  plfuzzseeds::Write(dir, "streaming.xwb", BuildWaveBank("S", waves, true));
  plfuzzseeds::Write(dir, "bank.xsb", BuildSoundBank("B", "B", waves));
  plfuzzseeds::Write(dir, "tone.wav", BuildWav(waves[0]));
}

}  // namespace

PL_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pl::audio;
  static std::vector<uint8_t> settings = BuildGlobalSettings();
  static Engine* engine = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return Layer().CreateEngine(settings.data(), settings.size(), 2, 250);
  }();
  BankWave wave;
  ParseWav(data, size, &wave);
  std::vector<uint8_t> copy(data, data + size);
  if (Engine* e = Layer().CreateEngine(copy.data(), copy.size(), 2, 250)) Layer().DestroyEngine(e);
  if (!engine) return 0;
  if (WaveBank* bank = Layer().CreateInMemoryWaveBank(engine, copy.data(), copy.size())) {
    // The same bytes as its sound bank too: a bank pair from one input.
    if (SoundBank* sounds = Layer().CreateSoundBank(engine, bank, copy.data(), copy.size())) Layer().DestroySoundBank(sounds);
    Layer().DestroyWaveBank(bank);
  }
  // A sound bank against a valid wave bank.
  static std::vector<BankWave> waves = {{"w", 8000, 1, false, MakeTone(440, 8000, 1, 0.01)}};
  static std::vector<uint8_t> xwb = BuildWaveBank("W", waves, false);
  static WaveBank* fixed = Layer().CreateInMemoryWaveBank(engine, xwb.data(), xwb.size());
  if (SoundBank* sounds = Layer().CreateSoundBank(engine, fixed, copy.data(), copy.size())) {
    if (Cue* cue = Layer().PrepareCue(sounds, 0, 0)) Layer().CueDestroy(cue);
    Layer().DestroySoundBank(sounds);
  }
  return 0;
}
