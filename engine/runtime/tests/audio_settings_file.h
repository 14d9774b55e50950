// Test helper: the audio device's default global settings file
// (Media/Audio/XACTGlobalSettings.xgs under a folder), written by the bank
// writer for the life of the helper and removed afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pl/audio/bank.h"

class AudioSettingsFile {
 public:
  explicit AudioSettingsFile(const std::string& base = ".") : m_base(base) {
    ::mkdir((m_base + "/Media").c_str(), 0755);
    ::mkdir((m_base + "/Media/Audio").c_str(), 0755);
    const auto bytes = pl::audio::BuildGlobalSettings();
    if (FILE* f = std::fopen(Path().c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  ~AudioSettingsFile() {
    std::remove(Path().c_str());
    ::rmdir((m_base + "/Media/Audio").c_str());
    ::rmdir((m_base + "/Media").c_str());
  }
  std::string Path() const { return m_base + "/Media/Audio/XACTGlobalSettings.xgs"; }

 private:
  std::string m_base;
};
