// A page with a paged table of 8 row clips of 5 texts over a 27-row model:
// a frame with no change against a frame after the model reported a
// change. Tables fill only on the model's notification, so the quiet frame
// should cost at most a fifth of the changed one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "gamelib/menus/toolkit/ZTK_PagedTable.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "orv/FileSystemPC.h"
#include "orv/Memory.h"

namespace {

// 27 rows over pages of 8 make three full pages and a last one of 3.
constexpr int kRows = 8, kTexts = 5, kModelRows = 27;

// Derives a cell's number from its place and the generation, so raising the generation alters the
// whole table at once: row 2, column 3 shows 203 at first and 204 after one change.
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

// The model is declared before the table and the pager, so it is destroyed after both, which hold
// pointers along the chain. Only the pager is added as a plugin; the table is reached through it.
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

// The player is given only a factory function, so the screen it makes is passed back to Page
// through this pointer.
BenchScreen* g_benchScreen = nullptr;
CKD_ZView* MakeBenchScreen(CKD_ZFlashFile* movie, const char*) {
  return g_benchScreen = ORV::GMemNew<BenchScreen>(ORV::gmem, __FILE__, __LINE__, __func__, movie);
}

struct Page {
  Page() {
    fs.Initialize();
    player.reset(new CKD_ZPlayer(nullptr));
    // Built by mwfbuild from bench/data/bench_table.mws.
    const int id = player->Load(MENUS_FIXTURE_DIR "bench_table.mwf", 0, &MakeBenchScreen, 0, 0);
    movie = id ? player->GetFlashFile(id) : nullptr;
    screen = g_benchScreen;
    // Four frames run before any measuring, so the loading and first fill stay out of the timed
    // loops.
    for (int i = 0; i < 4; ++i) Frame();
  }
  ~Page() {
    // Members are destroyed only after this body, so the player is released by hand while the file
    // system still exists.
    player.reset();
    fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
  }
  void Frame() {
    // The step is a fixed thirtieth of a second, so the work of a frame does not depend on how
    // fast the benchmark runs.
    player->Frame(1.0f / 30.0f);
    player->PostFrame();
    player->GetThreadSync()->SynchronizeMT();
    player->GetThreadSync()->UpdateMT();
  }
  ORV::CPCFileSystem fs;
  std::unique_ptr<CKD_ZPlayer> player;
  CKD_ZFlashFile* movie = nullptr;
  BenchScreen* screen = nullptr;
};

// Takes the last text of the last row as the sign that the table is bound. SkipWithError does not
// leave the benchmark, so the caller must return on false.
bool TableBound(Page& page, benchmark::State& state) {
  ZTK_TableRow* row = page.screen ? page.screen->table.GetRow(kRows - 1) : nullptr;
  if (row && row->Normal().GetText(kTexts - 1)->GetPlacedObj()) return true;
  state.SkipWithError("the table's rows are not bound");
  return false;
}

void BM_QuietTableFrame(benchmark::State& state) {
  Page page;
  if (!TableBound(page, state)) return;
  for (auto _ : state) page.Frame();
}
BENCHMARK(BM_QuietTableFrame);

void BM_ChangedTableFrame(benchmark::State& state) {
  Page page;
  if (!TableBound(page, state)) return;
  for (auto _ : state) {
    // The generation rises before the notification, so the refill it causes finds new numbers to
    // write.
    ++page.screen->model.generation;
    page.screen->model.NotifyChanged();
    page.Frame();
  }
}
BENCHMARK(BM_ChangedTableFrame);

}  // namespace
