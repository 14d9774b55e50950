// The per-frame costs of the sound library on the recording fake device:
// 100 moving 3-D sounds against the bare voice calls they make (goal: at
// most 1.5x), and 1,000 wave forms against a plain loop of their two 7-point
// interpolations (goal: at most 2x). Neither allocates per update: both
// count the allocations of their timed loop and fail when there are any.
//
// Beside the goals' references, two that do the work the Parts ask of each
// update: a 3-D update reads its voice's state (a sound that ended is no
// longer started), and a wave form hands its gain and pitch to its sound's
// voice and reads the voice's state.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "../tests/FakeAudio.h"
#include "AllocationCount.h"
#include "InstructionCount.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Sound2D.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_WaveForm.h"

namespace {

using soundbench::AllocationCheck;

// The timed loop of one frame, then (when asked) the frame's instructions.
template <class Frame>
void TimeFrames(benchmark::State& state, const char* name, Frame&& frame, bool checkAllocations) {
  {
    std::optional<AllocationCheck> allocations;
    if (checkAllocations) allocations.emplace(state);
    for (auto _ : state) frame();
  }
  soundbench::CountInstructions(state, name, [&](long n) {
    for (long i = 0; i < n; ++i) frame();
  });
}

struct BenchAudio {
  BenchAudio() {
    audio.world.recordVolumes = false;
    CKD_AudioManager::InitManager(&audio.device, false);
  }
  ~BenchAudio() { CKD_AudioManager::Shutdown(); }
  soundtest::FakeAudio audio;
};

void BM_Sound3DUpdate(benchmark::State& state) {
  BenchAudio audio;
  std::vector<CKD_Sound3D*> sounds;
  for (int i = 0; i < 100; ++i) {
    sounds.push_back(new CKD_Sound3D());
    sounds.back()->Play();
  }
  float t = 0.0f;
  TimeFrames(
      state, __func__,
      [&] {
        t += 0.01f;
        for (CKD_Sound3D* s : sounds) {
          s->SetPos(t, 0.0f, -t);
          s->Update(16, false);
        }
      },
      true);
  for (CKD_Sound3D* s : sounds) delete s;
}
BENCHMARK(BM_Sound3DUpdate);

void BM_BareVoice3D(benchmark::State& state) {
  BenchAudio audio;
  std::vector<ORV::CXSound3D*> voices;
  for (int i = 0; i < 100; ++i)
    voices.push_back(static_cast<ORV::CXSound3D*>(ORV::CSoundManager::Create(ORV::CXSound3D::kClassId)));
  float t = 0.0f;
  TimeFrames(
      state, __func__,
      [&] {
        t += 0.01f;
        for (ORV::CXSound3D* v : voices) {
          v->SetVolume(0.5f);
          v->SetPosition(ORV::GVector3{t, 0.0f, -t});
        }
      },
      false);
  for (ORV::CXSound3D* v : voices) v->Release();
}
BENCHMARK(BM_BareVoice3D);

// The bare calls and the state read every 3-D update must make.
void BM_BareVoice3DWithState(benchmark::State& state) {
  BenchAudio audio;
  std::vector<ORV::CXSound3D*> voices;
  for (int i = 0; i < 100; ++i) {
    voices.push_back(static_cast<ORV::CXSound3D*>(ORV::CSoundManager::Create(ORV::CXSound3D::kClassId)));
    voices.back()->Play();
  }
  float t = 0.0f;
  int playing = 0;
  TimeFrames(
      state, __func__,
      [&] {
        t += 0.01f;
        for (ORV::CXSound3D* v : voices) {
          playing += v->GetStatus() == ORV::eSoundStatus_Playing;
          v->SetVolume(0.5f);
          v->SetPosition(ORV::GVector3{t, 0.0f, -t});
        }
      },
      false);
  benchmark::DoNotOptimize(playing);
  for (ORV::CXSound3D* v : voices) v->Release();
}
BENCHMARK(BM_BareVoice3DWithState);

void SetCurves(CKD_WaveForm& f) {
  for (int i = 6; i >= 0; --i) {
    f.SetGainPoint(i, 1000.0f * i, i / 6.0f, false, false);
    f.SetFreqPoint(i, 1000.0f * i, 1000.0f + 500.0f * i, false, false);
  }
}

void BM_WaveFormUpdate(benchmark::State& state) {
  BenchAudio audio;
  std::vector<CKD_WaveForm> forms(1000);
  std::vector<CKD_Sound2D*> sounds;
  for (CKD_WaveForm& f : forms) {
    SetCurves(f);
    sounds.push_back(new CKD_Sound2D());
    f.AttachSound(sounds.back(), false);
    f.Enable(true);
  }
  float rpm = 0.0f;
  TimeFrames(
      state, __func__,
      [&] {
        rpm = rpm > 5900.0f ? 0.0f : rpm + 7.0f;
        for (CKD_WaveForm& f : forms) {
          f.SetGainInput(rpm);
          f.SetFreqInput(rpm);
          f.Update(16);
        }
      },
      true);
  for (CKD_WaveForm& f : forms) f.AttachSound(nullptr, false);
  for (CKD_Sound2D* s : sounds) delete s;
}
BENCHMARK(BM_WaveFormUpdate);

// The two 7-point curves of the plain references, and their interpolation.
struct PlainCurves {
  PlainCurves() {
    for (int i = 0; i < 7; ++i) {
      xs[i] = 1000.0f * i;
      gains[i] = i / 6.0f;
      freqs[i] = 1000.0f + 500.0f * i;
    }
  }
  float Lerp(const float* ys, float x) const {
    if (x <= xs[0]) return ys[0];
    if (x >= xs[6]) return ys[6];
    for (int i = 0; i < 6; ++i)
      if (x < xs[i + 1]) return ys[i] + (ys[i + 1] - ys[i]) * (x - xs[i]) / (xs[i + 1] - xs[i]);
    return ys[6];
  }
  float xs[7], gains[7], freqs[7];
};

void BM_PlainCurves(benchmark::State& state) {
  const PlainCurves c;
  float rpm = 0.0f, sum = 0.0f;
  TimeFrames(
      state, __func__,
      [&] {
        rpm = rpm > 5900.0f ? 0.0f : rpm + 7.0f;
        for (int i = 0; i < 1000; ++i) sum += c.Lerp(c.gains, rpm) + c.Lerp(c.freqs, rpm + static_cast<float>(i));
        benchmark::DoNotOptimize(sum);
      },
      false);
}
BENCHMARK(BM_PlainCurves);

// The same two interpolations with both inputs differing per form, as the
// wave forms' inputs may: here the gain curve cannot be read once for all.
void BM_PlainCurvesPerForm(benchmark::State& state) {
  const PlainCurves c;
  float rpm = 0.0f, sum = 0.0f;
  TimeFrames(
      state, __func__,
      [&] {
        rpm = rpm > 5900.0f ? 0.0f : rpm + 7.0f;
        for (int i = 0; i < 1000; ++i)
          sum += c.Lerp(c.gains, rpm + 0.5f * static_cast<float>(i)) + c.Lerp(c.freqs, rpm + static_cast<float>(i));
        benchmark::DoNotOptimize(sum);
      },
      false);
}
BENCHMARK(BM_PlainCurvesPerForm);

// The per-form interpolations and what a wave form's update hands its
// sound's voice each frame: the volume and the pitch, after reading its state.
void BM_PlainCurvesAndVoices(benchmark::State& state) {
  BenchAudio audio;
  const PlainCurves c;
  std::vector<ORV::ISound*> voices;
  for (int i = 0; i < 1000; ++i) {
    voices.push_back(ORV::CSoundManager::Create(ORV::CXSound2D::kClassId));
    voices.back()->Play();
  }
  float rpm = 0.0f;
  int playing = 0;
  TimeFrames(
      state, __func__,
      [&] {
        rpm = rpm > 5900.0f ? 0.0f : rpm + 7.0f;
        for (int i = 0; i < 1000; ++i) {
          ORV::ISound* v = voices[static_cast<size_t>(i)];
          playing += v->GetStatus() == ORV::eSoundStatus_Playing;
          v->SetVolume(c.Lerp(c.gains, rpm + 0.5f * static_cast<float>(i)));
          v->SetPitch(c.Lerp(c.freqs, rpm + static_cast<float>(i)) / 44100.0f);
        }
      },
      false);
  benchmark::DoNotOptimize(playing);
  for (ORV::ISound* v : voices) v->Release();
}
BENCHMARK(BM_PlainCurvesAndVoices);

}  // namespace
