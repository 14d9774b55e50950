// The race audio tests' fixture: the sound library's recording fake
// device and audio manager, the game file layer (struct scripts come
// through it) with a scratch folder as the working directory, writers for
// the small libraries and scripts a test needs, and fake vehicles that
// carry a sound component and the record it reads.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "gamelib/raceaudio/IKD_SoundRace.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/SoundDataWriter.h"
#include "libs/sound/SoundReport.h"
#include "libs/sound/tests/FakeAudio.h"
#include "libs/xmllib/XmlFile.h"

namespace raceaudiotest {

using soundtest::FakeAudio;
using soundtest::LowerStem;
using soundtest::VoiceState;

// Stands in for everything around the race's sound code, so a test can drive it without a game, a
// sound card or shipped data. A test writes small libraries and scripts with Library() and Save(),
// fills the public fields of the two fakes, and reads the result back through Voices() and
// LogHas(). The fixture swaps process-wide state in SetUp() and puts it back in TearDown(), so the
// order of steps in both matters.
struct FakeSoundVehicle : IKD_SoundVehicle {
  FakeSoundVehicle() : component(this) {}
  CKD_SoundComponent* GetSoundComponent() override { return &component; }
  const SKD_VehicleSoundState& GetSoundState() const override { return state; }
  // Declared before component, so it is already built when the component's constructor receives
  // this, and it is destroyed after the component.
  SKD_VehicleSoundState state;
  CKD_SoundComponent component;
};

struct FakeSoundRace : IKD_SoundRace {
  int32_t GetCameraKind() const override { return cameraKind; }
  ORV::GVector3 GetCameraPosition() const override { return camera; }
  ORV::GVector3 GetCameraLook() const override { return {0.0f, 0.0f, 1.0f}; }
  bool IsStarted() const override { return started; }
  bool HasTwoListeners() const override { return twoListeners; }
  // Animated targets by name (any letter case), in ordinal order; a NaN
  // x: "cannot tell".
  int32_t FindAnimatedTarget(const char* name) const override {
    // A target's ordinal is its index in targets, so inserting or erasing entries shifts ordinals
    // handed out earlier. With duplicate names the first one wins.
    for (size_t i = 0; i < targets.size(); ++i)
      if (SoundLib::SameName(targets[i].first.c_str(), name)) return static_cast<int32_t>(i);
    return -1;
  }
  bool GetAnimatedTargetPosition(int32_t ordinal, ORV::GVector3* position) const override {
    // The range test comes first because the NaN test indexes the vector. Only a NaN differs from
    // itself; in both refusals *position is left untouched.
    if (ordinal < 0 || ordinal >= static_cast<int32_t>(targets.size()) || targets[ordinal].second.x != targets[ordinal].second.x)
      return false;
    *position = targets[ordinal].second;
    return true;
  }
  std::vector<std::pair<std::string, ORV::GVector3>> targets;
  int32_t cameraKind = 2;
  ORV::GVector3 camera{0.0f, 0.0f, 0.0f};
  bool started = true, twoListeners = false;
};

// An aggregate with a default: {"Pop"} gives a 3-D sample, {"Flat", false} a plain one.
struct SampleSpec {
  std::string name;
  bool is3D = true;
};

class RaceAudioFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp() replaces the X characters in place.
    char dir[] = "/tmp/orv_raceaudio_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    // Saved before the change below, since TearDown() must return there before it deletes the
    // scratch folder.
    m_oldCwd = std::filesystem::current_path().string();
    std::filesystem::current_path(m_dir);
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    // Save() writes into the scratch folder, which is now the working directory, so the next line
    // can load the file by its bare name.
    Save("empty.lst", "");
    ASSERT_TRUE(CMixerRTLib::LoadValidLibs("empty.lst"));
    m_xmlMode = CKD_XmlMng::Instance().m_uMode;
    CKD_XmlMng::Instance().m_uMode = kXmlModeParseSource;
    // The log is static and outlives a test, so lines of the previous test would otherwise satisfy
    // LogHas() in this one.
    s_log().clear();
    // The lambda captures nothing and so cannot reach fixture members; this is why the log sits
    // behind a static function.
    m_oldSink = RaceAudio::SetLogSink([](const char* line) { s_log().push_back(line); });
    m_audio = std::make_unique<FakeAudio>();
    // The manager is given a pointer into m_audio, so the fake must be built before this call and
    // outlive Shutdown().
    ASSERT_EQ(CKD_AudioManager::InitManager(&m_audio->device, true), CKD_AudioManager::kAudioOn);
    CKD_SoundComponent::ResetShared();
  }
  void TearDown() override {
    // Goes first, while the audio manager and the fake device behind its sounds still exist.
    CKD_SoundManager::DestroyInstance();
    CKD_SoundComponent::ResetShared();
    CKD_AudioManager::Shutdown();
    m_audio.reset();
    // Restored only after the shutdown steps, so whatever they log still goes to the test's log.
    RaceAudio::SetLogSink(m_oldSink);
    CKD_XmlMng::Instance().m_uMode = m_xmlMode;
    CMixerRTLib::ResetCache();
    FreeStaticResources();
    std::filesystem::current_path(m_oldCwd);
    std::filesystem::remove_all(m_dir);
  }

  static std::vector<std::string>& s_log() {
    static std::vector<std::string> log;
    return log;
  }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  std::string Save(const std::string& name, const std::string& text) const {
    // Lets a name contain subfolders; existing folders are no error.
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    // Binary mode keeps the line ends as given. An existing file is replaced, and the temporary
    // stream closes at the end of the statement, so the file is complete before its path is
    // returned.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  // A sound library of the fake device: its wave-pack XML and its bank.
  std::string Library(const std::string& stem, const std::vector<SampleSpec>& samples) {
    // Entries and names are filled in step, so a sample's place in the list is the index a script
    // uses: in {"Low", "High", "Whine"} the last is 2.
    std::vector<SoundLib::WavePackEntry> entries;
    std::vector<std::string> names;
    for (const SampleSpec& s : samples) {
      SoundLib::WavePackEntry e;
      e.resource = s.name;
      e.file = s.name + ".wav";
      e.is3D = s.is3D;
      e.category = 4;
      entries.push_back(e);
      names.push_back(s.name);
    }
    const std::string path = Save(stem + ".xml", SoundLib::WriteWavePackXml(entries));
    // The bank is keyed by the lowered stem of the XML's path. Calling Library() again with the
    // same stem replaces both the XML and the bank.
    m_audio->world.banks[LowerStem(path)] = names;
    return Path(stem);
  }
  // The live voices playing a sample of that name.
  std::vector<std::shared_ptr<VoiceState>> Voices(const std::string& sample, bool playingOnly = false) const {
    // The result shares ownership, so a voice can still be inspected after the code under test
    // lets go of it. Stopped voices count too, unless playingOnly is set.
    std::vector<std::shared_ptr<VoiceState>> out;
    for (auto& v : m_audio->world.voices)
      if (v->alive && v->wave && std::string(v->wave->GetName().c_str()) == sample &&
          (!playingOnly || v->status == ORV::eSoundStatus_Playing))
        out.push_back(v);
    return out;
  }
  bool LogHas(const std::string& line) const {
    // Compares whole lines, so a test must spell out the full text, paths included.
    for (const std::string& l : s_log())
      if (l == line) return true;
    return false;
  }

  std::string m_dir, m_oldCwd;
  uint32_t m_xmlMode = 0;
  RaceAudio::LogSink m_oldSink = nullptr;
  std::unique_ptr<FakeAudio> m_audio;
};

