// The sound outputs through ALSA, as the player's machine starts them: the
// ALSA library's own error lines never reach stderr, and a failure is told
// in the system's words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pl/audio/outputs.h"

namespace {

// stderr goes into a scratch file while the object lives.
class CapturedStderr {
 public:
  CapturedStderr() : path_(std::string(::testing::TempDir()) + "audio_outputs_stderr.txt") {
    std::fflush(stderr);
    saved_ = dup(2);
    if (std::FILE* f = std::fopen(path_.c_str(), "w")) {
      dup2(fileno(f), 2);
      std::fclose(f);
    }
  }
  ~CapturedStderr() {
    Restore();
    std::remove(path_.c_str());
  }
  std::string Text() {
    Restore();
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

TEST(AudioOutputs, TheSoundSystemsOwnErrorsStayQuietAndAFailureSaysWhy) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string kept = before ? before : "";
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  CapturedStderr captured;
  std::vector<pl::audio::AudioOutput> outputs;
  bool opened = false;
  const bool listed = pl::audio::ListAudioOutputs(&outputs);
  for (const auto& output : outputs) opened = pl::audio::TryOpenAudioOutput(output) || opened;
  const std::string error = pl::audio::AudioOutputError();
  const std::string printed = captured.Text();
  if (before)
    setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
  if (!listed || !opened) {
    EXPECT_FALSE(error.empty()) << "a failure without a reason";
  }
  std::printf("outputs %s, opened %s; reason: '%s'\n", listed ? "listed" : "not listed", opened ? "yes" : "no",
              error.c_str());
}

}  // namespace
