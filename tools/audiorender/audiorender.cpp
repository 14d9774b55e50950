// audiorender: writes a WAV of race audio driven by a script of bike values.
//   audiorender <script> <output.wav> [run folder]
// The run folder holds the staged sound data (sfx\...); by default it is
// the folder of this program. The engine's audio device runs on FAudio
// with SDL's disk driver, which writes the final mix to a file in real
// time; the script's fixed steps are paced by what the device has written,
// so a run takes at least as long as the sound it writes. The script's form is CKD_RaceAudioScript's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/runtime/SoundManager.h"
#include "engine/runtime/XAudioDevice.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/raceaudio/CKD_RaceAudioScript.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "gamelib/raceaudio/IKD_SoundRace.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/Memory.h"
#include "pl/audio/audio.h"
#include "pl/environment.h"

namespace {

struct RenderBike : IKD_SoundVehicle {
  RenderBike() : component(this) {}
  CKD_SoundComponent* GetSoundComponent() override { return &component; }
  const SKD_VehicleSoundState& GetSoundState() const override { return state; }
  SKD_VehicleSoundState state;
  CKD_SoundComponent component;
};

// The chase camera behind the first bike.
struct RenderRace : IKD_SoundRace {
  int32_t GetCameraKind() const override { return 2; }
  ORV::GVector3 GetCameraPosition() const override { return {0.0f, 1.5f, -4.0f}; }
  ORV::GVector3 GetCameraLook() const override { return {0.0f, 0.0f, 1.0f}; }
  bool IsStarted() const override { return true; }
  bool HasTwoListeners() const override { return false; }
};

size_t RenderFileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<size_t>(size);
}

void RenderPut16(std::ofstream& out, uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  out.write(reinterpret_cast<const char*>(b), 2);
}

void RenderPut32(std::ofstream& out, uint32_t v) {
  RenderPut16(out, static_cast<uint16_t>(v));
  RenderPut16(out, static_cast<uint16_t>(v >> 16));
}

