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
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pl/audio/bank.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

struct Bank {
  std::string stem;
  bool streaming = false;
  std::vector<pl::audio::BankWave> waves;
};

bool WriteBank(const Bank& bank, const std::string& out) {
  if (bank.stem.empty()) return true;
  return WriteFile(out + "/" + bank.stem + ".xwb", pl::audio::BuildWaveBank(bank.stem, bank.waves, bank.streaming)) &&
         WriteFile(out + "/" + bank.stem + ".xsb", pl::audio::BuildSoundBank(bank.stem, bank.stem, bank.waves));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: xactbuild <source.txt> <output folder>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "xactbuild: cannot read " << argv[1] << "\n";
    return 1;
  }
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
      if (!(words >> file) || !WriteFile(out + "/" + file, pl::audio::BuildGlobalSettings())) return fail("settings not written");
    } else if (verb == "bank") {
      if (!WriteBank(bank, out)) return fail("bank not written");
      bank = Bank();
      std::string mode;
      if (!(words >> bank.stem)) return fail("bank needs a name");
      bank.streaming = (words >> mode) && mode == "streaming";
    } else if (verb == "tone" || verb == "wav") {
      pl::audio::BankWave wave;
      std::string rest;
      if (!(words >> wave.name) || wave.name.size() > 63) return fail("a wave needs a name of at most 63 characters");
      if (verb == "tone") {
        double hz = 0, seconds = 0;
        unsigned channels = 0;
        if (!(words >> hz >> seconds >> channels) || channels < 1 || channels > 2) return fail("tone <name> <hz> <s> <1|2>");
        wave.channels = static_cast<uint16_t>(channels);
        wave.samples = pl::audio::MakeTone(hz, wave.sampleRate, wave.channels, seconds);
      } else {
        std::string file;
        if (!(words >> file)) return fail("wav <name> <file>");
        std::ifstream wav(base + "/" + file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
        std::string name = wave.name;
        if (!pl::audio::ParseWav(bytes.data(), bytes.size(), &wave)) return fail("not a 16-bit PCM WAVE file: " + file);
        wave.name = name;
      }
      wave.loop = (words >> rest) && rest == "loop";
      if (bank.stem.empty()) return fail("a wave outside a bank");
      bank.waves.push_back(wave);
    } else if (verb == "savewav") {
      std::string name, file;
      if (!(words >> name >> file)) return fail("savewav <name> <file>");
      bool found = false;
      for (const auto& wave : bank.waves)
        if (wave.name == name) found = WriteFile(out + "/" + file, pl::audio::BuildWav(wave));
      if (!found) return fail("no wave " + name + " in this bank");
    } else {
      return fail("unknown line: " + verb);
    }
  }
  if (!WriteBank(bank, out)) return fail("bank not written");
  return 0;
}
