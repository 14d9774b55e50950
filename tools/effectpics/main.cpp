// effectpics: paints the car effects' particle and ground-mark pictures
// listed in a text file (the format is told in
// gamelib/racerender/effects/CarEffectPictures.h) as 32-bit TGA or DDS files in
// <folder>.
//
//   effectpics <list.txt> <folder>
//
// Exit codes: 0 written, 1 unreadable or malformed list (the message names
// the line) or a failed write, 2 usage.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "gamelib/racerender/effects/CarEffectPictures.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: effectpics <list.txt> <folder>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "effectpics: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<CarEffects::SKD_PictureLine> pictures;
  std::string error;
  if (!CarEffects::ReadPictureList(text.str(), &pictures, &error)) {
    std::cerr << "effectpics: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  for (const CarEffects::SKD_PictureLine& p : pictures) {
    std::vector<uint8_t> file;
    const std::string path = std::string(argv[2]) + "/" + CarEffects::PictureFileName(p);
    FILE* out = CarEffects::MakePicture(p, &file) ? std::fopen(path.c_str(), "wb") : nullptr;
    const bool written = out && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (!out || std::fclose(out) != 0 || !written) {
      std::cerr << "effectpics: cannot write \"" << path << "\"\n";
      return 1;
    }
  }
  return 0;
}
