// The player: loading, preloading, unloading and releasing movies across
// the synchronisation, the movie list's order, the pools, the modes, the
// saved views state, and a run of both sides on the engine's thread
// manager.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "engine/runtime/ThreadManager.h"
#include "engine/scene/SceneRegistration.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZBackgroundLayer.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZObjectPool.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransitionBehaviour.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZViewsState.h"
#include "libs/plyxplayer/tests/FrameSides.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

using namespace plyxtest;

namespace {

class RecordingBehaviour : public CKD_ZDefaultTransitionBehaviour {
 public:
  // The game flow takes the player's mode event and the end of a movie.
  int Judge(const char* event) override {
    return std::string(event) == "ZMODE_TRM_ONLYR" || std::string(event) == "MOVIEEND" ? 1 : 0;
  }
  bool Raise(const char* event) override {
    std::lock_guard<std::mutex> lock(m_lock);
    raised.push_back(event);
    return true;
  }
  int Count(const std::string& event) {
    std::lock_guard<std::mutex> lock(m_lock);
    int n = 0;
    for (const std::string& e : raised) n += e == event;
    return n;
  }
  std::vector<std::string> raised;

 private:
  std::mutex m_lock;
};

// Views made by the factory, one per movie; each records its own release.
struct ViewLog {
  std::vector<std::unique_ptr<RecordingView>> views;
  std::vector<CKD_ZView*> seenOnMovie;  // the movie's view when the factory ran
};
ViewLog* g_views = nullptr;

CKD_ZView* MakeView(CKD_ZFlashFile* movie, const char*) {
  g_views->seenOnMovie.push_back(movie->GetView());
  g_views->views.emplace_back(new RecordingView(movie));
  return g_views->views.back().get();
}

class Players : public PlyxFixture {
 public:
  void SetUp() override {
    PlyxFixture::SetUp();
    g_views = &m_views;
    CMwfTimelineWriter t;
    t.DefineSprite(1, EmptySprite(3));
    t.PlaceObject2(Named(PlaceNew(1, 1), "spinner"));
    for (int i = 0; i < 200; ++i) t.ShowFrame();
    m_long = WriteMovie("Long.mwf", t);
    CMwfTimelineWriter s;
    s.ShowFrame();
    m_short = WriteMovie("Short.mwf", s);
  }
  void TearDown() override {
    PlyxFixture::TearDown();
    g_views = nullptr;
  }
  int Load(const std::string& path) { return Player().Load(path.c_str(), 0, &MakeView, 1, 0); }
  RecordingView& View(size_t i) { return *m_views.views.at(i); }

