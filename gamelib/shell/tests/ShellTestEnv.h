// The fixture of the shell's tests that build settings: a scratch folder
// made the working directory with the game file layer set up (the language
// file is read from it), every neighbour faked, and the engine given to the
// shell.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/Engine.h"
#include "gamelib/files/tests/files_test_support.h"
#include "gamelib/shell/app/ShellEngine.h"
#include "gamelib/shell/tests/ShellFakes.h"

namespace shelltest {

// Language records in the struct-script text form, in the file's own
// order: English, German, French, Spanish, Italian.
inline std::string LanguageFile(int records = 5) {
  static const char* dirs[] = {"ENG", "GER", "FRA", "SPA", "ITA"};
  std::string text = "TXT1" + std::to_string(records) + "\n";
  for (int i = 0; i < records && i < 5; ++i)
    text += std::string("szDir ") + dirs[i] + "\ndwLangCode " + std::to_string(9 + i) + "\niKmUnit " +
            std::to_string(i == 0 ? 0 : 1) + "\nEndStruct\n";
  return text;
}

class ShellEnv : public files_test::FilesEnv {
 protected:
  void SetUp() override {
    files_test::FilesEnv::SetUp();
    Write("Data/loc_e.dat", LanguageFile());
    Shell::SetEngine(&engine);
  }
  void TearDown() override {
    Shell::SetEngine(nullptr);
    files_test::FilesEnv::TearDown();
  }
  static std::string LanguageFolder() {
    char folder[260];
    GetLanguageFolder(folder, sizeof folder);
    return folder;
  }

  Fakes fakes;
  ORV::CEngine engine;
};

}  // namespace shelltest
