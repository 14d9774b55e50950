// libFuzzer target: menu movies from untrusted bytes. Every movie must
// either be refused or play safely: frames of every timeline it reaches
// with their shapes, bitmaps, actions and sounds,
// seeks and label look-ups on the main timeline and on each sprite
// instance, and the twin synchronisation of its display list.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZSpriteState.h"
#include "libs/plyxplayer/MwfTimelineWriter.h"
#include "libs/plyxplayer/MwfWriter.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

CKD_ZPlayer& Player() {
  static CKD_ZPlayer* player = new CKD_ZPlayer(nullptr);
  return *player;
}

void Seek(CKD_ZBinParser* parser, SKD_ZSpriteState* timeline, unsigned frame) {
  parser->FindLabel("FRM_START", timeline);
  parser->GoToLabel("FRM_MOVIE_END", timeline);
  parser->GoToFrame(frame, timeline);
  parser->Parse(timeline);
  parser->GoToFrame(0, timeline);
}

}  // namespace

namespace {

// Movies from the writer: an empty page, and a page with a labelled sprite
// of two frames placed, moved on and removed again.
void WriteSeeds(const char* dir) {
  SMwfHeader header;
  CMwfTimelineWriter empty;
  empty.ShowFrame();
  fuzzseeds::Write(dir, "empty.mwf", CMwfWriter::Movie(header, empty));

  CMwfTimelineWriter sprite;
  sprite.FrameLabel("FRM_START");
  sprite.ShowFrame();
  sprite.ShowFrame();
  CMwfTimelineWriter page;
  page.SetBackgroundColor(10, 20, 30, 255);
  page.DefineSprite(1, sprite);
  page.ExportAssets({{1, "Button"}});
  page.FrameLabel("FRM_START");
  page.PlaceObject(1, 1, SMwfMatrix());
  page.ShowFrame();
  page.FrameLabel("FRM_MOVIE_END");
  page.RemoveObject2(1);
  page.ShowFrame();
  header.characterSlots = 1;
  fuzzseeds::Write(dir, "page.mwf", CMwfWriter::Movie(header, page));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CKD_ZFlashFile movie(&Player(), 1);
  if (!movie.OpenFromMemory("fuzz.mwf", data, static_cast<uint32_t>(size))) return 0;
  const unsigned frame = size > 60 ? data[size / 2] % 16 : 3;
  for (int i = 0; i < 12; ++i) {
    if (!movie.Frame(i % 3 == 0 ? 0.1f : 1.0f / 30.0f)) break;
    movie.CommitFrame();
    Player().GetThreadSync()->SynchronizeMT();
    movie.SyncBuffers();
  }
  // Every character defined so far is initialised (shapes tessellate) and
  // let go again, placed or not.
  if (CKD_ZCharacterMng* characters = movie.GetCharacterMng()) {
    for (uint32_t id = 1; id <= 256; ++id) {
      if (CKD_ZCharacter* c = characters->FindCharacter(static_cast<uint16_t>(id))) {
        c->AddRef();
        c->Release();
      }
    }
  }
  CKD_ZBinParser* parser = movie.GetParser();
  Seek(parser, nullptr, frame);
  movie.Frame(1.0f / 30.0f);
  // Every sprite instance's own timeline.
  std::function<void(CKD_ZPlacedObj*, int)> walk = [&](CKD_ZPlacedObj* o, int depth) {
    for (; o && depth < 64; o = o->GetNextSibling()) {
      if (SKD_ZSpriteState* state = o->GetSpriteState()) {
        parser->FindLabel("a", state);
        parser->GoToFrame(frame, state);
        parser->Parse(state);
      }
      walk(o->GetFirstChild(), depth + 1);
    }
  };
  walk(movie.GetDisplayList()->GetUpdateRoot(), 0);
  movie.Frame(0.5f);
  movie.Close();
  return 0;
}
