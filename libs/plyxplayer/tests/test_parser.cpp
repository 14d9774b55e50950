// The movie parser: header checks, frames and labels, seeks, the closing
// frame, and movies that are damaged or malformed.
#include <gtest/gtest.h>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

using namespace plyxtest;

namespace {

// Counts only the siblings at the top of the update tree, not the children inside sprites; an
// empty stage gives 0.
int CountTop(CKD_ZFlashFile& movie) {
  int n = 0;
  for (CKD_ZPlacedObj* o = movie.GetDisplayList()->GetUpdateRoot(); o; o = o->GetNextSibling()) ++n;
  return n;
}

// Six frames; frame k (from 1) places a sprite at depth k and carries the
// label "L<k>", a start-sound record and an action record.
CMwfTimelineWriter SixFrames() {
  CMwfTimelineWriter t;
  t.DefineSprite(1, EmptySprite(1));
  for (int k = 1; k <= 6; ++k) {
    // Each frame uses a depth of its own, so nothing is replaced and the number of top objects
    // equals the number of frames run.
    t.PlaceObject2(PlaceNew(static_cast<uint16_t>(k), 1));
    t.FrameLabel("L" + std::to_string(k));
    t.Raw(kTagStartSound, {1, 0});
    t.Raw(kTagDoAction, {0});
    t.ShowFrame();
  }
  return t;
}

// Movies are built in memory and the parser is mostly driven by hand, one Parse per frame, with a
// view that records the labels it is told about.
class Parser : public PlyxFixture {
 protected:
  // May be called repeatedly in one test: the new movie takes the place of the last one. On
  // failure it returns null but m_movie stays set, so TearDown still closes it.
  CKD_ZFlashFile* Open(const std::vector<uint8_t>& bytes) {
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    // The view is attached before the bytes are opened, so it is there for whatever the movie
    // tells it from the start.
    m_movie->SetView(&m_view, 0);
    if (!m_movie->OpenFromMemory("test.mwf", bytes.data(), static_cast<uint32_t>(bytes.size()))) return nullptr;
    return m_movie.get();
  }
  // Only for use after a successful Open; a movie that failed to open may have no parser to refer
  // to.
  CKD_ZBinParser& P() { return *m_movie->GetParser(); }
  void TearDown() override {
    if (m_movie) {
      // The movie was made with the fixture's player, so it has to be closed and destroyed before
      // the base class tears down.
      m_movie->Close();
      m_movie.reset();
    }
    PlyxFixture::TearDown();
  }

  // Declared before m_movie and therefore destroyed after it, since the movie holds a pointer to
  // this view.
  RecordingView m_view;
  std::unique_ptr<CKD_ZFlashFile> m_movie;
};

TEST_F(Parser, HeaderChecks) {
  CMwfTimelineWriter t;
  t.ShowFrame();
  const std::vector<uint8_t> good = CMwfWriter::Movie(SMwfHeader(), t);
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
    size_t size;
  } cases[] = {
      {"version 1", 2, 1, good.size()},
      {"byte 3 not zero", 3, 1, good.size()},
      {"magic", 0, 'Q', good.size()},
      {"shorter than the header", 0, 'P', 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportLog reports;
    // The copy is cut before the byte is changed, so each offset must be below its size; the last
    // row writes byte 0 of 52.
    std::vector<uint8_t> bytes(good.begin(), good.begin() + c.size);
    bytes[c.offset] = c.value;
    EXPECT_EQ(Open(bytes), nullptr);
    EXPECT_TRUE(reports.Contains("File not compliant with Plyx Parser!"));
  }
  // The unchanged bytes open, which ties each refusal above to its one change.
  ASSERT_NE(Open(good), nullptr);
}

// A movie cut short or with a record running past its end still opens
// (what can be read plays) but is reported and marked damaged; a whole
// movie is not.
TEST_F(Parser, CutOrDamagedMoviesAreReportedOnOpen) {
  const std::vector<uint8_t> good = CMwfWriter::Movie(SMwfHeader(), SixFrames());
  ASSERT_NE(Open(good), nullptr);
  EXPECT_FALSE(P().IsDamaged());
  // The first record (the sprite's definition) ends here.
  const size_t first = kMwfHeaderSize + kMwfRecordHeader + (good[kMwfHeaderSize + 2] | good[kMwfHeaderSize + 3] << 8 |
                                                            good[kMwfHeaderSize + 4] << 16 | good[kMwfHeaderSize + 5] << 24);
  // Guards the first row below: with fewer bytes left, begin() + first + 8 would pass the end of
  // the vector.
  ASSERT_LT(first + 8, good.size());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"cut inside a record", std::vector<uint8_t>(good.begin(), good.begin() + first + 8), "runs past the end"},
      {"cut at a record's end", std::vector<uint8_t>(good.begin(), good.begin() + first), "without its end record"},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + kMwfHeaderSize), "without its end record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportLog reports;
    // Damage found on open is not a refusal: the movie must open, and only the flag and the report
    // tell it apart from a whole one.
    ASSERT_NE(Open(c.bytes), nullptr);
    EXPECT_TRUE(P().IsDamaged());
    EXPECT_TRUE(reports.Contains(c.says));
  }
}