// One wave-form structure of an engine or wheel script: a rising pitch
// ratio from lo to hi over rpm (or intensity) x0..x1, full gain.
inline std::string WaveFormText(int sample, float x0, float x1, float lo, float hi, const std::string& extra = "") {
  // The extra keys go before the points, inside the same structure.
  std::string s = "iWaveFormSampleIndex " + std::to_string(sample) + "\n" + extra;
  for (int i = 0; i < 7; ++i) {
    // Dividing by 6 makes the seven points span both ends: for 1000..11000 and ratios 0.5..2, the
    // first is (1000, 0.5), the fourth (6000, 1.25) and the last (11000, 2).
    const float x = x0 + (x1 - x0) * static_cast<float>(i) / 6.0f;
    const float y = lo + (hi - lo) * static_cast<float>(i) / 6.0f;
    s += "fWaveFormFreqPoint" + std::to_string(i + 1) + "X " + std::to_string(x) + "\n";
    s += "fWaveFormFreqPoint" + std::to_string(i + 1) + "Y " + std::to_string(y) + "\n";
    s += "fWaveFormGainPoint" + std::to_string(i + 1) + "X " + std::to_string(x) + "\n";
    s += "fWaveFormGainPoint" + std::to_string(i + 1) + "Y 1\n";
  }
  // Each text closes its own structure, so several can be joined to follow one another in a
  // script.
  return s + "iWaveFormLowFreqHold 1\niWaveFormHighFreqHold 1\niWaveFormLowGainHold 1\niWaveFormHighGainHold 1\n"
             "EndStruct\n";
}

}  // namespace raceaudiotest