// 16-bit PCM WAV from interleaved float frames. The file is written beside
// the target and renamed over it, so a failed write keeps the old one.
bool RenderWriteWav(const std::string& path, uint32_t rate, uint16_t channels, const std::vector<float>& samples) {
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    RenderPut32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    RenderPut32(out, 16);
    RenderPut16(out, 1);
    RenderPut16(out, channels);
    RenderPut32(out, rate);
    RenderPut32(out, rate * channels * 2u);
    RenderPut16(out, static_cast<uint16_t>(channels * 2));
    RenderPut16(out, 16);
    out.write("data", 4);
    RenderPut32(out, bytes);
    for (float s : samples) {
      const float c = std::isfinite(s) ? std::min(std::max(s, -1.0f), 1.0f) : 0.0f;
      RenderPut16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
    }
    if (!out.good()) {
      std::filesystem::remove(temp);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

// The standard rate nearest to what the device wrote per second.
// Waits until the capture holds `frames` stereo float frames past `from`
// bytes; false once it has not grown for ten seconds.
bool RenderWaitForFrames(const std::string& capture, size_t from, size_t frames) {
  const size_t want = from + frames * 8;
  size_t last = RenderFileSize(capture);
  auto grew = std::chrono::steady_clock::now();
  while (last < want) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const size_t now = RenderFileSize(capture);
    if (now != last) {
      last = now;
      grew = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - grew > std::chrono::seconds(10)) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: audiorender <script> <output.wav> [run folder]\n");
    return 2;
  }
  CKD_RaceAudioScript script;
  if (!script.Load(argv[1])) {
    std::fprintf(stderr, "audiorender: %s: %s\n", argv[1], script.Error().c_str());
    return 1;
  }
  const std::string output = std::filesystem::absolute(argv[2]).string();
  const std::string capture = output + ".raw";
  std::filesystem::path runFolder =
      argc == 4 ? std::filesystem::path(argv[3]) : std::filesystem::absolute(argv[0]).parent_path();
  std::error_code ec;
  std::filesystem::current_path(runFolder, ec);
  if (ec) {
    std::fprintf(stderr, "audiorender: cannot enter %s\n", runFolder.string().c_str());
    return 1;
  }
  std::filesystem::remove(capture, ec);
  pl::SetEnv("SDL_AUDIODRIVER", "disk");
  pl::SetEnv("SDL_DISKAUDIOFILE", capture.c_str());

  CKD_XmlMng::Instance().m_uMode = 0;  // the staged binary caches
  AllocStaticResources();
  SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
  ORV::RegisterSoundClasses();
  ORV::CEngine* engine = ORV::GMemNew<ORV::CEngine>(ORV::gmem, __FILE__, __LINE__, __func__);
  auto* device = new ORV::CXAudioDevice();
  ORV::SAudioParams params{};
  params.speakerConfig = 1;  // stereo
  int rc = 0;
  if (engine->InitFileSystem() != ORV::eEngineResult_Success ||
      device->Initialize(&params, engine) != ORV::eAudioDeviceResult_Success ||
      CKD_AudioManager::InitManager(device, true) != CKD_AudioManager::kAudioOn) {
    std::fprintf(stderr, "audiorender: the audio device did not start\n");
    rc = 1;
  }
  std::vector<std::unique_ptr<RenderBike>> bikes;
  std::vector<IKD_SoundVehicle*> list;
  std::vector<std::string> names;
  std::vector<const char*> scripts;
  RenderRace race;
  if (rc == 0) {
    for (int i = 0; i < script.GetBikeCount(); ++i) {
      bikes.push_back(std::make_unique<RenderBike>());
      script.Fill(i, 0.0f, bikes.back()->state);
      list.push_back(bikes.back().get());
      names.push_back(script.GetBike(i).script);
    }
    for (const std::string& n : names) scripts.push_back(n.c_str());
    CKD_SoundManager* manager = CKD_SoundManager::GetInstance();
    manager->SetRace(&race);
    manager->LoadVehicleScripts(static_cast<int32_t>(list.size()), list.data(), scripts.data(), "");
    for (size_t i = 0; i < bikes.size(); ++i) {
      if (!bikes[i]->component.GetEngine())
        std::fprintf(stderr, "audiorender: %s: no engine sound from %s\n", script.GetBike(static_cast<int>(i)).name.c_str(),
                     names[i].c_str());
      bikes[i]->component.SetListenerVehicle(i == 0, false);
    }
    manager->Arm();
    manager->SetEnabled(true);

    // Fixed steps paced by the mix itself: step k is taken once the device
    // has written k x step seconds of sound, so a loaded machine slows the
    // run down but leaves the sound as the script says.
    const uint32_t rate = pl::audio::Layer().FinalMixSampleRate(device->GetNativeDevice());
    const float step = script.GetStep();
    const int steps = static_cast<int>(std::ceil(script.GetDuration() / step));
    const size_t startBytes = RenderFileSize(capture);
    bool stalled = rate == 0;
    for (int k = 0; k < steps && !stalled; ++k) {
      const float t = static_cast<float>(k) * step;
      for (size_t i = 0; i < bikes.size(); ++i) script.Fill(static_cast<int>(i), t, bikes[i]->state);
      manager->PostContacts();
      manager->Update(step, false);
      device->UpdateAudio();
      device->Render(nullptr);
      CKD_AudioManager::GetInstance()->Update(static_cast<uint32_t>(std::lround(step * 1000.0f)));
      stalled = !RenderWaitForFrames(capture, startBytes, static_cast<size_t>(std::ceil((k + 1) * step * rate)));
    }
    const size_t endBytes = RenderFileSize(capture);
    CKD_SoundManager::DestroyInstance();
    CKD_AudioManager::Shutdown();
    delete device;
    device = nullptr;

    // The device writes float frames of two channels.
    const size_t frames = endBytes > startBytes ? (endBytes - startBytes) / 8 : 0;
    std::vector<float> samples;
    {
      std::ifstream in(capture, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(startBytes));
      const size_t want = std::min(frames, static_cast<size_t>(script.GetDuration() * rate)) * 2;
      samples.resize(want);
      in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(want * sizeof(float)));
      samples.resize(static_cast<size_t>(in.gcount()) / sizeof(float));
    }
    if (stalled) {
      std::fprintf(stderr, rate ? "audiorender: the device stopped writing\n" : "audiorender: the device has no rate\n");
      rc = 1;
    } else if (samples.empty()) {
      std::fprintf(stderr, "audiorender: the device wrote nothing\n");
      rc = 1;
    } else if (!RenderWriteWav(output, rate, 2, samples)) {
      std::fprintf(stderr, "audiorender: cannot write %s\n", output.c_str());
      rc = 1;
    } else {
      std::printf("audiorender: %s: %.2f s at %u Hz, %d bike(s)\n", argv[2], static_cast<double>(samples.size() / 2) / rate,
                  rate, script.GetBikeCount());
    }
  } else {
    CKD_AudioManager::Shutdown();
  }
  delete device;
  ORV::GMemDelete(ORV::gmem, engine);
  FreeStaticResources();
  std::filesystem::remove(capture, ec);
  return rc;
}
