// One player frame (Frame, PostFrame, the synchronisation and the Update
// that follows it) of a page of 200 placed objects: 40 sprite instances of
// five objects each (the instance and four children). Goal: the still page
// costs at most a fifth of the page whose every object moves, in one run.
#include <benchmark/benchmark.h>

#include <vector>

#include "libs/plyxplayer/MwfTimelineWriter.h"
#include "libs/plyxplayer/MwfWriter.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "orv/Memory.h"

namespace {

std::vector<uint8_t> Page() {
  CMwfTimelineWriter dot;
  dot.ShowFrame();
  CMwfTimelineWriter group;
  for (uint16_t d = 1; d <= 4; ++d) {
    SMwfPlace2 p;
    p.depth = d;
    p.hasCharacter = true;
    p.character = 1;
    p.hasMatrix = true;
    p.matrix = SMwfMatrix::Translate(d * 4.0f, 0);
    group.PlaceObject2(p);
  }
  group.ShowFrame();
  CMwfTimelineWriter t;
  t.DefineSprite(1, dot);
  t.DefineSprite(2, group);
  for (uint16_t d = 1; d <= 40; ++d) {
    SMwfPlace2 p;
    p.depth = d;
    p.hasCharacter = true;
    p.character = 2;
    p.hasMatrix = true;
    p.matrix = SMwfMatrix::Translate(d * 20.0f, 100);
    t.PlaceObject2(p);
  }
  for (int i = 0; i < 4; ++i) t.ShowFrame();
  return CMwfWriter::Movie(SMwfHeader(), t);
}

void Move(CKD_ZPlacedObj* o, float step) {
  for (; o; o = o->GetNextSibling()) {
    ORV::GMatrix m = o->GetMatrix();
    m.m[3][0] += step;
    o->SetMatrix(m);
    Move(o->GetFirstChild(), step);
  }
}

void PlayerFrame(benchmark::State& state, bool moving) {
  static const std::vector<uint8_t> page = Page();
  CKD_ZPlayer player(nullptr);
  CKD_ZFlashFile* movie = ORV::GMemNew<CKD_ZFlashFile>(ORV::gmem, "", 0, "", &player, 1);
  if (!movie->OpenFromMemory("page.mwf", page.data(), static_cast<uint32_t>(page.size()))) {
    state.SkipWithError("page did not open");
    ORV::GMemDelete(ORV::gmem, movie);
    return;
  }
  player.AddFile(movie);
  state.counters["objects"] = 0;
  auto frame = [&] {
    player.Frame(1.0f / 30.0f + 0.0001f);
    player.PostFrame();
    player.GetThreadSync()->SynchronizeMT();
    player.GetThreadSync()->UpdateMT();
  };
  frame();
  // A page that has played in stands on its last frame, its timeline
  // stopped (as a stop action leaves it); its sprites and widgets go on.
  movie->GetParser()->SetMainStopped(true);
  int objects = 0;
  for (CKD_ZPlacedObj* o = movie->GetDisplayList()->GetUpdateRoot(); o; o = o->GetNextSibling())
    for (CKD_ZPlacedObj* c = o; c; c = c == o ? o->GetFirstChild() : c->GetNextSibling()) ++objects;
  state.counters["objects"] = objects;
  float step = 1.0f;
  for (auto _ : state) {
    if (moving) {
      Move(movie->GetDisplayList()->GetUpdateRoot(), step);
      step = -step;
    }
    frame();
  }
}

void BM_PlayerFrameStillPage(benchmark::State& state) { PlayerFrame(state, false); }
void BM_PlayerFrameMovingPage(benchmark::State& state) { PlayerFrame(state, true); }

BENCHMARK(BM_PlayerFrameStillPage);
BENCHMARK(BM_PlayerFrameMovingPage);

}  // namespace