  ViewLog m_views;
  std::string m_long, m_short;
};

TEST_F(Players, LoadAndUnloadAcrossTheSynchronisation) {
  struct Case {
    const char* name;
    std::function<void(Players&)> run;
  } cases[] = {
      {"a movie unloaded before it was drawn is released at once",
       [](Players& t) {
         const int id = t.Load(t.m_long);
         ASSERT_NE(id, 0);
         t.Player().Unload(id);
         EXPECT_EQ(t.View(0).closes, 1);
         EXPECT_EQ(t.View(0).releases, 1);
         EXPECT_EQ(t.Player().GetFlashFile(id), nullptr);
       }},
      {"a drawn movie is released once the render side has let it go",
       [](Players& t) {
         const int id = t.Load(t.m_long);
         t.Player().Frame(0);
         t.Sync();
         t.Player().Unload(id);
         EXPECT_EQ(t.View(0).closes, 1);
         EXPECT_EQ(t.View(0).releases, 0);
         EXPECT_TRUE(t.Player().GetMovieList().Contains(t.Player().GetMovieList().RenderBuffer(),
                                                        nullptr) == false);
         t.Sync();
         EXPECT_EQ(t.View(0).releases, 1);
       }},
      {"a movie whose timeline ends is closed in the frame and released at the next update",
       [](Players& t) {
         const int id = t.Load(t.m_short);
         t.Player().Frame(0);
         t.Sync();
         t.Player().Frame(1.0f / 30.0f);
         EXPECT_EQ(t.Player().GetFlashFile(id), nullptr);
         EXPECT_EQ(t.View(0).closes, 1);
         EXPECT_EQ(t.View(0).releases, 0);
         t.Sync();
         EXPECT_EQ(t.View(0).releases, 1);
       }},
      {"a kept movie survives Unload and UnloadAll",
       [](Players& t) {
         const int kept = t.Load(t.m_long);
         const int other = t.Load(t.m_long);
         EXPECT_NE(t.Player().LockFile(kept), nullptr);
         t.Player().Unload(kept);
         t.Player().UnloadAll();
         EXPECT_NE(t.Player().GetFlashFile(kept), nullptr);
         EXPECT_EQ(t.Player().GetFlashFile(other), nullptr);
         EXPECT_NE(t.Player().UnlockFile(kept), nullptr);
         t.Player().Unload(kept);
         EXPECT_EQ(t.Player().GetFlashFile(kept), nullptr);
       }},
      {"unknown ids",
       [](Players& t) {
         EXPECT_EQ(t.Player().GetFlashFile(42), nullptr);
         EXPECT_EQ(t.Player().LockFile(42), nullptr);
         t.Player().Unload(42);
         EXPECT_EQ(t.Load(t.m_dir + "/missing.mwf"), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_player.reset();
    m_views.views.clear();
    c.run(*this);
  }
}

TEST_F(Players, PreloadedMoviesAreShownAndRecycled) {
  ReportLog reports;
  const int preload = Player().LoadInMemory(m_long.c_str(), true);
  ASSERT_NE(preload, 0);
  // Matched without the extension and without regard to case.
  const std::string asked = m_dir + "/LONG.xyz";
  const int first = Load(asked);
  CKD_ZFlashFile* movie = Player().GetFlashFile(first);
  ASSERT_NE(movie, nullptr);
  EXPECT_TRUE(movie->IsPreloaded());
  EXPECT_EQ(m_views.seenOnMovie.back(), nullptr);
  // Shown already: a second load opens a new movie.
  const int second = Load(asked);
  EXPECT_NE(second, first);
  EXPECT_NE(Player().GetFlashFile(second), movie);
  Player().Frame(0);
  for (int i = 0; i < 5; ++i) Player().Frame(1.0f / 30.0f);
  Player().PostFrame();
  Sync();
  EXPECT_EQ(movie->GetParser()->GetMainFrameCounter(), 6);
  Player().Unload(first);
  Sync();
  EXPECT_EQ(View(0).releases, 1);
  // Recycled: a fresh id, no view until the factory runs, the first frame.
  const int again = Load(asked);
  EXPECT_EQ(Player().GetFlashFile(again), movie);
  EXPECT_GT(again, second);
  EXPECT_EQ(m_views.seenOnMovie.back(), nullptr);
  EXPECT_EQ(movie->GetParser()->GetMainFrameCounter(), 0);
  Player().Frame(0);
  EXPECT_EQ(movie->GetParser()->GetMainFrameCounter(), 1);
  EXPECT_NE(movie->GetDisplayList()->FindByName("spinner"), nullptr);
  Player().UnloadFromMemory(preload);
  Player().UnloadFromMemory(preload);
  EXPECT_TRUE(reports.Contains("Unable to remove an item from an empty list"));
  EXPECT_EQ(Player().GetPreloadCount(), 0u);
  Sync();
}

// Every game frame, stepped or not, each page reads the devices once, and
// all of them do before any page steps or takes the frame's menu input.
TEST_F(Players, EveryPageReadsTheDevicesEachGameFrameBeforeAnyPageSteps) {
  ASSERT_NE(Load(m_long), 0);
  ASSERT_NE(Load(m_long), 0);
  std::vector<std::string> log;
  View(0).log = View(1).log = &log;
  const struct {
    float dt;
    std::vector<std::string> heard;
  } frames[] = {
      {0.0f, {"game frame", "game frame", "update", "update"}},  // the first frame steps
      {1.0f / 120.0f, {"game frame", "game frame"}},
      {1.0f / 30.0f, {"game frame", "game frame", "update", "update"}},
  };
  for (const auto& f : frames) {
    log.clear();
    Player().Frame(f.dt);
    EXPECT_EQ(f.heard, log) << f.dt;
  }
  Player().PostFrame();
  Sync();
}

TEST_F(Players, MovieListOrderByLayerAndPlacement) {
  struct Case {
    int layer, placement;
    std::vector<int> expectedLayers;
  } cases[] = {
      {0, 0, {0, 0, 1, 2, 3}},
      {0, 2, {0, 0, 1, 2, 3}},
      {3, 0, {0, 1, 2, 3, 3}},
      {3, 1, {0, 1, 2, 3, 3}},
      {2, 1, {0, 1, 2, 2, 3}},
      {1, 0, {0, 1, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::atomic<int> index{0};
    CKD_ZMovieList list(&index);
    CKD_ZFlashFile* m[5] = {};
    for (int i = 0; i < 5; ++i) m[i] = reinterpret_cast<CKD_ZFlashFile*>(static_cast<uintptr_t>(0x1000 * (i + 1)));
    list.Insert(m[0], 0, 0);
    list.Insert(m[1], 1, 0);
    list.Insert(m[2], 2, 0);
    list.Insert(m[3], 3, 0);
    list.Insert(m[4], c.layer, c.placement);
    std::vector<int> layers;
    int at = -1;
    for (unsigned i = 0; i < list.Update().size(); ++i) {
      layers.push_back(list.Update()[i].layer);
      if (list.Update()[i].movie == m[4]) at = static_cast<int>(i);
    }
    SCOPED_TRACE("layer " + std::to_string(c.layer) + " placement " + std::to_string(c.placement));
    EXPECT_EQ(layers, c.expectedLayers);
    const int expectedAt = c.layer == 0 && c.placement != 2 ? 0
                           : c.layer == 0                   ? 1
                           : c.layer == 3 && c.placement == 1 ? 3
                           : c.layer == 3                   ? 4
                           : c.placement == 1               ? c.layer
                                                            : c.layer + 1;
    EXPECT_EQ(at, expectedAt);
    list.SetBusy(true);
    EXPECT_FALSE(list.Insert(m[0], 1, 0));
    EXPECT_FALSE(list.Remove(m[0]));
  }
}

// The menus' background page opens first and every page of the menu comes
// over it later, a preloaded one as well: on the background layer it stays
// under them in both lists (a page listed first on layer 0 is drawn under
// the ones after it, so a page opened after it would vanish behind it).
TEST_F(Players, ABackgroundPageStaysUnderThePagesOpenedAfterIt) {
  RegisterZ2dWorld();  // the player draws through its 2D world's list
  ASSERT_NE(Player().Get2dWorld(), nullptr);
  const int overlay = Load(m_short);  // a page kept over the menus, listed before the background
  const int background = Player().Load(m_long.c_str(), 0, &MakeView, ZBackgroundLayer::kLayer, 0);
  ASSERT_NE(Player().LoadInMemory(m_short.c_str(), false), 0);
  const int preloaded = Player().Load(m_short.c_str(), 0, &MakeView, 0, 0);
  const int page = Player().Load(m_long.c_str(), 0, &MakeView, 0, 0);
  ASSERT_TRUE(overlay && background && preloaded && page);
  ASSERT_TRUE(Player().GetFlashFile(preloaded)->IsPreloaded());
  auto order = [&](const auto& list) {
    std::vector<CKD_ZFlashFile*> movies;
    for (unsigned i = 0; i < list.size(); ++i) movies.push_back(static_cast<CKD_ZFlashFile*>(list[i].movie));
    return movies;
  };
  const std::vector<CKD_ZFlashFile*> movies = order(Player().GetMovieList().Update());
  ASSERT_EQ(movies.size(), 4u);
  EXPECT_EQ(movies.front(), Player().GetFlashFile(background));
  EXPECT_EQ(order(Player().Get2dWorld()->GetDrawables().Update()), movies);
  // Pages on higher layers come over it as before.
  EXPECT_EQ(movies.back(), Player().GetFlashFile(overlay));
}

TEST(ObjectPool, TakesFromTheLastWordAndFallsBackToTheHeap) {
  CKD_ZObjectPool pool;
  ASSERT_TRUE(pool.Create(64, 40));
  char* first = static_cast<char*>(pool.Take(false));
  char* second = static_cast<char*>(pool.Take(false));
  // The last bitmap word first, its lowest clear bit first: slot 32, then 33.
  EXPECT_EQ(second - first, 64);
  std::vector<void*> taken{first, second};
  while (void* p = pool.Take(false)) taken.push_back(p);
  EXPECT_EQ(taken.size(), 64u);
  EXPECT_EQ(pool.Take(false), nullptr);
  void* heap = pool.Take(true);
  ASSERT_NE(heap, nullptr);
  EXPECT_FALSE(pool.Owns(heap));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(heap) % 32, 0u);
  pool.Give(heap, true);
  EXPECT_EQ(pool.GetHeapBlocks(), 0u);
  pool.Give(first, true);
  EXPECT_EQ(pool.Take(false), first);
  for (void* p : taken) pool.Give(p, true);
  EXPECT_EQ(pool.GetUsed(), 0u);
}

TEST_F(Players, PoolValuesSizeThePools) {
  uint32_t saved[CKD_ZObjectFactory::kValueCount];
  CKD_ZObjectFactory::GetPoolValues(saved);
  const uint32_t values[CKD_ZObjectFactory::kValueCount] = {64, 32, 999, 999, 32, 32, 32, 32, 96};
  CKD_ZObjectFactory::SetPoolValues(values);
  CKD_ZObjectFactory factory;
  EXPECT_EQ(factory.GetPool(CKD_ZObjectFactory::kPlacedObjects).GetCapacity(), 128u);
  EXPECT_EQ(factory.GetPool(CKD_ZObjectFactory::kNavigationObjects).GetCapacity(), 64u);
  EXPECT_EQ(factory.GetPool(CKD_ZObjectFactory::kSpriteStates).GetCapacity(), 64u);
  EXPECT_EQ(factory.GetPool(CKD_ZObjectFactory::kActions).GetCapacity(), 96u);
  CKD_ZObjectFactory::SetPoolValues(saved);
}

TEST_F(Players, RequestMode) {
  RecordingBehaviour behaviour;
  Player().SetTransitionBehaviour(&behaviour);
  EXPECT_FALSE(Player().RequestMode(CKD_ZPlayer::kRequestNormal));
  EXPECT_EQ(behaviour.Count("ZMODE_NORMAL"), 1);
  EXPECT_TRUE(Player().RequestMode(CKD_ZPlayer::kRequestRenderOnly));
  EXPECT_FALSE(Player().RequestMode(CKD_ZPlayer::kRequestRenderOnly));
  EXPECT_EQ(Player().GetWishedMode(), CKD_ZPlayer::kModeRenderOnly);
}

// A loading that ends before the render side has counted its render-only
// frames, or a new loading asked for on the way back: the player comes to
// the mode last asked for within a few engine frames, with the engine
// synchronising again, whatever point of the handshake the wish met.
TEST_F(Players, ModeWishChangedOnTheWay) {
  struct Case {
    const char* name;
    int modeBefore;  // the mode the player is in when the wish changes
    int request;
    int settles;  // the mode it then comes to and stays in
  };
  const Case cases[] = {
      {"normal while entering", CKD_ZPlayer::kModeEntering, CKD_ZPlayer::kRequestNormal, CKD_ZPlayer::kModeNormal},
      {"normal while armed", CKD_ZPlayer::kModeArmed, CKD_ZPlayer::kRequestNormal, CKD_ZPlayer::kModeNormal},
      {"render-only while leaving", CKD_ZPlayer::kModeLeaving, CKD_ZPlayer::kRequestRenderOnly,
       CKD_ZPlayer::kModeRenderOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_player.reset();
    CKD_ZPlayer& player = Player();
    // One engine frame: the update side, the render side's 2D world, then
    // the synchronisation unless the engine runs free.
    auto engineFrame = [&] {
      player.GetThreadSync()->UpdateMT();
      player.Frame(0.034f);
      player.PostFrame();
      player.RenderOnlyFrame(0.034f);
      if (player.GetThreadSynchronization()) player.GetThreadSync()->SynchronizeMT();
    };
    auto frameUntil = [&](int mode) {
      for (int i = 0; i < 8 && player.GetCurrentMode() != mode; ++i) engineFrame();
      return player.GetCurrentMode() == mode;
    };
    ASSERT_TRUE(player.RequestMode(CKD_ZPlayer::kRequestRenderOnly));
    if (c.modeBefore == CKD_ZPlayer::kModeLeaving) {
      ASSERT_TRUE(frameUntil(CKD_ZPlayer::kModeRenderOnly));
      ASSERT_TRUE(player.RequestMode(CKD_ZPlayer::kRequestNormal));
    }
    ASSERT_TRUE(frameUntil(c.modeBefore));
    EXPECT_TRUE(player.RequestMode(c.request));
    EXPECT_TRUE(frameUntil(c.settles)) << "stayed in mode " << player.GetCurrentMode();
    for (int i = 0; i < 4; ++i) engineFrame();
    EXPECT_EQ(player.GetCurrentMode(), c.settles);
    EXPECT_EQ(player.GetWishedMode(), 0);
    EXPECT_EQ(player.GetThreadSynchronization(), c.settles == CKD_ZPlayer::kModeNormal);
    if (c.settles == CKD_ZPlayer::kModeRenderOnly) {
      // And back, as the loading ends.
      EXPECT_TRUE(player.RequestMode(CKD_ZPlayer::kRequestNormal));
      EXPECT_TRUE(frameUntil(CKD_ZPlayer::kModeNormal));
      EXPECT_TRUE(player.GetThreadSynchronization());
    }
  }
}

TEST_F(Players, SixteenthMovieIsNotSaved) {
  ReportLog reports;
  std::vector<int> ids;
  for (int i = 0; i < 16; ++i) ids.push_back(Load(m_long));
  CKD_ZViewsState state;
  Player().SaveViewsState(&state, nullptr, CKD_ZViewsState::kPaused | CKD_ZViewsState::kHidden);
  EXPECT_EQ(state.GetCount(), 15);
  EXPECT_TRUE(reports.Contains("Too many view active at the same time!"));
  int paused = 0;
  for (int id : ids) paused += Player().GetFlashFile(id)->IsPaused();
  EXPECT_EQ(paused, 15);
  CKD_ZFlashFile* last = Player().GetFlashFile(ids.back());
  EXPECT_FALSE(last->IsPaused());
  EXPECT_TRUE(last->GetDisplayList()->IsVisible());
  Player().RestoreViewsState(&state);
  for (int id : ids) {
    EXPECT_FALSE(Player().GetFlashFile(id)->IsPaused());
    EXPECT_TRUE(Player().GetFlashFile(id)->GetDisplayList()->IsVisible());
  }
}

// A page over the others locks their navigation (and may hold their view
// updates) and gives each back what it had.
TEST_F(Players, SavedViewsKeepTheirNavigationLockedUntilRestored) {
  const int first = Load(m_long), second = Load(m_long);
  CKD_ZNavigationMng* kept = Player().GetFlashFile(second)->GetNavigation();
  CKD_ZNavigationMng* nav = Player().GetFlashFile(first)->GetNavigation();
  ASSERT_NE(nav, nullptr);
  ASSERT_NE(kept, nullptr);
  kept->SetSuspended(true);  // suspended before: stays so
  CKD_ZViewsState state;
  const int flags = CKD_ZViewsState::kNavigationLocked | CKD_ZViewsState::kViewUpdatesSuspended;
  Player().SaveViewsState(&state, nullptr, flags);
  // Saved into again while held: what each had before still comes back.
  Player().SaveViewsState(&state, nullptr, flags);
  for (CKD_ZNavigationMng* n : {nav, kept}) {
    EXPECT_TRUE(n->IsLocked());
    EXPECT_TRUE(n->IsSuspended());
  }
  Player().RestoreViewsState(&state);
  EXPECT_FALSE(nav->IsLocked());
  EXPECT_FALSE(nav->IsSuspended());
  EXPECT_FALSE(kept->IsLocked());
  EXPECT_TRUE(kept->IsSuspended());
}

// A page opening in the frame a page over it opens (a question asked as
// the page below comes back) runs its first frame, whose label enables its
// input, under that page: held off, its input stays off meanwhile, and
// either way it is on once the page over it closes.
TEST_F(Players, ANavigationLabelMetWhileHeldDecidesWhatComesBack) {
  CMwfTimelineWriter t;
  t.FrameLabel("FRM_NAV_EN");
  for (int i = 0; i < 200; ++i) t.ShowFrame();  // still playing when the test ends
  const std::string page = WriteMovie("NavPage.mwf", t);
  for (const int flags : {static_cast<int>(CKD_ZViewsState::kInputOff),
                          static_cast<int>(CKD_ZViewsState::kNavigationLocked)}) {
    const int id = Load(page);
    CKD_ZFlashFile* movie = Player().GetFlashFile(id);
    ASSERT_NE(movie->GetNavigation(), nullptr);
    movie->SetInputEnabled(false);  // opened without input until its label
    CKD_ZViewsState state;
    Player().SaveViewsState(&state, nullptr, flags);
    Player().Frame(1.0f / 30.0f);
    EXPECT_EQ(flags != CKD_ZViewsState::kInputOff, movie->IsInputEnabled()) << flags;
    Player().RestoreViewsState(&state);
    EXPECT_TRUE(movie->IsInputEnabled()) << flags;
    // Without a hold the label acts at once.
    movie->SetNavigationEnabled(false);
    EXPECT_FALSE(movie->IsInputEnabled()) << flags;
    Player().Unload(id);
    Player().Frame(0);
  }
}

// A page reopened in the same frame as a question over it, after the
// question saved the pages below: it is held with them, so its label does
// not give it the keys under the question, and it takes them once the
// question closes. A page opened over the question, or after the question
// went without restoring, is not held.
TEST_F(Players, APageOpenedUnderAHoldingPageIsHeldWithThePagesBelow) {
  CMwfTimelineWriter t;
  t.FrameLabel("FRM_NAV_EN");
  for (int i = 0; i < 200; ++i) t.ShowFrame();
  const std::string page = WriteMovie("NavPage.mwf", t);
  auto takesKeys = [](CKD_ZFlashFile* movie) {
    const CKD_ZNavigationMng* navigation = movie->GetNavigation();
    return movie->IsInputEnabled() && navigation && !navigation->IsLocked() && !navigation->IsSuspended();
  };
  const int question = Player().Load(m_long.c_str(), 0, &MakeView, 2, 0);
  CKD_ZViewsState state;
  Player().SaveViewsState(&state, Player().GetFlashFile(question), CKD_ZViewsState::kNavigationLocked);
  const int below = Load(page);
  const int over = Player().Load(page.c_str(), 0, &MakeView, 3, 0);
  Player().Frame(1.0f / 30.0f);
  Player().Frame(1.0f / 30.0f);
  EXPECT_FALSE(takesKeys(Player().GetFlashFile(below))) << "the page below took the question's keys";
  EXPECT_TRUE(takesKeys(Player().GetFlashFile(over)));
  Player().RestoreViewsState(&state);
  EXPECT_TRUE(takesKeys(Player().GetFlashFile(below)));
  // The question saved again, then gone without a restore: a page opened
  // later is its own.
  Player().SaveViewsState(&state, Player().GetFlashFile(question), CKD_ZViewsState::kNavigationLocked);
  Player().Unload(question);
  Player().Frame(0);
  const int later = Load(page);
  Player().Frame(1.0f / 30.0f);
  EXPECT_TRUE(takesKeys(Player().GetFlashFile(later)));
  for (const int id : {below, over, later}) Player().Unload(id);
  Player().Frame(0);
}

// Walks what the render side may read: the render list and each movie's
// render tree.
int ReadRenderSide(CKD_ZPlayer& player) {
  int objects = 0;
  CKD_ZMovieList& list = player.GetMovieList();
  const int b = list.RenderBuffer();
  for (unsigned i = 0; i < list.Buffer(b).size(); ++i) {
    CKD_ZFlashFile* movie = list.Buffer(b)[i].movie;
    std::function<void(CKD_ZPlacedObj*)> walk = [&](CKD_ZPlacedObj* o) {
      for (; o; o = o->GetNextDraw()) {
        ++objects;
        volatile float x = o->GetWorldMatrix().m[3][0];
        (void)x;
        walk(o->GetFirstDrawChild());
      }
    };
    walk(*movie->GetDisplayList()->DrawRootSlot(b));
  }
  return objects;
}

TEST_F(Players, BothSidesOnTheThreadManager) {
  // The render side draws through the real 2D world on the recording device.
  RecordingRenderDevice device;
  ASSERT_NE(device.Get(), nullptr);
  ORV::RegisterSceneClasses();
  RegisterZ2dWorld();
  ORV::CThreadManager threads;
  RecordingBehaviour behaviour;
  m_player.reset(new CKD_ZPlayer(nullptr, &threads));
  CKD_ZPlayer& player = *m_player;
  CKD_Z2dManager* world = player.Get2dWorld();
  ASSERT_NE(world, nullptr);
  player.SetTransitionBehaviour(&behaviour);
  player.AttachCBView(&MakeView);
  constexpr float kStep = 0.034f;  // a little over one movie frame
  int movie = 0;
  std::atomic<int> renderObjects{0};
  EngineSides sides(threads, player, device.Get(), kStep, [&] { renderObjects = ReadRenderSide(player); });
  auto engineFrame = [&](bool together) { ASSERT_TRUE(sides.Frame(together)); };
  sides.Tick([&] { movie = player.Load(m_long.c_str(), 0, nullptr, 1, 0); });
  for (int i = 0; i < 6; ++i) engineFrame(true);
  ASSERT_NE(movie, 0);
  EXPECT_GT(renderObjects.load(), 0);
  // Unloaded on the update side while the render side still draws it: the
  // render side reads it to the end of the frame, and the movie is
  // released by the update after the next synchronisation.
  sides.Tick([&] { player.Unload(movie); });
  engineFrame(true);
  EXPECT_GT(renderObjects.load(), 0);
  EXPECT_EQ(m_views.views.at(0)->closes, 1);
  EXPECT_EQ(m_views.views.at(0)->releases, 0);
  engineFrame(true);
  EXPECT_EQ(m_views.views.at(0)->releases, 1);
  EXPECT_EQ(renderObjects.load(), 0);

  // Render-only: a loading movie advanced by the render side alone.
  sides.Tick([&] { movie = player.Load(m_long.c_str(), 0, nullptr, 1, 0); });
  engineFrame(true);
  engineFrame(true);
  EXPECT_TRUE(player.RequestMode(CKD_ZPlayer::kRequestRenderOnly));
  engineFrame(false);  // Frame sees the wish
  EXPECT_EQ(player.GetCurrentMode(), CKD_ZPlayer::kModeEntering);
  engineFrame(false);  // the update after the synchronisation arms it; render-only frame 1
  EXPECT_EQ(player.GetCurrentMode(), CKD_ZPlayer::kModeArmed);
  EXPECT_FALSE(player.GetThreadSynchronization());
  engineFrame(false);  // 2
  EXPECT_EQ(player.GetCurrentMode(), CKD_ZPlayer::kModeArmed);
  EXPECT_EQ(behaviour.Count("ZMODE_ONLYRNDR"), 0);
  engineFrame(false);  // 3
  EXPECT_EQ(player.GetCurrentMode(), CKD_ZPlayer::kModeRenderOnly);
  EXPECT_EQ(behaviour.Count("ZMODE_ONLYRNDR"), 1);
  CKD_ZFlashFile* loading = player.GetFlashFile(movie);
  ASSERT_NE(loading, nullptr);
  const int before = loading->GetParser()->GetMainFrameCounter();
  for (int i = 0; i < 3; ++i) engineFrame(true);
  EXPECT_EQ(loading->GetParser()->GetMainFrameCounter(), before + 3);
  EXPECT_TRUE(player.RequestMode(CKD_ZPlayer::kRequestNormal));
  EXPECT_EQ(player.GetCurrentMode(), CKD_ZPlayer::kModeLeaving);
  EXPECT_TRUE(player.GetThreadSynchronization());
  // The engine synchronises again; the update after it ends the mode.
  engineFrame(true);
  engineFrame(true);
  EXPECT_EQ(player.GetCurrentMode(), CKD_ZPlayer::kModeNormal);
  // Leaving render-only mode queued "ZMODE_TRM_ONLYR" on the listed movie.
  engineFrame(true);
  EXPECT_EQ(behaviour.Count("ZMODE_TRM_ONLYR"), 1);
  sides.Tick([&] { player.Unload(movie); });
  engineFrame(true);
  engineFrame(true);

  // A movie without a view raises "MOVIEEND" at its end, and again every
  // movie frame while it stays listed.
  sides.Tick([&] {
    movie = player.Load(m_short.c_str(), 0, [](CKD_ZFlashFile*, const char*) -> CKD_ZView* { return nullptr; }, 1, 0);
  });
  engineFrame(true);
  engineFrame(true);
  const int ends = behaviour.Count("MOVIEEND");
  EXPECT_GE(ends, 1);
  engineFrame(true);
  engineFrame(true);
  EXPECT_GE(behaviour.Count("MOVIEEND"), ends + 2);
  EXPECT_NE(player.GetFlashFile(movie), nullptr);
  m_player.reset();  // before the thread manager and the device go
}

}  // namespace
