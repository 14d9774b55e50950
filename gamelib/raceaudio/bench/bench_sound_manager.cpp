// The race sound manager's frame on the recording fake device: 27 bikes
// (the listener and ten others at full level, engines of four wave forms,
// wheel sets) against the bare CKD_WaveForm::Update calls of the same
// engines and wheels (goal: at most 2x). No allocation per frame after the
// first: the frames' benchmarks count the allocations of their timed
// loops and fail when there are any.
#include <benchmark/benchmark.h>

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
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "gamelib/raceaudio/VOS_CarEngineSound.h"
#include "gamelib/raceaudio/VOS_CarWheelsSoundManager.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_WaveForm.h"
#include "libs/sound/SoundDataWriter.h"
#include "libs/sound/bench/AllocationCount.h"
#include "libs/sound/bench/InstructionCount.h"
#include "libs/sound/tests/FakeAudio.h"
#include "libs/xmllib/XmlFile.h"

namespace {

struct BenchVehicle : IKD_SoundVehicle {
  BenchVehicle() : component(this) {}
  CKD_SoundComponent* GetSoundComponent() override { return &component; }
  const SKD_VehicleSoundState& GetSoundState() const override { return state; }
  SKD_VehicleSoundState state;
  CKD_SoundComponent component;
};

std::string BenchForm(int sample, float x0, float x1) {
  std::string s = "iWaveFormSampleIndex " + std::to_string(sample) + "\n";
  for (int i = 0; i < 7; ++i) {
    const float x = x0 + (x1 - x0) * static_cast<float>(i) / 6.0f;
    s += "fWaveFormFreqPoint" + std::to_string(i + 1) + "X " + std::to_string(x) + "\nfWaveFormFreqPoint" +
         std::to_string(i + 1) + "Y " + std::to_string(0.5f + i * 0.25f) + "\n";
    s += "fWaveFormGainPoint" + std::to_string(i + 1) + "X " + std::to_string(x) + "\nfWaveFormGainPoint" +
         std::to_string(i + 1) + "Y 0.8\n";
  }
  return s + "iWaveFormLowFreqHold 1\niWaveFormHighFreqHold 1\niWaveFormLowGainHold 1\niWaveFormHighGainHold 1\nEndStruct\n";
}

// 27 bikes on a line 3 m apart, the first the player's and the listener's.
struct BenchRace {
  explicit BenchRace(bool withEnvironment = true) {
    char dir[] = "/tmp/orv_ra_bench_XXXXXX";
    m_dir = mkdtemp(dir) ? dir : "/tmp";
    m_cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(m_dir);
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    // Loose files only: an empty list of valid archives.
    std::ofstream("empty.lst").close();
    CMixerRTLib::LoadValidLibs("empty.lst");
    CKD_XmlMng::Instance().m_uMode = kXmlModeParseSource;
    audio.world.recordVolumes = false;
    CKD_AudioManager::InitManager(&audio.device, false);
    std::vector<SoundLib::WavePackEntry> waves;
    for (const char* n : {"A", "B", "C", "D", "Roll", "Hit", "Scrape", "Crowd0", "Crowd1", "Cheer"}) {
      SoundLib::WavePackEntry e;
      e.resource = n;
      e.file = std::string(n) + ".wav";
      e.is3D = true;
      waves.push_back(e);
      audio.world.banks[soundtest::LowerStem(m_dir + "/lib")].push_back(n);
    }
    std::ofstream(m_dir + "/lib.xml") << SoundLib::WriteWavePackXml(waves);
    std::string engine = "TXT1szFileName " + m_dir + "/lib\nuiMinRpm 1000\nuiMaxRpm 13000\nuiWaveForms 4\nEndStruct\nEndStruct\n";
    for (int i = 0; i < 4; ++i) engine += BenchForm(i, 1000, 13000);
    std::ofstream(m_dir + "/b.eng") << engine;
    std::ofstream(m_dir + "/b.whl") << "TXT1szFileName " + m_dir + "/lib\niTerrains 2\niWaveforms 1\nEndStruct\n0\n" +
                                           BenchForm(4, 0, 1) + "3\n" + BenchForm(4, 0, 1);
    // One collision surface; a hundred grandstands round the listener.
    std::ofstream(m_dir + "/b.col") << "TXT1m_szFilename " + m_dir + "/lib\nm_iSurfaces 1\nm_fMinDist 1\n"
                                           "m_fMaxDist 40\nEndStruct\nm_iKind 0\nm_iSampleIndexImpact 5\n"
                                           "m_iSampleIndexImpactMed 5\nm_iSampleIndexImpactHard 5\n"
                                           "m_iSampleIndexScratch 6\nEndStruct\n";
    std::string env = "TXT1iEnvSoundsNumber 100\nszLibFileName " + m_dir + "/lib7\nEndStruct\n";
    for (int i = 0; i < 100; ++i)
      env += "vPosition " + std::to_string(i) + " 0 5\nfMaxDist 200\nfMinDist 5\nfGain 1\nEndStruct\n";
    std::ofstream(m_dir + "/track.env") << env;
    std::vector<SoundLib::WavePackEntry> crowd(waves.begin() + 7, waves.end());
    for (const SoundLib::WavePackEntry& e : crowd) audio.world.banks[soundtest::LowerStem(m_dir + "/lib7")].push_back(e.resource);
    std::ofstream(m_dir + "/lib7.xml") << SoundLib::WriteWavePackXml(crowd);
    std::ofstream(m_dir + "/b.vss") << "TXT1szEngineScript " + m_dir + "/b.eng\nszWheelsScript " + m_dir +
                                           "/b.whl\nszAIWheelsScript " + m_dir + "/b.whl\nszCollisionsScript " +
                                           m_dir + "/b.col\nEndStruct\n";
    const std::string script = m_dir + "/b.vss";
    std::vector<const char*> scripts;
    for (int i = 0; i < 27; ++i) {
      bikes.push_back(std::make_unique<BenchVehicle>());
      SKD_VehicleSoundState& s = bikes.back()->state;
      s.m_uRaceFlags = i == 0 ? 1u : 0u;
      s.m_vCentre = {3.0f * static_cast<float>(i), 0.0f, 0.0f};
      s.m_fLowestSpeed = 1000.0f / SKD_VehicleSoundState::kRadToRpm;
      s.m_fHighestSpeed = 12000.0f / SKD_VehicleSoundState::kRadToRpm;
      s.m_fMaxTorque = s.m_fFullThrottleTorque = 100.0f;
      s.m_iGear = 2;
      list.push_back(bikes.back().get());
      scripts.push_back(script.c_str());
    }
    CKD_SoundManager* m = CKD_SoundManager::GetInstance();
    const std::string environment = m_dir + "/track.env";
    m->LoadVehicleScripts(27, list.data(), scripts.data(), withEnvironment ? environment.c_str() : "");
    bikes[0]->component.SetListenerVehicle(true, false);
    m->Arm();
    m->SetEnabled(true);
  }
  ~BenchRace() {
    CKD_SoundManager::DestroyInstance();
    CKD_AudioManager::Shutdown();
    CMixerRTLib::ResetCache();
    FreeStaticResources();
    std::filesystem::current_path(m_cwd);
    std::filesystem::remove_all(m_dir);
  }
  void Drive(float t) {
    for (auto& b : bikes) {
      b->state.m_fEngineSpeed = (3000.0f + 4000.0f * (t - static_cast<int>(t))) / SKD_VehicleSoundState::kRadToRpm;
      b->state.m_fEngineTorque = 60.0f;
      b->state.m_aWheels[1].m_afSlip[0] = 0.3f;
      b->state.m_fSpeed = 30.0f;
    }
  }
  std::string m_dir, m_cwd;
  soundtest::FakeAudio audio;
  std::vector<std::unique_ptr<BenchVehicle>> bikes;
  std::vector<IKD_SoundVehicle*> list;
};

// A little over a second of frames, so that the manager has chosen which
// bikes play at full level before anything is measured.
void WarmUp() {
  for (int i = 0; i < 70; ++i) CKD_SoundManager::GetInstance()->Update(0.016f, false);
}

// Frames of the manager after the warm-up, allocation-free.
void RunFrames(benchmark::State& state, const char* name, BenchRace& race) {
  float t = 0.0f;
  WarmUp();
  auto frame = [&] {
    t += 0.016f;
    race.Drive(t);
    CKD_SoundManager::GetInstance()->Update(0.016f, false);
  };
  {
    soundbench::AllocationCheck allocations(state);
    for (auto _ : state) frame();
  }
  soundbench::CountInstructions(state, name, [&](long n) {
    for (long i = 0; i < n; ++i) frame();
  });
}

void BM_SoundManagerUpdate(benchmark::State& state) {
  BenchRace race;
  RunFrames(state, __func__, race);
}
BENCHMARK(BM_SoundManagerUpdate);

// The same frame without the track's hundred environment sounds, which no
// wave form of the references stands for.
void BM_SoundManagerUpdateWithoutEnvironment(benchmark::State& state) {
  BenchRace race(false);
  RunFrames(state, __func__, race);
}
BENCHMARK(BM_SoundManagerUpdateWithoutEnvironment);

// The full bikes' wave forms after the warm-up: the eleven engines (four
// each) and wheels. None fails the benchmark.
std::vector<CKD_WaveForm*> FullBikesForms(benchmark::State& state, BenchRace& race) {
  WarmUp();
  std::vector<CKD_WaveForm*> forms;
  for (auto& b : race.bikes) {
    if (b->component.IsPaused()) continue;
    if (VOS_CarEngineSound* e = b->component.GetEngine())
      for (int i = 0; i < e->GetWaveFormCount(); ++i) forms.push_back(e->GetWaveForm(i));
    VOS_CarWheelsSoundManager* w = b->component.GetWheels() ? b->component.GetWheels() : b->component.GetAIWheels();
    if (w && w->GetWheel(0)->GetForm(0, 0)) forms.push_back(w->GetWheel(0)->GetForm(0, 0));
  }
  if (forms.empty()) state.SkipWithError("no bike reached full level");
  return forms;
}

// The goal's first reference: those wave forms, a third of them each frame,
// as a round robin of components would update them. But every component
// that read its script has phase -1 and makes a full update every frame,
// so the frame updates all of them: BM_BareWaveFormsEveryFrame.
void BM_BareWaveForms(benchmark::State& state) {
  BenchRace race;
  const std::vector<CKD_WaveForm*> forms = FullBikesForms(state, race);
  if (forms.empty()) return;
  const size_t third = forms.size() / 3 + 1;
  size_t at = 0;
  float t = 0.0f;
  auto frame = [&] {
    t += 0.016f;
    for (size_t k = 0; k < third; ++k, ++at) {
      CKD_WaveForm* f = forms[at % forms.size()];
      f->SetGainInput(3000.0f + t);
      f->SetFreqInput(3000.0f + t);
      f->Update(48);
    }
  };
  for (auto _ : state) frame();
  soundbench::CountInstructions(state, __func__, [&](long n) {
    for (long i = 0; i < n; ++i) frame();
  });
}
BENCHMARK(BM_BareWaveForms);

// The wave-form updates the frame makes: every full bike's, every frame.
void BM_BareWaveFormsEveryFrame(benchmark::State& state) {
  BenchRace race;
  const std::vector<CKD_WaveForm*> forms = FullBikesForms(state, race);
  if (forms.empty()) return;
  float t = 0.0f;
  auto frame = [&] {
    t += 0.016f;
    for (CKD_WaveForm* f : forms) {
      f->SetGainInput(3000.0f + t);
      f->SetFreqInput(3000.0f + t);
      f->Update(16);
    }
  };
  for (auto _ : state) frame();
  soundbench::CountInstructions(state, __func__, [&](long n) {
    for (long i = 0; i < n; ++i) frame();
  });
}
BENCHMARK(BM_BareWaveFormsEveryFrame);

}  // namespace
