// The action language: reading DoAction bodies (with their faults), what
// each action does to its timeline, the value stack, and the actions game
// code takes from the player's factory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <iterator>

#include "libs/plyxplayer/MwfShapeWriter.h"
#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZBinAction.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZSpriteState.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

using namespace plyxtest;

namespace {

// Runs action bytes through the reader and through whole movies, then checks the frame counters,
// stop flags, value stack and action pool they leave behind. Most tests build a movie with Page,
// whose actions run during the first Frame(0); Step then advances it by one more frame to show
// whether it still plays. Other tests queue actions themselves, or load movies from disk through
// the player. The movie points at the fixture's player, so it has to be destroyed before the base
// class lets the player go.
class Actions : public PlyxFixture {
 protected:
  void TearDown() override {
    m_movie.reset();
    PlyxFixture::TearDown();
  }
  CKD_ZFlashFile& Open(const CMwfTimelineWriter& t) {
    m_bytes = CMwfWriter::Movie(SMwfHeader(), t);
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    EXPECT_TRUE(m_movie->OpenFromMemory("a.mwf", m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    m_movie->SetFrameCount(static_cast<uint16_t>(t.Frames()));
    return *m_movie;
  }
  // A main timeline of `frames` frames labelled "F<n>", a looping 4-frame
  // sprite "spr" placed at the start, and the actions given in frame 1.
  CKD_ZFlashFile& Page(int frames, const CMwfActionWriter* actions, const CMwfActionWriter* spriteActions = nullptr) {
    CMwfTimelineWriter sprite;
    // Written before the sprite's first ShowFrame, so the actions belong to its frame 1.
    if (spriteActions) MwfRecords::DoAction(sprite, *spriteActions);
    for (int i = 0; i < 4; ++i) {
      sprite.FrameLabel("S" + std::to_string(i + 1));
      sprite.ShowFrame();
    }
    CMwfTimelineWriter t;
    t.DefineSprite(1, sprite);
    // Placed ahead of the first ShowFrame and not removed later, so "spr" is on the display list
    // from frame 1 on.
    t.PlaceObject2(Named(PlaceNew(1, 1), "spr"));
    for (int i = 0; i < frames; ++i) {
      t.FrameLabel("F" + std::to_string(i + 1));
      if (i == 0 && actions) MwfRecords::DoAction(t, *actions);
      t.ShowFrame();
    }
    return Open(t);
  }
  int Frame() const { return m_movie->GetParser()->GetMainFrameCounter(); }
  SKD_ZSpriteState* Sprite() const {
    CKD_ZPlacedObj* o = m_movie->GetDisplayList()->FindByName("spr");
    // Null when "spr" is not on the display list, which is why the tests assert on it before
    // reading the state.
    return o ? o->GetSpriteState() : nullptr;
  }
  void Step() { m_movie->Frame(1.0f / 30.0f); }

  ReportLog m_log;
  std::vector<uint8_t> m_bytes;
  std::unique_ptr<CKD_ZFlashFile> m_movie;
};

TEST_F(Actions, ReadingBodies) {
  // A fault ends the reading but keeps what came before it: {0x06, 0x42, 0x07, 0} queues play,
  // stops at 0x42 and never reaches the 0x07. A list that merely lacks its end code keeps both of
  // its actions.
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    std::vector<CKD_ZAction::eKind> queued;
    const char* report;
  } cases[] = {
      {"only the end code queues nothing", {0}, {}, nullptr},
      {"simple codes", {0x06, 0x07, 0x04, 0x05, 0x09, 0x17, 0}, {CKD_ZAction::kPlay, CKD_ZAction::kStop, CKD_ZAction::kNextFrame, CKD_ZAction::kPrevFrame, CKD_ZAction::kStopSounds, CKD_ZAction::kPop}, nullptr},
      {"a go-to with a length other than 2 is reported and read", {0x81, 3, 0, 5, 0, 0}, {CKD_ZAction::kGoToFrame}, "The tag go to frame has length 2!"},
      {"an unknown code ends the list", {0x06, 0x42, 0x07, 0}, {CKD_ZAction::kPlay}, "Tag not recognized!"},
      {"a list without its end code", {0x06, 0x07}, {CKD_ZAction::kPlay, CKD_ZAction::kStop}, "has no end code"},
      {"a label running past the body", {0x8C, 0, 0, 9, 0, 'a', 'b'}, {}, "runs past its record"},
      {"a push of an unknown type", {0x96, 11, 0}, {}, "unknown value type"},
      {"a push of an integer cut short", {0x96, 7, 1, 2}, {}, "runs past its record"},
  };
  // This page only lends its parser, movie and object factory; no frame of it is run.
  Page(1, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one log, so a line left by an earlier case could satisfy this one's check.
    m_log.Clear();
    CKD_ZBinAction reader(m_movie->GetParser(), m_movie.get());
    // Exactly the body's bytes, so that the sanitizer sees any overread.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[c.body.size()]);
    std::memcpy(bytes.get(), c.body.data(), c.body.size());
    CKD_ZAction* list = nullptr;
    reader.DoAction(bytes.get(), static_cast<uint32_t>(c.body.size()), &list);
    std::vector<CKD_ZAction::eKind> kinds;
    while (list) {
      kinds.push_back(list->GetKind());
      // The link is read before the action is given back to the factory, as the action may not be
      // touched afterwards.
      CKD_ZAction* next = list->GetNext();
      DeleteZAction(m_movie->GetObjectFactory(), list);
      list = next;
    }
    EXPECT_EQ(kinds, c.queued);
    // A null report means that the log is not checked, not that the case must be silent.
    if (c.report) {
      EXPECT_TRUE(m_log.Contains(c.report));
    }
  }
}

TEST_F(Actions, TimelineMoves) {
  // Frames count from 1. In the first case stop and go-to both run within Frame(0), which leaves
  // the timeline at 3 and playing, so one Step gives 4. With the missing label the timeline moves
  // from 1 to 2 but stays stopped, so the Step leaves it at 2.
  struct Case {
    const char* name;
    CMwfActionWriter actions;
    int frameAfter;        // the main timeline after the first game frame
    bool stoppedAfter;
    int frameNext;         // and after one more movie frame
  } cases[] = {
      {"stop then go to 3 shows 3 and plays on", CMwfActionWriter().Code(0x07).GoToFrame(3), 3, false, 4},
      {"stop holds the timeline", CMwfActionWriter().Code(0x07), 1, true, 1},
      {"next frame leaves it playing", CMwfActionWriter().Code(0x07).Code(0x04), 2, false, 3},
      {"play before a go-to of the same timeline does nothing itself",
       CMwfActionWriter().Code(0x07).Code(0x06).GoToLabel("F4"), 4, false, 5},
      {"a missing label runs the next frame and keeps the stop", CMwfActionWriter().Code(0x07).GoToLabel("NOPE"), 2,
       true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new movie for each case, so no stop or position carries over. Six frames leave room for
    // the furthest case, which reaches 5, without looping.
    CKD_ZFlashFile& movie = Page(6, &c.actions);
    movie.Frame(0);
    EXPECT_EQ(Frame(), c.frameAfter);
    EXPECT_EQ(movie.GetParser()->IsMainStopped(), c.stoppedAfter);
    Step();
    EXPECT_EQ(Frame(), c.frameNext);
  }
}

TEST_F(Actions, NextAndPreviousStopAtTheEnds) {
  CKD_ZFlashFile& movie = Page(3, nullptr);
  movie.Frame(0);
  Step();
  Step();
  ASSERT_EQ(Frame(), 3);
  // Stopped so that the Step below does not move the timeline by itself: the change from 3 to 2
  // then comes from the queued actions alone.
  movie.GetParser()->SetMainStopped(true);
  movie.QueueAction(NewZAction(movie.GetObjectFactory(), CKD_ZAction::kNextFrame));
  movie.QueueAction(NewZAction(movie.GetObjectFactory(), CKD_ZAction::kPrevFrame));
  Step();
  EXPECT_EQ(Frame(), 2);  // next did nothing on the last frame, previous went back one
}

TEST_F(Actions, ValueStack) {
  // Trace of the method call case: 2, 1, the object and "stop" are on the stack when 0x52 takes
  // the upper three, leaving 2. The push of 9 follows, so the depth is 2 with an integer on top.
  // In the _root member case 0x4E takes the object and the name and puts back one value.
  struct Case {
    const char* name;
    CMwfActionWriter actions;
    int depth;                  // values left
    int topType;                // of the top value
    const char* topObjectName;  // a placed object's name, "_root", or null for none
  } cases[] = {
      {"_root gives the display list", CMwfActionWriter().PushString("_root").Code(0x1C), 1, SKD_ZValue::kDisplayObject, "_root"},
      {"an instance name gives the object", CMwfActionWriter().PushString("spr").Code(0x1C), 1, SKD_ZValue::kDisplayObject, "spr"},
      {"an unknown name gives a null object", CMwfActionWriter().PushString("nobody").Code(0x1C), 1, SKD_ZValue::kDisplayObject, nullptr},
      {"a member of _root", CMwfActionWriter().PushString("_root").Code(0x1C).PushString("spr").Code(0x4E), 1, SKD_ZValue::kDisplayObject, "spr"},
      {"another method pops three values and stops",
       CMwfActionWriter().PushInt(2).PushInt(1).PushString("spr").Code(0x1C).PushString("stop").Code(0x52).PushInt(9), 2,
       SKD_ZValue::kInteger, nullptr},
      {"pop on an empty stack fails and leaves it empty", CMwfActionWriter().Code(0x17), 0, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_ZFlashFile& movie = Page(3, &c.actions);
    movie.Frame(0);
    ORV::CGrowableArray<SKD_ZValue>& stack = movie.GetValueStack();
    // An assertion, not an expectation: a wrong depth has to end the test before the top value is
    // read.
    ASSERT_EQ(static_cast<int>(stack.size()), c.depth);
    if (!c.depth) continue;
    const SKD_ZValue& top = stack[stack.size() - 1];
    EXPECT_EQ(top.type, c.topType);
    // For other types a null topObjectName means nothing to compare, while for a display object it
    // means that the object itself must be null.
    if (top.type != SKD_ZValue::kDisplayObject) continue;
    if (!c.topObjectName) {
      EXPECT_EQ(top.object, nullptr);
    } else if (std::strcmp(c.topObjectName, "_root") == 0) {
      // _root is the display list and not a placed object, so it must not reach the cast to
      // CKD_ZPlacedObj below.
      EXPECT_EQ(top.object, movie.GetDisplayList());
    } else {
      ASSERT_NE(top.object, nullptr);
      EXPECT_STREQ(static_cast<CKD_ZPlacedObj*>(top.object)->GetName(), c.topObjectName);
    }
  }
}

TEST_F(Actions, GotoAndPlayMovesTheNamedSprite) {
  // Pushed in the order the call needs: the argument "S3", the argument count 1, the object that
  // 0x1C finds for "spr", then the method name. S3 labels the sprite's third frame, hence the
  // counter of 3 below.
  const CMwfActionWriter call =
      CMwfActionWriter().PushString("S3").PushInt(1).PushString("spr").Code(0x1C).PushString("gotoAndPlay").Code(0x52);
  CKD_ZFlashFile& movie = Page(4, &call);
  movie.Frame(0);
  // The call queued a go-to-label for the sprite, run in the same pass.
  ASSERT_NE(Sprite(), nullptr);
  EXPECT_EQ(Sprite()->frameCounter, 3);
  EXPECT_FALSE(Sprite()->stopped);
  EXPECT_EQ(movie.GetValueStack().size(), 1u);  // undefined, the call's result
}

TEST_F(Actions, AStopInASpritesFirstFrameStopsItAtOnce) {
  const CMwfActionWriter stop = CMwfActionWriter().Code(0x07);
  CKD_ZFlashFile& movie = Page(4, nullptr, &stop);
  movie.Frame(0);
  ASSERT_NE(Sprite(), nullptr);
  EXPECT_TRUE(Sprite()->stopped);
  // A running sprite would be at frame 3 after these two steps. The main timeline has four frames,
  // so it does not loop back and place the sprite anew meanwhile.
  Step();
  Step();
  EXPECT_EQ(Sprite()->frameCounter, 1);
}

TEST_F(Actions, FactoryActionsForGameCode) {
  CKD_ZFlashFile& movie = Page(6, nullptr);
  movie.Frame(0);
  CKD_ZObjectFactory& factory = Player().GetFactory();
  CKD_ZActionGoToLabel* go = factory.NewGoToLabelAction(nullptr);
  ASSERT_NE(go, nullptr);
  ASSERT_TRUE(go->SetLabel("F5"));
  movie.QueueAction(go);
  Step();
  EXPECT_EQ(Frame(), 5);
  movie.QueueAction(factory.NewStopAction(nullptr));
  Step();
  Step();
  EXPECT_TRUE(movie.GetParser()->IsMainStopped());
  // Taken once the earlier go-to and stop have run, so the comparison at the end covers just the
  // two actions made next. A queued action is the movie's to give back; the test does not delete
  // it.
  const uint32_t used = factory.GetPool(CKD_ZObjectFactory::kActions).GetUsed();
  CKD_ZActionGoToFrame* frame = factory.NewGoToFrameAction(nullptr);
  frame->SetFrame(2);
  movie.QueueAction(frame);
  movie.QueueAction(factory.NewPlayAction(nullptr));
  Step();
  EXPECT_EQ(Frame(), 2);
  Step();
  EXPECT_EQ(Frame(), 3);  // playing again
  EXPECT_EQ(factory.GetPool(CKD_ZObjectFactory::kActions).GetUsed(), used);  // given back
}

TEST_F(Actions, LoadMovieReplacesTheMovieInItsPlaceAndRefusesPathsOutside) {
  CMwfTimelineWriter next;
  next.DefineSprite(1, EmptySprite(1));
  next.PlaceObject2(Named(PlaceNew(1, 1), "from_next"));
  for (int i = 0; i < 5; ++i) next.ShowFrame();
  WriteMovie("next.mwf", next);
  // The absolute path names a movie that does exist, so its failure comes from the form of the
  // path. The missing file has an acceptable path and fails later, which is why it is left out of
  // the refusal check.
  struct Case {
    std::string url;
    bool replaced;
  } cases[] = {{m_dir + "/next.mwf", false}, {"../next.mwf", false}, {"missing.mwf", false}};
  // Absolute paths are refused like climbing ones: movies name movies
  // relative to the data folder. Run from the scratch folder to load one.
  char here[4096];
  // The working folder belongs to the whole process, so it is noted here and restored at the end
  // for the tests that follow.
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"next.mwf", true});
  for (const Case& c : all) {
    SCOPED_TRACE(c.url);
    m_log.Clear();
    CMwfTimelineWriter t;
    MwfRecords::DoAction(t, CMwfActionWriter().GetURL(c.url, "_self"));
    for (int i = 0; i < 5; ++i) t.ShowFrame();
    const std::string path = WriteMovie("first.mwf", t);
    const int id = Player().Load(path.c_str(), 0, nullptr, 1, 0);
    ASSERT_NE(id, 0);
    CKD_ZFlashFile* first = Player().GetFlashFile(id);
    // The player runs the frame, not the movie, because the player's entry for this id is what the
    // load replaces.
    Player().Frame(0);
    CKD_ZFlashFile* now = Player().GetFlashFile(id);
    ASSERT_NE(now, nullptr);
    // The id stays the same through a replacement, so the change shows in the pointer. The old
    // pointer is compared but not followed, as that movie may be gone.
    EXPECT_EQ(now != first, c.replaced);
    if (c.replaced) {
      EXPECT_NE(now->GetDisplayList(), nullptr);
    }
    if (!c.replaced && c.url != "missing.mwf") {
      EXPECT_TRUE(m_log.Contains("is refused"));
    }
    Player().UnloadAll();
    Sync();
    Sync();
  }
  ASSERT_EQ(chdir(here), 0);
}

}  // namespace