TEST_F(Parser, MissingFileFailsToOpen) {
  ReportLog reports;
  CKD_ZFlashFile movie(&Player(), 1);
  EXPECT_FALSE(movie.Open((m_dir + "/NoSuch.mwf").c_str()));
  EXPECT_TRUE(reports.Contains("File not found"));
}

TEST_F(Parser, HeaderFillsTheMovie) {
  SMwfHeader h;
  h.width = 1400;
  h.height = 800;
  for (int i = 0; i < 6; ++i) h.values[i] = static_cast<uint16_t>(10 + i);
  h.characterSlots = 4;
  CMwfTimelineWriter t;
  t.ShowFrame();
  t.ShowFrame();
  ASSERT_NE(Open(CMwfWriter::Movie(h, t)), nullptr);
  EXPECT_EQ(m_movie->GetFrameCount(), 2);
  EXPECT_EQ(m_movie->GetFrameRate(), 30.0f);
  // Each group of three is kept in reverse order.
  const uint16_t expected[6] = {12, 11, 10, 15, 14, 13};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m_movie->GetHeaderValue(i), expected[i]);
  EXPECT_EQ(m_movie->GetCharacterMng()->GetNFlashDefinedChars(), 4);
  // Centred: a 1400 x 800 movie on the 1280 x 720 screen moves by (-60, -40).
  EXPECT_EQ(m_movie->GetDisplayList()->GetAlignmentOffset().x, -60.0f);
  EXPECT_EQ(m_movie->GetDisplayList()->GetAlignmentOffset().y, -40.0f);
}

