// A recording fake of the engine's audio device for the sound library's
// tests: voices of the three sound classes (registered under the engine's
// class ids while a FakeAudio lives), wave banks that open for the stems
// a test declares, the listener and the device's switches. Every voice
// leaves a state record the test reads after the voice is gone.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime/AudioDevice.h"
#include "engine/runtime/SoundManager.h"
#include "engine/runtime/XListener.h"
#include "engine/runtime/XSound2D.h"
#include "engine/runtime/XSound3D.h"
#include "engine/runtime/XSoundStream.h"
#include "engine/runtime/XWave.h"
#include "orv/Memory.h"
#include "orv/Registry.h"
#include "pl/audio/audio.h"

namespace soundtest {

// Stands in for the audio device by recording calls instead of making sound. FakeAudio publishes
// its world through World() and registers a factory for three class ids; a voice built by one adds
// its shared state record to that world and writes later calls into it. Tests declare files and
// banks in the world before the code under test opens them, then read the records or change a
// status by hand. No clock runs here: a playing voice stays playing until a call or a test changes
// it.
struct VoiceState {
  unsigned classId = 0;
  bool alive = true;
  std::string file;               // InitializeFromFile's path
  const ORV::CXWave* wave = nullptr;
  ORV::eSoundStatus status = ORV::eSoundStatus_None;
  bool loop = false;
  float volume = 1.0f, pitch = 1.0f, priority = 0.0f;
  std::vector<float> volumes;     // every SetVolume
  int plays = 0, stops = 0, pauses = 0;
};

// Gives the key under which banks are declared and looked up: "Music\Keys.ALB" becomes
// "music/keys". Backslashes are turned first, so that the search for the last slash sees them too.
inline std::string LowerStem(const std::string& path) {
  std::string s = path;
  std::replace(s.begin(), s.end(), '\\', '/');
  const size_t slash = s.rfind('/');
  const size_t dot = s.rfind('.');
  // A dot before the last slash belongs to a folder, so "/tmp/v1.2/pack" keeps its whole name.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.erase(dot);
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Holds what the fakes can open and what they were asked to do. The shared pointers keep a voice's
// record readable after the voice is destroyed. Paths in files must match exactly, case included,
// while banks go by LowerStem.
struct FakeWorld {
  std::vector<std::shared_ptr<VoiceState>> voices;
  std::set<std::string> files;                              // files voices can open
  std::map<std::string, std::vector<std::string>> banks;    // lower stem -> wave names
  std::vector<std::string> bankOpens;
  bool recordVolumes = true;  // benchmarks turn the volume log off

  // Keeps creation order, so the last element is the newest living voice of that class.
  std::vector<std::shared_ptr<VoiceState>> Alive(unsigned classId) const {
    std::vector<std::shared_ptr<VoiceState>> out;
    for (auto& v : voices)
      if (v->alive && v->classId == classId) out.push_back(v);
    return out;
  }
};

// Returns a reference to the pointer, so that FakeAudio can set and clear it. It is null while no
// FakeAudio lives, which is why the fakes test it before use.
inline FakeWorld*& World() {
  static FakeWorld* w = nullptr;
  return w;
}

// The base is a parameter because the 3-D voice has to be a real CXSound3D, while the 2-D and
// stream voices need no more than ISound. Those two share one instantiation and differ by the id
// they are given.
template <class Base>
class FakeVoice : public Base {
 public:
  explicit FakeVoice(unsigned id) : m_s(std::make_shared<VoiceState>()) {
    m_s->classId = id;
    // Without a world the voice still works, but its record then dies with it.
    if (World()) World()->voices.push_back(m_s);
  }
  ~FakeVoice() override { m_s->alive = false; }

  using Base::Initialize;
  unsigned GetClassId() const override { return m_s->classId; }
  // The cast is unchecked: the wave handed in must be a CXWave, as those from FakeBank are.
  bool Initialize(ORV::IWave* w) override { return Initialize(static_cast<ORV::CXWave*>(w)); }
  bool Initialize(ORV::CXWave* w) override {
    if (!w) return false;
    m_s->wave = w;
    m_s->status = ORV::eSoundStatus_Stopped;
    return true;
  }
  bool InitializeFromFile(const char* path) override {
    // A file the test did not declare fails to open and leaves the record untouched, with its
    // status still None.
    if (!World() || !path || !World()->files.count(path)) return false;
    m_s->file = path;
    m_s->status = ORV::eSoundStatus_Stopped;
    return true;
  }
  int Update() override { return 0; }
  void Terminate() override { m_s->status = ORV::eSoundStatus_None; }
  void Play() override {
    m_s->status = ORV::eSoundStatus_Playing;
    ++m_s->plays;
  }
  void Stop() override {
    // A voice that was not initialized, or was terminated, stays at None; the call is counted all
    // the same.
    if (m_s->status != ORV::eSoundStatus_None) m_s->status = ORV::eSoundStatus_Stopped;
    ++m_s->stops;
  }
  void Pause() override {
    m_s->status = ORV::eSoundStatus_Paused;
    ++m_s->pauses;
  }
  ORV::eSoundStatus GetStatus() override { return m_s->status; }
  void SetLoop(bool loop) override { m_s->loop = loop; }
  bool GetLoop() const override { return m_s->loop; }
  // The store is all a call costs, as on a device; the log's growth is
  // out of line, so that the call saves no registers for it.
  void SetVolume(float v) override {
    m_s->volume = v;
    if (World() && World()->recordVolumes) LogVolume(*m_s, v);
  }
  float GetVolume() const override { return m_s->volume; }
  void SetPitch(float p) override { m_s->pitch = p; }
  float GetPitch() const override { return m_s->pitch; }
  void SetPriority(float p) override { m_s->priority = p; }
  float GetPriority() const override { return m_s->priority; }
  void SetPan(float) override {}
  float GetPan() const override { return 0.0f; }
  int GetBaseFrequency() const override { return 44100; }
  uint8_t GetChannelsCount() const override { return 1; }
  void SetCursorPosition(float) override {}
  float GetCursorPosition() const override { return 0.0f; }

  std::shared_ptr<VoiceState> m_s;

 private:
  __attribute__((noinline)) static void LogVolume(VoiceState& s, float v) { s.volumes.push_back(v); }
};

// Makes one named wave, without samples, for each name declared under the bank's stem. The bank
// holds a reference to each wave until Close, so a pointer from GetWave is borrowed.
class FakeBank : public ORV::IWaveBank {
 public:
  ~FakeBank() override { Close(); }
  bool Open(const ORV::TString<char>& name, bool) override {
    if (!World()) return false;
    // Logged before the lookup, so attempts that fail appear in bankOpens too.
    World()->bankOpens.push_back(name.c_str());
    auto it = World()->banks.find(LowerStem(name.c_str()));
    if (it == World()->banks.end()) return false;
    for (const std::string& w : it->second) {
      ORV::CXWave* wave = ORV::GMemNew<ORV::CXWave>(ORV::gmem, __FILE__, __LINE__, __func__);
      wave->SetName(ORV::TString<char>(w.c_str()));
      m_waves.push_back(wave);
    }
    return true;
  }
  bool Save(const ORV::TString<char>&) override { return false; }
  void Close() override {
    for (ORV::CXWave* w : m_waves) w->Release();
    m_waves.clear();
  }
  bool AddWave(const ORV::TString<char>&, ORV::IWave*) override { return false; }
  ORV::IWave* AddWave(const ORV::TString<char>&, const ORV::TString<char>&) override { return nullptr; }
  const ORV::CXWave* GetWave(int index) const override {
    return index >= 0 && index < static_cast<int>(m_waves.size()) ? m_waves[index] : nullptr;
  }
  const ORV::CXWave* GetWave(const ORV::TString<char>& name) const override {
    // Wave names compare with case, unlike the bank's own name; of two equal names the first is
    // found.
    for (ORV::CXWave* w : m_waves)
      if (std::string(w->GetName().c_str()) == name.c_str()) return w;
    return nullptr;
  }
  unsigned GetNumWaves() const override { return static_cast<unsigned>(m_waves.size()); }

 private:
  std::vector<ORV::CXWave*> m_waves;
};

// Answers success to the device calls and keeps the speaker and reverb settings it receives. Tests
// may change m_params, such as mute, before they start a manager on it.
class FakeDevice : public ORV::IAudioDevice {
 public:
  FakeDevice() { m_params = {}; }
  ORV::eAudioDeviceResult Initialize(const ORV::SAudioParams*, ORV::CEngine*) override {
    return ORV::eAudioDeviceResult_Success;
  }
  ORV::eAudioDeviceResult Terminate() override { return ORV::eAudioDeviceResult_Success; }
  ORV::eAudioDeviceResult Update() override { return ORV::eAudioDeviceResult_Success; }
  ORV::eAudioDeviceResult Render(ORV::CRenderDevice*) override { return ORV::eAudioDeviceResult_Success; }
  const ORV::SAudioParams& GetAudioParams() const override { return m_params; }
  ORV::ISoundListener* GetListener() override { return &m_listener; }
  void SetSpeakerConfig(int32_t config) override { speakerConfigs.push_back(config); }
  // The last choice received, or 0 before the first one.
  int32_t GetSpeakerConfig() const override { return speakerConfigs.empty() ? 0 : speakerConfigs.back(); }
  void SetCoordSystemType(ORV::eCoordSystemType) override {}
  ORV::eCoordSystemType GetCoordSystemType() const override { return ORV::eCoordSystem_LeftHanded; }
  bool TitleHasPlaybackControl() const override { return control; }
  void SetFMVAudioOverride(bool) override {}
  ORV::ISound* CreateSound(unsigned id) override { return ORV::CSoundManager::Create(id); }
  ORV::IWave* CreateWave() override { return nullptr; }
  ORV::IWaveBank* CreateWaveBank() override { return ORV::GMemNew<FakeBank>(ORV::gmem, __FILE__, __LINE__, __func__); }
  // Every room the device was handed, in order (wet 0 and on false: none).
  struct ReverbCall {
    bool on = false;
    pl::audio::Reverb room;
  };
  bool SetReverb(const pl::audio::Reverb* room) override {
    ReverbCall call;
    call.on = room != nullptr;
    // The room is copied, so the entry stays valid after the caller's room is gone. A null room
    // leaves the default room in the entry with on false.
    if (room) call.room = *room;
    reverbs.push_back(call);
    return true;
  }
  std::vector<ReverbCall> reverbs;

  ORV::SAudioParams m_params;
  ORV::CXListener m_listener;
  std::vector<int32_t> speakerConfigs;
  bool control = true;
};

// Installs the fake voices under the engine's class ids for its lifetime.
class FakeAudio {
 public:
  FakeAudio() {
    // The world has to be published before a voice is created, or the voice's record would not be
    // listed.
    World() = &world;
    auto* registry = ORV::TRegistry<ORV::ISound>::GetInstance();
    registry->Register(ORV::CXSound2D::kClassId, &Make2D);
    registry->Register(ORV::CXSound3D::kClassId, &Make3D);
    registry->Register(ORV::CXSoundStream::kClassId, &MakeStream);
  }
  ~FakeAudio() {
    // Cleared because the world is a member and dies with this object; a voice that outlives it
    // then finds null instead of a dangling pointer.
    World() = nullptr;
    ORV::RegisterSoundClasses();
  }
  FakeWorld world;
  FakeDevice device;

 private:
  // Factories take no arguments, so each one passes on the class id its voice must report.
  static ORV::ISound* Make2D() {
    return ORV::GMemNew<FakeVoice<ORV::ISound>>(ORV::gmem, __FILE__, __LINE__, __func__, ORV::CXSound2D::kClassId);
  }
  static ORV::ISound* Make3D() {
    return ORV::GMemNew<FakeVoice<ORV::CXSound3D>>(ORV::gmem, __FILE__, __LINE__, __func__, ORV::CXSound3D::kClassId);
  }
  static ORV::ISound* MakeStream() {
    return ORV::GMemNew<FakeVoice<ORV::ISound>>(ORV::gmem, __FILE__, __LINE__, __func__,
                                                 ORV::CXSoundStream::kClassId);
  }
};

}  // namespace soundtest
