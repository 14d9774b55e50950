// One audio update of 64 playing 3D sounds after the listener moved, beside
// 64 bare 3D calculations of the same emitters: the device's own work
// should stay small next to the 3D computation (goal: at most 1.3 times).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/runtime/SoundListener.h"
#include "engine/runtime/XAudioDevice.h"
#include "engine/runtime/XSound3D.h"
#include "engine/runtime/XWaveBank.h"
#include "pl/audio/bank.h"

namespace {

using namespace ORV;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// A scratch folder holding the settings and a looped tone bank, a device
// on the silent output and 64 3D sounds playing.
struct Scene {
  // The order matters: the files are written before the device and the bank read them, and the
  // engine's file system is set up before the bank opens, since banks load through the engine's
  // file functions.
  Scene() {
    // Set before the device is created, so that SDL finds its dummy driver chosen and no sound
    // hardware is needed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char dir[] = "/tmp/orv_audio_bench_XXXXXX";
    // On success mkdtemp has replaced the X characters in dir itself; on failure the current
    // folder serves instead.
    folder = mkdtemp(dir) ? dir : ".";
    ::mkdir((folder + "/Media").c_str(), 0755);
    ::mkdir((folder + "/Media/Audio").c_str(), 0755);
    WriteFile(folder + "/Media/Audio/XACTGlobalSettings.xgs", pl::audio::BuildGlobalSettings());
    // The tone loops, so the sounds don't run out while the benchmarks measure.
    std::vector<pl::audio::BankWave> waves = {{"Loop", 22050, 1, true, pl::audio::MakeTone(440, 22050, 1, 0.5)}};
    WriteFile(folder + "/Tones.xwb", pl::audio::BuildWaveBank("Tones", waves, false));
    WriteFile(folder + "/Tones.xsb", pl::audio::BuildSoundBank("Tones", "Tones", waves));
    engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
    engine->InitFileSystem();
    device = new CXAudioDevice();
    SAudioParams params{};
    std::snprintf(params.globalSettingsFile, sizeof params.globalSettingsFile, "%s",
                  (folder + "/Media/Audio/XACTGlobalSettings.xgs").c_str());
    device->Initialize(&params, nullptr);
    bank = new CXWaveBank();
    bank->Open((folder + "/Tones.xwb").c_str(), false);
    for (int i = 0; i < 64; ++i) {
      auto* sound = static_cast<CXSound3D*>(device->CreateSound(CXSound3D::kClassId));
      if (!sound) break;
      // All 64 sounds share wave 0. GetWave returns a const pointer and Initialize takes a mutable
      // one, hence the cast.
      sound->Initialize(const_cast<CXWave*>(bank->GetWave(0)));
      // An 8 by 8 grid with 3 units between neighbours: i = 10 gives x = 2 * 3 = 6 and z = 1 * 3 +
      // 1 = 4. The added 1 keeps the sounds off the line z = 0 along which the listener moves.
      sound->SetPosition(GVector3(static_cast<float>(i % 8) * 3.0f, 0.0f, static_cast<float>(i / 8) * 3.0f + 1.0f));
      sound->Play();
      sounds.push_back(sound);
    }
  }
  // Sounds go before the bank whose wave they play, then the device and the engine. The folders go
  // last and from the inside out, as rmdir removes only empty ones.
  ~Scene() {
    for (CXSound3D* sound : sounds) {
      sound->Terminate();
      sound->Release();
    }
    bank->Release();
    delete device;
    GMemDelete(gmem, engine);
    std::remove((folder + "/Tones.xwb").c_str());
    std::remove((folder + "/Tones.xsb").c_str());
    std::remove((folder + "/Media/Audio/XACTGlobalSettings.xgs").c_str());
    ::rmdir((folder + "/Media/Audio").c_str());
    ::rmdir((folder + "/Media").c_str());
    ::rmdir(folder.c_str());
  }
  std::string folder;
  CEngine* engine = nullptr;
  CXAudioDevice* device = nullptr;
  CXWaveBank* bank = nullptr;
  std::vector<CXSound3D*> sounds;
};

// Built on first use and shared by both benchmarks, each of which asks for it before its timed
// loop, so setup isn't measured.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_UpdateAudio64Sounds3D(benchmark::State& state) {
  Scene& scene = TheScene();
  float x = 0.0f;
  for (auto _ : state) {
    // The listener has to move on each pass, because sounds skip the 3D computation when neither
    // they nor the listener changed.
    x += 0.01f;
    scene.device->GetListener()->SetPosition(GVector3(x, 0.0f, 0.0f));
    scene.device->UpdateAudio();
  }
}
BENCHMARK(BM_UpdateAudio64Sounds3D);

void BM_Bare3DCalculate64(benchmark::State& state) {
  Scene& scene = TheScene();
  uint8_t handle[20] = {};
  pl::audio::Layer().Init3D(scene.device->GetNativeDevice(), handle);
  pl::audio::Listener3D listener = {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
  std::vector<pl::audio::Emitter3D> emitters(64);
  // The scene's grid again, with the cone angles, outside volume and maximum distance that a
  // CXSound3D starts with, so both benchmarks compute from like emitters.
  for (int i = 0; i < 64; ++i) {
    pl::audio::Emitter3D& e = emitters[i];
    e = {};
    e.front = {0, 0, 1};
    e.top = {0, 1, 0};
    e.position = {static_cast<float>(i % 8) * 3.0f, 0.0f, static_cast<float>(i / 8) * 3.0f + 1.0f};
    e.innerAngle = 359 * 0.017453292f;
    e.outerAngle = 360 * 0.017453292f;
    e.innerVolume = e.outerVolume = 1.0f;
    e.channels = 1;
    e.volumeCurveAtZero = 1.0f;
    e.lfeCurve[0][1] = 1.0f;
    e.lfeCurve[1][0] = 1.0f;
    e.curveDistanceScaler = 1000000000.0f;
    e.dopplerScaler = 1.0f;
  }
  pl::audio::Dsp3D dsp = {};
  dsp.srcChannels = 1;
  dsp.dstChannels = scene.device->GetNumOutputChannels();
  float x = 0.0f;
  for (auto _ : state) {
    x += 0.01f;
    listener.position.x = -x;
    for (const auto& e : emitters) pl::audio::Layer().Calculate3D(handle, listener, e, &dsp);
    // Keeps the compiler from dropping calculations whose result is otherwise unused.
    benchmark::DoNotOptimize(dsp.matrix[0]);
  }
}
BENCHMARK(BM_Bare3DCalculate64);

}  // namespace