TEST_F(Parser, StageSizes) {
  // Movies 640 wide are stretched to the 1280 x 720 screen: 1280 / 640 = 2 across and 720 / 480 =
  // 1.5 down. At 224 high the vertical scale is halved, 720 / 224 * 0.5, about 1.61. The other
  // sizes keep a scale of 1.
  struct Case {
    int w, h;
    float sx, sy, ox, oy;
  } cases[] = {
      {640, 224, 2.0f, 720.0f / 224.0f * 0.5f, 0, 0},
      {640, 480, 2.0f, 1.5f, 0, 0},
      {800, 600, 1.0f, 1.0f, 0, 0},
      {1000, 600, 1.0f, 1.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    SMwfHeader h;
    h.width = c.w;
    h.height = c.h;
    // An empty timeline is enough, as the stage is set up by opening and no frame is parsed.
    ASSERT_NE(Open(CMwfWriter::Movie(h, CMwfTimelineWriter())), nullptr);
    const ORV::GMatrix& m = m_movie->GetDisplayList()->GetWorldMatrix();
    EXPECT_FLOAT_EQ(m.m[0][0], c.sx);
    EXPECT_FLOAT_EQ(m.m[1][1], c.sy);
    // The corner stays in the movie's own units: 640 for the first row, although its scale is 2.
    EXPECT_EQ(m_movie->GetDisplayList()->GetCorner(3).x, static_cast<float>(c.w));
  }
}

TEST_F(Parser, EmptyTimelineEndsAtOnceWithoutLastFrameLabel) {
  ASSERT_NE(Open(CMwfWriter::Movie(SMwfHeader(), CMwfTimelineWriter())), nullptr);
  // With no ShowFrame there is no last frame to announce, so the first call already says the
  // timeline is over.
  EXPECT_EQ(P().Parse(nullptr), -1);
  EXPECT_TRUE(m_view.labels.empty());
}

TEST_F(Parser, LastFrameLabelComesWithTheLastFrame) {
  CMwfTimelineWriter t;
  t.ShowFrame();
  t.ShowFrame();
  ASSERT_NE(Open(CMwfWriter::Movie(SMwfHeader(), t)), nullptr);
  // Parse returns the number of the frame it has just run, counted from 1, and -1 once none is
  // left.
  EXPECT_EQ(P().Parse(nullptr), 1);
  EXPECT_TRUE(m_view.labels.empty());
  EXPECT_EQ(P().Parse(nullptr), 2);
  EXPECT_EQ(m_view.labels, std::vector<std::string>{"FRM_LAST_FRAME"});
  EXPECT_EQ(P().Parse(nullptr), -1);
}

TEST_F(Parser, FindLabel) {
  CMwfTimelineWriter t;
  t.FrameLabel("first");
  t.ShowFrame();
  t.ShowFrame();
  t.FrameLabel("Third");
  t.ShowFrame();
  ASSERT_NE(Open(CMwfWriter::Movie(SMwfHeader(), t)), nullptr);
  // The search ignores case and does not move the timeline: the later label is still found from
  // the start, and so is a missing one refused with -1.
  EXPECT_EQ(P().FindLabel("FIRST", nullptr), 1);  // a label before any ShowFrame
  EXPECT_EQ(P().FindLabel("third", nullptr), 3);
  EXPECT_EQ(P().FindLabel("none", nullptr), -1);
  P().GoToLabel("third", nullptr);
  // The seek stops just before the labelled frame, so the next Parse runs frame 3 itself rather
  // than frame 4.
  EXPECT_EQ(P().Parse(nullptr), 3);
}

TEST_F(Parser, GoToFrame) {
  // A seek runs the frames before its target and leaves the target to the next Parse. From frame 1
  // to 5 it runs 2, 3 and 4, which leaves four objects; from 5 back to 3 it starts over and runs 1
  // and 2, which leaves two.
  struct Case {
    const char* name;
    int parsedBefore;
    unsigned target;
    int objectsAfterSeek;
    int nextParse;
  } cases[] = {
      {"to the current frame runs nothing", 2, 2, 2, 3},
      {"to the next frame runs nothing", 2, 3, 2, 3},
      {"to frame 0 after frame 5 clears the stage", 5, 0, 0, 1},
      {"forward runs the placements between", 1, 5, 4, 5},
      {"backward rewinds and runs forward", 5, 3, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Open(CMwfWriter::Movie(SMwfHeader(), SixFrames())), nullptr);
    for (int i = 0; i < c.parsedBefore; ++i) P().Parse(nullptr);
    // The frames parsed above have recorded their own labels; without this the check for silence
    // during the seek would fail.
    m_view.labels.clear();
    P().GoToFrame(c.target, nullptr);
    EXPECT_EQ(CountTop(*m_movie), c.objectsAfterSeek);
    // Labels (and actions and sounds) passed while seeking do not run.
    EXPECT_TRUE(m_view.labels.empty());
    EXPECT_EQ(P().Parse(nullptr), c.nextParse);
    // Objects placed while seeking are registered once the seek ends.
    for (CKD_ZPlacedObj* o = m_movie->GetDisplayList()->GetUpdateRoot(); o; o = o->GetNextSibling())
      EXPECT_TRUE(o->IsInitialised());
    m_movie->Close();
  }
}

TEST_F(Parser, GoToMissingFrameLeavesTheTimelineAtItsEnd) {
  ReportLog reports;
  ASSERT_NE(Open(CMwfWriter::Movie(SMwfHeader(), SixFrames())), nullptr);
  P().GoToFrame(99, nullptr);
  EXPECT_TRUE(reports.Contains("Unable to found the frame required!"));
  // The failed search has used up all six frames, so there is nothing left to play and the
  // timeline does not return to where it was.
  EXPECT_EQ(P().Parse(nullptr), -1);
}

TEST_F(Parser, MovieEndLabelJumpsToTheClosingFrame) {
  CMwfTimelineWriter t;
  t.ShowFrame();
  t.FrameLabel("frm_movie_end");
  t.ShowFrame();
  // Makes five ShowFrames in all, so the 6 expected below is one past the last of them.
  for (int i = 0; i < 3; ++i) t.ShowFrame();
  ASSERT_NE(Open(CMwfWriter::Movie(SMwfHeader(), t)), nullptr);
  EXPECT_EQ(P().Parse(nullptr), 1);
  // The jump skips the rest of the second frame and the later frames.
  EXPECT_EQ(P().Parse(nullptr), 6);
  EXPECT_EQ(m_view.labels.back(), "FRM_LAST_FRAME");
  EXPECT_EQ(P().Parse(nullptr), -1);
}

// Records that do not hold what their layout says end their timeline.
TEST_F(Parser, MalformedRecordsEndTheTimeline) {
  // The bad record sits after the first ShowFrame, so the first Parse succeeds and the second one
  // meets it. The two good frames behind it show that the timeline ends there instead of skipping
  // the record.
  auto withRecord = [](uint16_t tag, std::vector<uint8_t> body) {
    CMwfTimelineWriter t;
    t.ShowFrame();
    t.Raw(tag, body);
    t.ShowFrame();
    t.ShowFrame();
    return CMwfWriter::Movie(SMwfHeader(), t);
  };
  // Lengths are 16-bit, low byte first. 0xFE, 0xFF reads as -2 when signed; 9 and 40 ask for more
  // than the two bytes left; a length of 2 over 'a', 'b' has no closing zero. The export row
  // promises three entries and holds one.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"short ShowFrame", withRecord(kTagShowFrame, {1, 0})},
      {"negative name length", withRecord(kTagPlaceObject2, {0x20, 1, 0, 0xFE, 0xFF, 'a', 0})},
      {"name past its record", withRecord(kTagPlaceObject2, {0x20, 1, 0, 9, 0, 'a', 0})},
      {"name without terminator", withRecord(kTagPlaceObject2, {0x20, 1, 0, 2, 0, 'a', 'b'})},
      {"label past its record", withRecord(kTagFrameLabel, {0, 0, 40, 0, 'x', 0})},
      {"short PlaceObject", withRecord(kTagPlaceObject, {1, 0, 1, 0})},
      {"short sprite", withRecord(kTagDefineSprite, {1, 0})},
      {"export past its record", withRecord(kTagExportAssets, {3, 0, 1, 0, 2, 0, 'a', 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportLog reports;
    ASSERT_NE(Open(c.bytes), nullptr);
    EXPECT_EQ(P().Parse(nullptr), 1);
    // The result of the call that meets the bad record is left open; what counts is the report and
    // the -1 from the call after it.
    P().Parse(nullptr);
    EXPECT_TRUE(reports.Contains("malformed record"));
    EXPECT_EQ(P().Parse(nullptr), -1);
  }
  // A record whose length passes the end of the file.
  std::vector<uint8_t> bytes = withRecord(kTagPlaceObject2, {0x00, 1, 0});
  // 53 header bytes, 10 for the first ShowFrame record, then 2 for the tag: this is the low byte
  // of the second record's length. It becomes 240, far more than the few bytes left in the file.
  bytes[53 + 10 + 2] = 0xF0;
  ReportLog reports;
  ASSERT_NE(Open(bytes), nullptr);
  EXPECT_EQ(P().Parse(nullptr), 1);
  EXPECT_EQ(P().Parse(nullptr), -1);
  EXPECT_TRUE(reports.Contains("runs past the end of its timeline"));
}

// A movie with sprites, labels and exports, truncated at every byte and
// with every byte changed: opening and playing never reads outside it.
TEST_F(Parser, DamagedMoviesNeverOverread) {
  // The sprite places an object in one frame and removes it in the next, so the changed bytes
  // below also reach nested timelines and removals.
  CMwfTimelineWriter inner;
  inner.PlaceObject2(Named(PlaceNew(1, 1), "inner"));
  inner.ShowFrame();
  inner.RemoveObject2(1);
  inner.ShowFrame();
  CMwfTimelineWriter t;
  t.DefineSprite(1, EmptySprite(1));
  t.DefineSprite(2, inner);
  t.ExportAssets({{2, "PCBTN_BACK"}});
  t.PlaceObject2(PlaceNew(1, 2));
  t.FrameLabel("go");
  t.ShowFrame();
  t.PlaceObject(1, 2, SMwfMatrix::Translate(3, 4));
  t.ShowFrame();
  const std::vector<uint8_t> good = CMwfWriter::Movie(SMwfHeader(), t);
  ReportLog quiet;
  // Nothing is expected of the result, since a damaged movie may open or be refused. The test
  // fails by crashing or under a memory checker. Eight frames outlast the two of the main
  // timeline, and the searches and seeks then walk the records again.
  auto play = [&](const std::vector<uint8_t>& bytes) {
    if (!Open(bytes)) return;
    for (int i = 0; i < 8; ++i) {
      m_movie->Frame(1.0f / 30.0f);
      m_movie->CommitFrame();
    }
    P().FindLabel("go", nullptr);
    P().GoToFrame(1, nullptr);
    P().GoToLabel("go", nullptr);
    m_movie->Frame(0.1f);
    m_movie->Close();
  };
  // Starts at size 0, an empty vector whose data() may be null, and stops one byte short of the
  // whole movie.
  for (size_t size = 0; size < good.size(); ++size) play(std::vector<uint8_t>(good.begin(), good.begin() + size));
  for (size_t at = 0; at < good.size(); ++at) {
    // In the top byte of a length, 0x7F gives a huge positive number and 0xFF a negative one if it
    // is read as signed; 0x00 clears counts, lengths and terminators.
    for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
      std::vector<uint8_t> bytes = good;
      bytes[at] = value;
      play(bytes);
    }
  }
}

TEST_F(Parser, SpriteCannotHoldItself) {
  CMwfTimelineWriter inner;
  // Character 1 is the sprite being defined, so running its frame would nest it without end if the
  // placement were accepted.
  inner.PlaceObject2(PlaceNew(1, 1));
  inner.ShowFrame();
  CMwfTimelineWriter t;
  t.DefineSprite(1, inner);
  t.PlaceObject2(PlaceNew(1, 1));
  t.ShowFrame();
  ReportLog reports;
  ASSERT_NE(Open(CMwfWriter::Movie(SMwfHeader(), t)), nullptr);
  for (int i = 0; i < 5; ++i) m_movie->Frame(1.0f / 30.0f);
  CKD_ZPlacedObj* top = m_movie->GetDisplayList()->GetUpdateRoot();
  ASSERT_NE(top, nullptr);
  // The outer placement stands and only the inner one is refused, so the sprite is on the stage
  // but empty.
  EXPECT_EQ(top->GetFirstChild(), nullptr);
  EXPECT_TRUE(reports.Contains("inside itself"));
}

}  // namespace

namespace {

// A file system whose reads come up short.
class ShortReads : public ORV::CPCFileSystem {
 public:
  // Reads larger than 8 bytes stop 8 bytes early, and the result is 0 whatever was read, so a
  // caller that checks the count sees a failure.
  unsigned fread(void* buffer, unsigned size, unsigned count, ORV::GFile* file) override {
    ORV::CPCFileSystem::fread(buffer, size > 8 ? size - 8 : size, count, file);
    return 0;
  }
};

TEST_F(Parser, ShortReadFailsTheOpen) {
  CMwfTimelineWriter t;
  t.ShowFrame();
  const std::string path = WriteMovie("short.mwf", t);
  // The fixture's file system gives way to the short one only after WriteMovie is done, and comes
  // back at the end because the base class's TearDown expects it.
  m_fs.Destroy();
  ShortReads fs;
  ASSERT_EQ(fs.Initialize(), ORV::eFILESYSTEM_OK);
  ReportLog reports;
  {
    // The inner scope destroys the movie while the file system it tried to read from is still up.
    CKD_ZFlashFile movie(&Player(), 1);
    EXPECT_FALSE(movie.Open(path.c_str()));
    EXPECT_EQ(movie.GetParser(), nullptr);
  }
  EXPECT_TRUE(reports.Contains("Unable to read all the data"));
  fs.Destroy();
  ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
}

}  // namespace
