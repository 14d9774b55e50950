// One frame of a race-sized camera tree (a manager over a set of game
// cameras with behaviours and a TV set), as the race view manager runs it
// every application frame: it must stay far below a millisecond.
#include <benchmark/benchmark.h>

#include <vector>

#include "libs/camera/CKD_BehavCollision.h"
#include "libs/camera/CKD_BehavTargetNoise.h"
#include "libs/camera/CKD_CameraMng.h"
#include "libs/camera/CKD_RearCamera.h"
#include "libs/camera/CKD_TvCamera.h"
#include "libs/camera/CKD_TvCameraSet.h"
#include "libs/camera/CameraClassIds.h"

namespace {

using namespace cameralib;

// Builds the tree once outside the timed loop, so only the per-frame work is measured. The records
// point at each other by raw address: both vectors get their full size first and must not grow
// afterwards, and the manager is declared after the records so that it is destroyed before them.
void BM_CameraTreeFrame(benchmark::State& state) {
  CKD_BehavTargetNoise::SKD_Params noise;
  noise.m_uiClassId = ClassIds::BehavTargetNoise();
  CKD_Behaviour::SKD_Params* behaviours[] = {&noise};
  std::vector<CKD_RearCamera::SKD_Params> rears(4);
  std::vector<CKD_TvCamera::SKD_Params> tvs(16);
  std::vector<CKD_Camera::SKD_Params*> gameList, tvList;
  for (auto& r : rears) {
    r.m_uiClassId = ClassIds::RearCamera();
    gameList.push_back(&r);
  }
  for (size_t i = 0; i < tvs.size(); ++i) {
    CKD_TvCamera::SKD_Params& t = tvs[i];
    t.m_uiClassId = ClassIds::TvCamera();
    t.m_iId = static_cast<int32_t>(i);
    t.m_uiFramesCount = 2;
    // The key frames run from 100 down to 0, a span that holds each track position the loop feeds
    // in (0 to 99).
    t.m_aoKeyFrames[0].m_fSplinePos = 100.0f;
    t.m_aoKeyFrames[1].m_fSplinePos = 0.0f;
    t.m_oBehaviours = behaviours;
    t.uiBehaviourCount = 1;
    tvList.push_back(&t);
  }
  CKD_CameraSet::SKD_Params game;
  game.m_uiClassId = ClassIds::CameraSet();
  game.psCameras = gameList.data();
  game.uiCameraCount = static_cast<uint32_t>(gameList.size());
  CKD_TvCameraSet::SKD_Params tv;
  tv.m_uiClassId = ClassIds::TvCameraSet();
  tv.psCameras = tvList.data();
  tv.uiCameraCount = static_cast<uint32_t>(tvList.size());
  CKD_Camera::SKD_Params* top[] = {&game, &tv};
  CKD_CameraSet::SKD_Params root;
  root.m_uiClassId = ClassIds::CameraMng();
  root.psCameras = top;
  root.uiCameraCount = 2;
  CKD_CameraMng manager;
  manager.SetParams(&root);
  manager.Build();
  // A nonzero argument picks index 1, the TV set, and zero the game set, following the order of
  // `top`.
  manager.SetCurrentIndex(state.range(0) ? 1 : 0);
  SKD_EngineCameraSetup setup;
  setup.m_fFrameTime = setup.m_fUnscaledFrameTime = 1.0f / 60.0f;
  SKD_CameraData& d = manager.GetCameraData();
  int frame = 0;
  for (auto _ : state) {
    // The id changes after 30 frames and wraps after 480: frame 29 gives 0, frame 30 gives 1,
    // frame 480 gives 0 again. Camera switches are therefore part of the measured time.
    d.m_iTvCameraId = (frame / 30) % 16;
    d.m_fTrackPosition = static_cast<float>(frame % 100);
    d.m_mVehicle.SetTranslation(ORV::GVector3(0.0f, 0.0f, static_cast<float>(frame) * 0.5f));
    manager.UpdateEngineCamera(setup);
    benchmark::DoNotOptimize(d.m_vEye);
    ++frame;
  }
}
BENCHMARK(BM_CameraTreeFrame)->Arg(0)->Arg(1);

}  // namespace
