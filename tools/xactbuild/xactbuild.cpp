// xactbuild: the sound-bank builder's command line.
//   xactbuild <source.txt> <output folder>
// The source is a list of lines (blank lines and '#' comments ignored):
//   settings <file.xgs>                   the global settings
//   bank <stem> [streaming]               starts a bank pair <stem>.xwb/.xsb
//   tone <name> <hz> <seconds> <channels> [loop]   a generated sine tone
//   wav <name> <file.wav> [loop]          a RIFF WAVE file (16-bit PCM),
//                                         relative to the source's folder
//   savewav <name> <file.wav>             also writes the bank's wave <name>
// Every wave becomes one cue of the bank's sound bank, named as the wave.
// A tone lasts more than 0 and at most 600 seconds at 1 Hz to 20 kHz. The
// files of a run are written together at its end: a failed write leaves
// every file that was there before as it was.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pl/audio/bank.h"
#include "tools/toolsupport/ToolIO.h"

namespace {

constexpr double kMaxToneSeconds = 600.0;

struct Bank {
  std::string stem;
  bool streaming = false;
  std::vector<pl::audio::BankWave> waves;
};

void AddBank(const Bank& bank, const std::string& out, toolio::COutputs* outputs) {
  if (bank.stem.empty()) return;
  outputs->Add(out + "/" + bank.stem + ".xwb", pl::audio::BuildWaveBank(bank.stem, bank.waves, bank.streaming));
  outputs->Add(out + "/" + bank.stem + ".xsb", pl::audio::BuildSoundBank(bank.stem, bank.stem, bank.waves));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: xactbuild <source.txt> <output folder>\n";
    return 2;
  }
  std::string source, error;
  if (!toolio::ReadSource(argv[1], &source, &error)) {
    std::cerr << "xactbuild: " << error << "\n";
    return 1;
  }
  std::istringstream in(source);
  toolio::COutputs outputs;
  std::string base(argv[1]);
  base = base.find('/') == std::string::npos ? "." : base.substr(0, base.rfind('/'));
  const std::string out = argv[2];
  Bank bank;
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    std::cerr << argv[1] << ":" << number << ": " << why << "\n";
    return 1;
  };
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    if (verb == "settings") {
      std::string file;
      if (!(words >> file)) return fail("settings <file.xgs>");
      outputs.Add(out + "/" + file, pl::audio::BuildGlobalSettings());
    } else if (verb == "bank") {
      AddBank(bank, out, &outputs);
      bank = Bank();
      std::string mode;
      if (!(words >> bank.stem)) return fail("bank needs a name");
      bank.streaming = (words >> mode) && mode == "streaming";
    } else if (verb == "tone" || verb == "wav") {
      pl::audio::BankWave wave;
      std::string rest;
      if (!(words >> wave.name) || wave.name.size() > 63) return fail("a wave needs a name of at most 63 characters");
      if (verb == "tone") {
        std::string hzText, secondsText, channelsText;
        double hz = 0, seconds = 0;
        long long channels = 0;
        if (!(words >> hzText >> secondsText >> channelsText) || !toolio::ParseNumber(hzText, 1.0, 20000.0, &hz) ||
            !toolio::ParseNumber(secondsText, 0.0, kMaxToneSeconds, &seconds) || !(seconds > 0.0) ||
            !toolio::ParseInt(channelsText, 1, 2, &channels))
          return fail("tone <name> <hz 1-20000> <seconds, above 0 and at most 600> <1|2>");
        wave.channels = static_cast<uint16_t>(channels);
        wave.samples = pl::audio::MakeTone(hz, wave.sampleRate, wave.channels, seconds);
      } else {
        std::string file;
        if (!(words >> file)) return fail("wav <name> <file>");
        std::string bytes;
        if (!toolio::ReadSource(base + "/" + file, &bytes, &error)) return fail(error);
        std::string name = wave.name;
        if (!pl::audio::ParseWav(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &wave))
          return fail("not a 16-bit PCM WAVE file: " + file);
        wave.name = name;
      }
      wave.loop = (words >> rest) && rest == "loop";
      if (bank.stem.empty()) return fail("a wave outside a bank");
      bank.waves.push_back(wave);
    } else if (verb == "savewav") {
      std::string name, file;
      if (!(words >> name >> file)) return fail("savewav <name> <file>");
      const pl::audio::BankWave* found = nullptr;
      for (const auto& wave : bank.waves)
        if (wave.name == name) found = &wave;
      if (!found) return fail("no wave " + name + " in this bank");
      outputs.Add(out + "/" + file, pl::audio::BuildWav(*found));
    } else {
      return fail("unknown line: " + verb);
    }
  }
  AddBank(bank, out, &outputs);
  if (!outputs.Commit(&error)) {
    std::cerr << "xactbuild: " << error << "\n";
    return 1;
  }
  return 0;
}
