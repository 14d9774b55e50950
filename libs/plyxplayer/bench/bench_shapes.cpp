// Drawing a page of 100 shapes through the 2D world on the recording
// device: a page whose colour transforms stay, against the same page whose
// transforms change every frame (every mesh recoloured). Goal: the still
// page costs at most half as much, in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/scene/SceneRegistration.h"
#include "libs/plyxplayer/MwfShapeWriter.h"
#include "libs/plyxplayer/MwfWriter.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace {

// The 40 points step by 0.157 radians, 6.28 in all, so they go once round a circle of radius 20.
// Discs stand 60 apart, column d % 10 and row d / 10: d = 9 lands at (580, 40), d = 10 at (40,
// 100) and d = 100 alone in an eleventh row at (40, 640).
std::vector<uint8_t> ShapesPage() {
  SMwfShape disc;
  disc.id = 1;
  SMwfFillStyle fill;
  fill.color = SMwfRgba{200, 100, 50, 255};
  disc.fills = {fill};
  disc.lines = {SMwfLineStyle{2, SMwfRgba{0, 0, 0, 255}}};
  std::vector<std::pair<float, float>> points;
  for (int i = 0; i < 40; ++i)
    points.push_back({20.0f * std::cos(i * 0.157f), 20.0f * std::sin(i * 0.157f)});
  disc.AddPolygon(points, 1, 1);
  CMwfTimelineWriter t;
  MwfRecords::DefineShape(t, disc);
  for (uint16_t d = 1; d <= 100; ++d) {
    SMwfPlace2 p;
    p.depth = d;
    p.hasCharacter = true;
    p.character = 1;
    p.hasMatrix = true;
    p.matrix = SMwfMatrix::Translate(40.0f + (d % 10) * 60.0f, 40.0f + (d / 10) * 60.0f);
    t.PlaceObject2(p);
  }
  t.ShowFrame();
  t.ShowFrame();
  return CMwfWriter::Movie(SMwfHeader(), t);
}

void DrawPage(benchmark::State& state, bool recolour) {
  // Built once and shared by both benchmarks and by repeated calls, so building the movie is never
  // part of a timed loop.
  static const std::vector<uint8_t> page = ShapesPage();
  ORV::RegisterSceneClasses();
  RegisterZ2dWorld();
  pl::gfx::PresentParams pp;
  pp.backBufferWidth = 64;
  pp.backBufferHeight = 36;
  pl::gfx::IDevice* native = nullptr;
  if (pl::gfx::Failed(pl::gfx::CreateRecordingDevice(pp, &native))) {
    state.SkipWithError("no recording device");
    return;
  }
  pl::gfx::IRecorder* recorder = native->GetRecorder();
  {
    // This block ends the player first and the render device second, both before the native device
    // is released below.
    ORV::CRenderDevice device;
    pl::gfx::SurfaceDesc desc{};
    ORV::CRenderDevice::OnCreateDevice(native, &desc, &device);
    ORV::CRenderDevice::OnResetDevice(native, &desc, &device);
    CKD_ZPlayer player(nullptr);
    CKD_ZFlashFile* movie = ORV::GMemNew<CKD_ZFlashFile>(ORV::gmem, "", 0, "", &player, 1);
    if (!movie->OpenFromMemory("shapes.mwf", page.data(), static_cast<uint32_t>(page.size()))) {
      // The movie has not been given to the player yet, so it is deleted here. There is no early
      // return, because the device still has to go through its lost and destroy steps.
      ORV::GMemDelete(ORV::gmem, movie);
      state.SkipWithError("page did not open");
    } else {
      player.AddFile(movie);
      // One full player frame runs before timing starts, so the loop measures drawing without any
      // timeline work.
      player.Frame(0);
      player.PostFrame();
      player.GetThreadSync()->SynchronizeMT();
      player.GetThreadSync()->UpdateMT();
      CKD_Z2dManager* world = player.Get2dWorld();
      CKD_ZDisplayList* list = movie->GetDisplayList();
      SKD_ZColorTransform fade;
      // Starting at 256 makes the first recoloured pass use 200, the next 256 and so on, so no
      // pass repeats the transform of the one before.
      int16_t alpha = 256;
      for (auto _ : state) {
        if (recolour) {
          // What a fading page does: a new transform on every object.
          alpha = alpha == 256 ? 200 : 256;
          fade.mul[3] = alpha;
          // Siblings are enough here, since the page places its discs straight on the main
          // timeline.
          for (CKD_ZPlacedObj* o = list->GetRenderRoot(); o; o = o->GetNextSibling()) {
            o->SetColorTransform(fade);
            o->UpdateWorldColor();
          }
        }
        world->Render(&device, 1.0f / 30.0f);
        // Emptied after each pass, or the recorded calls would pile up over the iterations.
        recorder->Clear();
      }
    }
    ORV::CRenderDevice::OnLostDevice(&device);
    ORV::CRenderDevice::OnDestroyDevice(&device);
  }
  pl::gfx::SafeRelease(native);
}

void BM_DrawStillShapes(benchmark::State& state) { DrawPage(state, false); }
void BM_DrawRecolouredShapes(benchmark::State& state) { DrawPage(state, true); }

BENCHMARK(BM_DrawStillShapes);
BENCHMARK(BM_DrawRecolouredShapes);

}  // namespace
