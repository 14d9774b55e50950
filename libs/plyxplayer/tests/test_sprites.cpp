// Sprite timelines and the display-list records.
#include <gtest/gtest.h>

#include "libs/plyxplayer/MwfButtonWriter.h"
#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZSpriteState.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

using namespace plyxtest;

namespace {

// Writes small timelines, plays them one frame at a time and inspects the tree of placed objects
// that results. Tests about records call the parser directly, where one Parse reads one frame;
// tests about playback go through Frame, which also steps the sprites. Results are read from Top,
// along siblings for objects on the same level and through first children for the content of a
// sprite. The movie and its bytes live in the fixture, and each Open replaces them.
class Sprites : public PlyxFixture {
 protected:
  CKD_ZFlashFile& Open(const CMwfTimelineWriter& t) {
    m_bytes = CMwfWriter::Movie(SMwfHeader(), t);
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    EXPECT_TRUE(m_movie->OpenFromMemory("s.mwf", m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    return *m_movie;
  }
  // Gives the first object of the main timeline. A record may replace that object, so tests ask
  // again after each Parse.
  CKD_ZPlacedObj* Top() { return m_movie->GetDisplayList()->GetUpdateRoot(); }
  // The movie refers to the fixture's player and therefore goes first.
  void TearDown() override {
    m_movie.reset();
    PlyxFixture::TearDown();
  }
  std::vector<uint8_t> m_bytes;
  std::unique_ptr<CKD_ZFlashFile> m_movie;
};

// Two sprites to place (1 and 2), then a first frame with character 1 at
// depth 1 moved to (5, 5), then the record under test in the second frame.
CMwfTimelineWriter ReplaceCase(uint8_t flags, uint16_t character, bool matrix) {
  CMwfTimelineWriter t;
  t.DefineSprite(1, EmptySprite(1));
  t.DefineSprite(2, EmptySprite(1));
  t.PlaceObject2(PlaceNew(1, 1, 5, 5));
  t.ShowFrame();
  SMwfPlace2 p;
  p.depth = 1;
  // Just the move and character bits are taken from the flags. The matrix comes as its own
  // argument, so a case has to keep it in step with bit 0x04 of the flags it names.
  p.move = flags & kPlaceMove;
  p.hasCharacter = flags & kPlaceCharacter;
  p.character = character;
  p.hasMatrix = matrix;
  // Differs from the first placement's (5, 5), so the x found afterwards tells which matrix won.
  p.matrix = SMwfMatrix::Translate(9, 9);
  t.PlaceObject2(p);
  t.ShowFrame();
  return t;
}

TEST_F(Sprites, PlaceObject2Rules) {
  struct Case {
    const char* name;
    uint8_t flags;
    uint16_t character;
    bool matrix;
    bool sameObject;
    uint16_t characterAfter;
    // Flags 0x06 are character and matrix, 0x03 move and character, 0x05 move and matrix. Where
    // the record brings no matrix, the object keeps the 5 of the first frame; otherwise it ends at
    // 9.
    float x;
  } cases[] = {
      {"0x06 same character keeps the object", 0x06, 1, true, true, 1, 9},
      {"0x06 other character replaces it", 0x06, 2, true, false, 2, 9},
      {"0x03 replaces and keeps the old matrix", 0x03, 2, false, false, 2, 5},
      {"0x05 moves the object", 0x05, 0, true, true, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_ZFlashFile& movie = Open(ReplaceCase(c.flags, c.character, c.matrix));
    // Reads the first frame, which places character 1; the second call reads the record under
    // test.
    movie.GetParser()->Parse(nullptr);
    CKD_ZPlacedObj* before = Top();
    ASSERT_NE(before, nullptr);
    movie.GetParser()->Parse(nullptr);
    CKD_ZPlacedObj* after = Top();
    ASSERT_NE(after, nullptr);
    // A replaced object must leave the list, not stay beside its successor at the same depth.
    EXPECT_EQ(after->GetNextSibling(), nullptr);
    EXPECT_EQ(after == before, c.sameObject);
    EXPECT_EQ(after->GetCharacterId(), c.characterAfter);
    // Row 3 of the matrix holds the translation, and its first value is x.
    EXPECT_EQ(after->GetMatrix().m[3][0], c.x);
  }
}

TEST_F(Sprites, PlaceObjectColourOnlyWithTheLongerBody) {
  CMwfTimelineWriter t;
  t.DefineSprite(1, EmptySprite(1));
  SMwfColor c;
  c.v[0] = 128;
  t.PlaceObject(1, 1, SMwfMatrix::Translate(1, 2));
  // Passing a colour makes this the longer body; the placement before it leaves the colour out and
  // so must not carry the flag.
  t.PlaceObject(1, 2, SMwfMatrix::Translate(1, 2), &c);
  t.ShowFrame();
  Open(t).GetParser()->Parse(nullptr);
  ASSERT_NE(Top(), nullptr);
  EXPECT_FALSE(Top()->GetFlags() & CKD_ZPlacedObj::kColorSet);
  ASSERT_NE(Top()->GetNextSibling(), nullptr);
  EXPECT_TRUE(Top()->GetNextSibling()->GetFlags() & CKD_ZPlacedObj::kColorSet);
  EXPECT_EQ(Top()->GetNextSibling()->GetColorTransform().mul[0], 128);
}

TEST_F(Sprites, RemoveRecords) {
  CMwfTimelineWriter t;
  t.DefineSprite(1, EmptySprite(1));
  t.PlaceObject2(PlaceNew(1, 1));
  t.PlaceObject2(PlaceNew(2, 1));
  t.PlaceObject2(PlaceNew(3, 1));
  t.ShowFrame();
  t.RemoveObject(77, 1);  // the character is not compared
  t.RemoveObject2(3);
  t.RemoveObject2(40);    // nothing there
  t.ShowFrame();
  CKD_ZFlashFile& movie = Open(t);
  // The first call places depths 1, 2 and 3, the second removes 1 and 3, which leaves 2 alone.
  movie.GetParser()->Parse(nullptr);
  movie.GetParser()->Parse(nullptr);
  ASSERT_NE(Top(), nullptr);
  EXPECT_EQ(Top()->GetDepth(), 2);
  EXPECT_EQ(Top()->GetNextSibling(), nullptr);
}

TEST_F(Sprites, UnnamedPlacementTakesTheExportedName) {
  CMwfTimelineWriter t;
  t.DefineSprite(1, EmptySprite(1));
  // The export stands before the placements, so the name is known when the unnamed object is
  // placed.
  t.ExportAssets({{1, "PCBTN_BACK"}});
  t.PlaceObject2(PlaceNew(1, 1));
  t.PlaceObject2(Named(PlaceNew(2, 1), "own"));
  t.ShowFrame();
  RecordingView view;
  CKD_ZFlashFile& movie = Open(t);
  movie.SetView(&view, 0);
  movie.GetParser()->Parse(nullptr);
  EXPECT_STREQ(Top()->GetName(), "PCBTN_BACK");
  EXPECT_STREQ(Top()->GetNextSibling()->GetName(), "own");
  // The view hears of both objects, whether the name was exported or given with the placement.
  EXPECT_EQ(view.registered, 2);
  // The view is a local and would be gone by TearDown, so the movie that refers to it is released
  // here.
  m_movie.reset();
}

TEST_F(Sprites, TimelinesLoopOneFrameEachAndOneFrameSpritesStop) {
  CMwfTimelineWriter inner;
  inner.ShowFrame();
  inner.ShowFrame();
  inner.ShowFrame();
  CMwfTimelineWriter single;
  single.PlaceObject2(PlaceNew(1, 3));
  single.ShowFrame();
  CMwfTimelineWriter t;
  t.DefineSprite(1, inner);
  // Sprite 3 is defined before sprite 2, whose timeline places it.
  t.DefineSprite(3, EmptySprite(1));
  t.DefineSprite(2, single);
  t.PlaceObject2(PlaceNew(1, 1));
  t.PlaceObject2(PlaceNew(2, 2));
  // Enough frames that the main timeline does not start over during the six Frame calls.
  for (int i = 0; i < 20; ++i) t.ShowFrame();
  CKD_ZFlashFile& movie = Open(t);
  movie.Frame(0);
  CKD_ZPlacedObj* three = Top();
  CKD_ZPlacedObj* one = three->GetNextSibling();
  ASSERT_NE(one, nullptr);
  // Placed (its first frame at once), then stepped once in the same frame.
  std::vector<int> seen{three->GetSpriteState()->frameCounter};
  for (int i = 0; i < 5; ++i) {
    movie.Frame(1.0f / 30.0f);
    seen.push_back(three->GetSpriteState()->frameCounter);
  }
  // The counter stands at 2 after the first call, then reaches 3 and wraps to 1, so a three-frame
  // timeline repeats every three steps.
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 1, 2, 3, 1}));
  // A sprite with one frame stops after it instead of looping, and the child that frame placed
  // stays.
  EXPECT_TRUE(one->GetSpriteState()->stopped);
  ASSERT_NE(one->GetFirstChild(), nullptr);
  EXPECT_EQ(one->GetFirstChild()->GetCharacterId(), 3);
  // However long the update, one frame at most.
  three->GetCharacter()->Update(three, 0.5f);
  EXPECT_EQ(three->GetSpriteState()->frameCounter, 2);
}

// A sprite that a button's look shows plays its timeline as a placed one
// does: its first frame places its children (a table row's time display
// is such a sprite).
TEST_F(Sprites, ASpriteInAButtonsLookPlacesItsChildren) {
  CMwfTimelineWriter inner;
  inner.PlaceObject2(PlaceNew(1, 3));
  inner.ShowFrame();
  SMwfButtonRecord look;
  look.flags = 0x0F;  // every state and the hit test
  look.character = 2;
  look.depth = 1;
  CMwfTimelineWriter t;
  // Defined from the inside out: sprite 3, then sprite 2 that places it, then button 10 that shows
  // sprite 2.
  t.DefineSprite(3, EmptySprite(1));
  t.DefineSprite(2, inner);
  t.Raw(kTagDefineButton2, CMwfButtonWriter::DefineButton2(10, {look}, {}));
  t.PlaceObject2(PlaceNew(1, 10));
  for (int i = 0; i < 3; ++i) t.ShowFrame();
  CKD_ZFlashFile& movie = Open(t);
  movie.Frame(0);
  movie.Frame(1.0f / 30.0f);
  CKD_ZPlacedObj* button = Top();
  ASSERT_NE(button, nullptr);
  // The button's first child is the sprite from its look, and that sprite's first child is what
  // its own timeline placed.
  CKD_ZPlacedObj* sprite = button->GetFirstChild();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->GetCharacterId(), 2);
  ASSERT_NE(sprite->GetFirstChild(), nullptr) << "the look's sprite placed nothing";
  EXPECT_EQ(sprite->GetFirstChild()->GetCharacterId(), 3);
}

