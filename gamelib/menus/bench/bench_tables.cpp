// A page with a paged table of 8 row clips of 5 texts over a 27-row model:
// a frame with no change against a frame after the model reported a
// change. Tables fill only on the model's notification, so the quiet frame
// should cost at most a fifth of the changed one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/toolkit/ZTK_PagedTable.h"
#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/MwfTextWriter.h"
#include "libs/plyxplayer/MwfTimelineWriter.h"
#include "libs/plyxplayer/MwfWriter.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "orv/FileSystemPC.h"
#include "orv/Memory.h"

namespace {

constexpr int kRows = 8, kTexts = 5, kModelRows = 27;

class BenchModel : public ZTK_ListModel {
 public:
  int GetTextColumnCount() override { return kTexts; }
  int GetLast() override { return kModelRows - 1; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override {
    text.SetNumber(row * 100 + column + generation, 0, 99999);
    return true;
  }
  int generation = 0;
};

class BenchScreen : public CVOS_ZView {
 public:
  explicit BenchScreen(CKD_ZFlashFile* movie)
      : CVOS_ZView(movie),
        table(kRows, kTexts, 0, 0, false, false, "UNUSED_INTERFACE", "MOV_row", "MOV_table"),
        paged(nullptr, false, "TXT_page", "TXT_pages", "BTN_prev", "BTN_next") {
    for (int c = 0; c < kTexts; ++c) table.SetTextName(c, ("TXT_c" + std::to_string(c)).c_str());
    table.SetModel(&model);
    paged.SetTable(&table);
    AddPlugin(&paged);
  }
  BenchModel model;
  ZTK_Table table;
  ZTK_PagedTable paged;
};

std::vector<uint8_t> BenchMovie() {
  CMwfTimelineWriter row, table, main;
  SMwfEditText field;
  field.id = 1;
  field.x1 = 100;
  field.y1 = 30;
  main.Raw(kTagDefineEditText, CMwfTextWriter::DefineEditText(field));
  for (int c = 0; c < kTexts; ++c) {
    SMwfPlace2 p;
    p.depth = static_cast<uint16_t>(c + 1);
    p.hasCharacter = true;
    p.character = 1;
    p.hasName = true;
    p.name = "TXT_c" + std::to_string(c);
    row.PlaceObject2(p);
  }
  row.ShowFrame();
  main.DefineSprite(2, row);
  for (int r = 0; r < kRows; ++r) {
    SMwfPlace2 p;
    p.depth = static_cast<uint16_t>(r + 1);
    p.hasCharacter = true;
    p.character = 2;
    p.hasMatrix = true;
    p.matrix = SMwfMatrix::Translate(0, 40.0f * r);
    p.hasName = true;
    p.name = "MOV_row" + std::to_string(r);
    table.PlaceObject2(p);
  }
  table.ShowFrame();
  main.DefineSprite(3, table);
  SMwfPlace2 p;
  p.depth = 1;
  p.hasCharacter = true;
  p.character = 3;
  p.hasName = true;
  p.name = "MOV_table";
  main.PlaceObject2(p);
  main.ShowFrame();
  main.ShowFrame();
  return CMwfWriter::Movie(SMwfHeader(), main);
}

struct Page {
  Page() {
    fs.Initialize();
    player.reset(new CKD_ZPlayer(nullptr));
    bytes = BenchMovie();
    movie = ORV::GMemNew<CKD_ZFlashFile>(ORV::gmem, __FILE__, __LINE__, __func__, player.get(), 1);
    movie->OpenFromMemory("bench.mwf", bytes.data(), static_cast<uint32_t>(bytes.size()));
    movie->SetKeepAtEnd(true);
    screen = ORV::GMemNew<BenchScreen>(ORV::gmem, __FILE__, __LINE__, __func__, movie);
    movie->SetView(screen, 0);
    player->AddFile(movie);
    for (int i = 0; i < 4; ++i) Frame();
  }
  ~Page() {
    player.reset();
    fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
  }
  void Frame() {
    player->Frame(1.0f / 30.0f);
    player->PostFrame();
    player->GetThreadSync()->SynchronizeMT();
    player->GetThreadSync()->UpdateMT();
  }
  ORV::CPCFileSystem fs;
  std::unique_ptr<CKD_ZPlayer> player;
  std::vector<uint8_t> bytes;
  CKD_ZFlashFile* movie = nullptr;
  BenchScreen* screen = nullptr;
};

void BM_QuietTableFrame(benchmark::State& state) {
  Page page;
  for (auto _ : state) page.Frame();
}
BENCHMARK(BM_QuietTableFrame);

void BM_ChangedTableFrame(benchmark::State& state) {
  Page page;
  for (auto _ : state) {
    ++page.screen->model.generation;
    page.screen->model.NotifyChanged();
    page.Frame();
  }
}
BENCHMARK(BM_ChangedTableFrame);

}  // namespace
