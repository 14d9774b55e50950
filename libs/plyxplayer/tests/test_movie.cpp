// The movie's 30 frames-per-second timeline: the time accumulator, the
// first-frame step, pausing, and the end of the timeline.
#include <gtest/gtest.h>

#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

using namespace plyxtest;

namespace {

// Plays small movies through CKD_ZFlashFile::Frame() with chosen time steps and compares the
// parser's frame counter, the view's call counts and the display list after each step. Open()
// builds the movie in memory with one sprite placed before the first ShowFrame, so an update root
// exists once frame 1 has run and a null root means a cleared stage. The movie and its bytes are
// members, and TearDown destroys the movie before the base fixture is torn down. The last two
// tests open fixture files in a local movie with no view set.
class Movie : public PlyxFixture {
 protected:
  CKD_ZFlashFile& Open(int frames) {
    CMwfTimelineWriter t;
    t.DefineSprite(1, EmptySprite(1));
    t.PlaceObject2(PlaceNew(1, 1));
    for (int i = 0; i < frames; ++i) t.ShowFrame();
    m_bytes = CMwfWriter::Movie(SMwfHeader(), t);
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    EXPECT_TRUE(m_movie->OpenFromMemory("m.mwf", m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    // Setting the view is what initialises it: the first test sees one init, with parameter 7,
    // before it has called Frame().
    m_movie->SetView(&m_view, 7);
    return *m_movie;
  }
  int Frames() const { return m_movie->GetParser()->GetMainFrameCounter(); }
  void TearDown() override {
    m_movie.reset();
    PlyxFixture::TearDown();
  }
  RecordingView m_view;
  std::vector<uint8_t> m_bytes;
  std::unique_ptr<CKD_ZFlashFile> m_movie;
};

TEST_F(Movie, FirstFrameRunsOneMovieFrameThenTimeDecides) {
  CKD_ZFlashFile& movie = Open(100);
  EXPECT_EQ(m_view.inits, 1);
  EXPECT_EQ(m_view.initParameter, 7);
  EXPECT_TRUE(movie.Frame(0));
  EXPECT_EQ(Frames(), 1);
  EXPECT_EQ(m_view.updates, 1);
  // The free first step happens once; a second call with no time runs no movie frame and leaves
  // the view's update count alone.
  movie.Frame(0);
  EXPECT_EQ(Frames(), 1);
  EXPECT_EQ(m_view.updates, 1);
  movie.Frame(0.1f);  // three frames at 30 per second
  EXPECT_EQ(Frames(), 4);
  EXPECT_EQ(m_view.updates, 4);
  movie.Frame(0.02f);  // 0.6 of a frame: none, the rest carries
  EXPECT_EQ(Frames(), 4);
  // The 0.6 carried over plus another 0.6 makes 1.2 frames, so one runs and about 0.2 remains.
  movie.Frame(0.02f);
  EXPECT_EQ(Frames(), 5);
  EXPECT_EQ(movie.GetFrameCounter(), 5);
}

TEST_F(Movie, AlwaysStepRunsAFrameEveryGameFrame) {
  CKD_ZFlashFile& movie = Open(100);
  movie.SetAlwaysStep(true);
  for (int i = 0; i < 4; ++i) movie.Frame(0);
  EXPECT_EQ(Frames(), 4);
}

TEST_F(Movie, PausedMovieOnlyUpdatesItsView) {
  CKD_ZFlashFile& movie = Open(100);
  // Frame 1 comes from the first-frame step; 0.02 s is only 0.6 of a frame, which Pause() then has
  // to drop.
  movie.Frame(0.02f);
  movie.Pause();
  EXPECT_EQ(movie.GetAccumulator(), 0.0f);
  const int updates = m_view.updates;
  movie.Frame(1.0f);
  EXPECT_EQ(Frames(), 1);
  EXPECT_EQ(m_view.updates, updates + 1);
  EXPECT_EQ(movie.GetAccumulator(), 0.0f);
  movie.Resume();
  // Slightly more than one frame, so rounding cannot leave the accumulator just short. Had the
  // paused second been kept, about 30 more frames would be due and the counter would pass 2.
  movie.Frame(1.0f / 30.0f + 0.001f);
  EXPECT_EQ(Frames(), 2);
}

TEST_F(Movie, EndOfTimeline) {
  struct Case {
    const char* name;
    bool keepAtEnd;
    bool result;
  } cases[] = {{"ends", false, false}, {"kept at its end rewinds and pauses", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_ZFlashFile& movie = Open(2);
    movie.SetKeepAtEnd(c.keepAtEnd);
    EXPECT_TRUE(movie.Frame(1.0f / 30.0f));  // frames 1 and 2
    // Both frames have been played, so this step meets the end: false when the movie ends, true
    // when it is kept and rewound.
    EXPECT_EQ(movie.Frame(1.0f / 30.0f), c.result);
    EXPECT_EQ(movie.GetEndsSeen(), 1u);
    EXPECT_EQ(movie.IsPaused(), c.keepAtEnd);
    if (c.keepAtEnd) {
      EXPECT_EQ(Frames(), 0);
      EXPECT_EQ(movie.GetDisplayList()->GetUpdateRoot(), nullptr);
      // The rewind left the movie paused, so it must be resumed before Frame(0) can take the
      // first-frame step again and refill the stage.
      movie.Resume();
      movie.Frame(0);  // the first frame again
      EXPECT_EQ(Frames(), 1);
      EXPECT_NE(movie.GetDisplayList()->GetUpdateRoot(), nullptr);
    }
  }
}

TEST_F(Movie, CloseClosesTheViewAndClearsTheStage) {
  CKD_ZFlashFile& movie = Open(10);
  movie.Frame(0);
  ASSERT_NE(movie.GetDisplayList()->GetUpdateRoot(), nullptr);
  movie.Close();
  EXPECT_EQ(m_view.closes, 1);
  EXPECT_FALSE(movie.IsViewInitialised());
  EXPECT_EQ(movie.GetDisplayList()->GetUpdateRoot(), nullptr);
}

TEST_F(Movie, BuiltFixturePlaysAsWritten) {
  CKD_ZFlashFile movie(&Player(), 1);
  ASSERT_TRUE(movie.Open(Fixture("page.mwf").c_str()));
  movie.Frame(0);
  CKD_ZDisplayList* list = movie.GetDisplayList();
  CKD_ZPlacedObj* spin = list->FindByName("TL_spin");
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->GetVerticalAlign(), 1);
  ASSERT_NE(list->FindByName("arm"), nullptr);
  ASSERT_NE(list->FindByName("PCBTN_BACK"), nullptr);
  EXPECT_EQ(list->GetCornerColor(0), 0u);
  movie.Frame(1.0f / 30.0f);
  // In frame 2 the object can still be found by name although it is inactive; one frame later it
  // has left the list.
  CKD_ZPlacedObj* marker = list->FindByName("HIDE_marker");
  ASSERT_NE(marker, nullptr);
  EXPECT_FALSE(marker->IsActive());
  movie.Frame(1.0f / 30.0f);
  EXPECT_EQ(list->FindByName("HIDE_marker"), nullptr);
  CKD_ZPlacedObj* xbox = list->FindByName("XBOX_only");
  ASSERT_NE(xbox, nullptr);
  EXPECT_FALSE(xbox->IsVisible());
  // Without a view the end is raised ("MOVIEEND") and the movie stays.
  EXPECT_TRUE(movie.Frame(1.0f / 30.0f));
  EXPECT_EQ(movie.GetEndsSeen(), 1u);
  EXPECT_TRUE(movie.GetNavigation()->IsEnded());
  movie.Close();
}

TEST_F(Movie, MovieEndLabelSkipsToTheClosingFrame) {
  CKD_ZFlashFile movie(&Player(), 1);
  ASSERT_TRUE(movie.Open(Fixture("page_end.mwf").c_str()));
  movie.Frame(0);
  // The label's frame goes on with the closing frame at once.
  EXPECT_TRUE(movie.Frame(1.0f / 30.0f));
  // Time alone would bring the counter to 2 here, so 4 shows that the skip was completed within
  // the same call.
  EXPECT_EQ(movie.GetParser()->GetMainFrameCounter(), 4);
  EXPECT_EQ(movie.GetDisplayList()->FindByName("never"), nullptr);
  EXPECT_TRUE(movie.Frame(1.0f / 30.0f));
  EXPECT_EQ(movie.GetEndsSeen(), 1u);
  movie.Close();
}

}  // namespace