TEST_F(Sprites, SpriteGoToRewindsItsChildren) {
  CMwfTimelineWriter inner;
  inner.PlaceObject2(PlaceNew(1, 3));
  inner.ShowFrame();
  // The label stands after the first ShowFrame and so belongs to frame 2; frame numbers count from
  // 1.
  inner.FrameLabel("two");
  inner.PlaceObject2(PlaceNew(2, 3));
  inner.ShowFrame();
  inner.ShowFrame();
  CMwfTimelineWriter t;
  t.DefineSprite(3, EmptySprite(1));
  t.DefineSprite(1, inner);
  t.PlaceObject2(PlaceNew(1, 1));
  t.ShowFrame();
  CKD_ZFlashFile& movie = Open(t);
  movie.Frame(1.0f / 30.0f);
  CKD_ZPlacedObj* s = Top();
  SKD_ZSpriteState* state = s->GetSpriteState();
  // The search ignores letter case: the label was written as two.
  EXPECT_EQ(movie.GetParser()->FindLabel("TWO", state), 2);
  // Goes back to just before the first frame's records, so the sprite holds no child until the
  // Parse below reads that frame.
  movie.GetParser()->GoToFrame(1, state);
  EXPECT_EQ(s->GetFirstChild(), nullptr);
  EXPECT_EQ(movie.GetParser()->Parse(state), 1);
  ASSERT_NE(s->GetFirstChild(), nullptr);
  // Depth 2 comes from the second frame, so a sibling here would be a leftover from before the
  // rewind.
  EXPECT_EQ(s->GetFirstChild()->GetNextSibling(), nullptr);
}

}  // namespace
