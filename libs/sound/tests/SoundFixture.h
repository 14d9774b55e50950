// The sound library's test fixture: the recording fake device, a scratch
// folder for the files a test writes (with the library's own writers),
// XML read from its source, and an audio manager started on the fake.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FakeAudio.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_StreamPlayer.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/Report.h"

namespace soundtest {

class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/orv_sound_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_xmlMode = CKD_XmlMng::Instance().m_uMode;
    CKD_XmlMng::Instance().m_uMode = kXmlModeParseSource;
    // SOUND_TRACE=1 shows the library's reports while a test runs.
    if (getenv("SOUND_TRACE")) ORV::SetReportHandler([](const char* text) { fputs(text, stderr); });
    // Missing albums are counted, not shown.
    s_missingAlbums = 0;
    m_savedPrompt = CKD_StreamPlayer::SetMissingFilePrompt([](const char*) { ++s_missingAlbums; });
    m_audio = std::make_unique<FakeAudio>();
    if (StartManager()) {
      ASSERT_EQ(CKD_AudioManager::InitManager(&m_audio->device, true), CKD_AudioManager::kAudioOn);
    }
  }
  void TearDown() override {
    CKD_AudioManager::Shutdown();
    CKD_AudioManager::SetFileServices(nullptr);
    m_audio.reset();
    CKD_XmlMng::Instance().m_uMode = m_xmlMode;
    CKD_StreamPlayer::SetMissingFilePrompt(m_savedPrompt);
    std::filesystem::remove_all(m_dir);
  }
  virtual bool StartManager() const { return true; }

  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  std::string Save(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  FakeWorld& World() { return m_audio->world; }
  CKD_AudioManager* Manager() const { return CKD_AudioManager::GetInstance(); }
  CKD_Mixer* Mixer() const { return Manager()->GetMixer(); }

  std::string m_dir;
  uint32_t m_xmlMode = 0;
  std::unique_ptr<FakeAudio> m_audio;
  CKD_StreamPlayer::MissingFilePrompt m_savedPrompt = nullptr;
  static inline int s_missingAlbums = 0;
};

}  // namespace soundtest
