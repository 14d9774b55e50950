// Shared pieces of the menu player's tests: a report log, a fixture that
// installs the engine's disk file system and owns a scratch folder, and
// small builders of movies.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "libs/plyxplayer/MwfTimelineWriter.h"
#include "libs/plyxplayer/MwfWriter.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZView.h"
#include "orv/FileSystemPC.h"
#include "orv/Report.h"

namespace plyxtest {

// Gives the tests a record of engine reports, a view that counts its calls, a scratch folder with
// a player, and short builders for placements and sprites. Reports land in a static list, because
// the handler is a plain function with no object to write to; making a second ReportLog while one
// lives would therefore empty the first one's lines. In PlyxFixture the file system starts first
// and ends last, with the player made on first use in between. Movies go from a timeline writer
// through WriteMovie to a file that TearDown deletes.
class ReportLog {
 public:
  ReportLog() { m_previous = ORV::SetReportHandler(&ReportLog::Handle); Lines().clear(); }
  ~ReportLog() { ORV::SetReportHandler(m_previous); }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  bool Contains(const std::string& text) const {
    for (const std::string& l : Lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Counts lines, not occurrences: one report holding the text twice adds 1.
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& l : Lines())
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  void Clear() { Lines().clear(); }

 private:
  static void Handle(const char* text) { Lines().push_back(text); }
  ORV::ReportHandler m_previous;
};

// A view that records what the movie tells it.
class RecordingView : public CKD_ZView {
 public:
  explicit RecordingView(CKD_ZFlashFile* movie = nullptr) : CKD_ZView(movie) {}
  bool InitWindow(int parameter) override {
    ++inits;
    initParameter = parameter;
    return true;
  }
  void CloseWindow() override { ++closes; }
  void Update(float) override {
    ++updates;
    if (log) log->push_back("update");
  }
  void GameFrame(float) override {
    ++gameFrames;
    if (log) log->push_back("game frame");
  }
  void ViewRegisterObj(CKD_ZPlacedObj*) override { ++registered; }
  void OnFrameLabel(const char* label) override { labels.push_back(label); }
  void Release() override { ++releases; }

  int inits = 0, closes = 0, updates = 0, gameFrames = 0, registered = 0, releases = 0, initParameter = -1;
  std::vector<std::string> labels;
  std::vector<std::string>* log = nullptr;  // updates and game frames in order, when given
};

class PlyxFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/plyx_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
    // The player goes while the file system it worked with is still installed.
    m_player.reset();
    // rmdir takes an empty folder only, so the files go first. A name written several times is
    // listed as often, and the later removes fail without harm.
    for (const std::string& f : m_files) std::remove(f.c_str());
    rmdir(m_dir.c_str());
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The name may contain a subfolder, as in "Text/page.ztd", but that folder must exist already
    // and its maker has to remove it.
    const std::string path = m_dir + "/" + name;
    EXPECT_TRUE(CMwfWriter::Save(path, bytes));
    m_files.push_back(path);
    return path;
  }
  std::string WriteMovie(const std::string& name, const CMwfTimelineWriter& main, SMwfHeader header = SMwfHeader()) {
    return Write(name, CMwfWriter::Movie(header, main));
  }
  static std::string Fixture(const std::string& name) { return std::string(PLYX_FIXTURE_DIR) + name; }
  CKD_ZPlayer& Player() {
    if (!m_player) m_player.reset(new CKD_ZPlayer(nullptr));
    return *m_player;
  }
  // One synchronisation point and the update that follows it.
  void Sync() {
    Player().GetThreadSync()->SynchronizeMT();
    Player().GetThreadSync()->UpdateMT();
  }

  ORV::CPCFileSystem m_fs;
  std::string m_dir;
  std::vector<std::string> m_files;
  std::unique_ptr<CKD_ZPlayer> m_player;
};

// Placement helpers.
inline SMwfPlace2 PlaceNew(uint16_t depth, uint16_t character, float x = 0, float y = 0) {
  SMwfPlace2 p;
  p.depth = depth;
  p.hasCharacter = true;
  p.character = character;
  p.hasMatrix = true;
  p.matrix = SMwfMatrix::Translate(x, y);
  return p;
}

inline SMwfPlace2 Named(SMwfPlace2 p, const std::string& name) {
  p.hasName = true;
  p.name = name;
  return p;
}

// A sprite of `frames` empty frames.
inline CMwfTimelineWriter EmptySprite(int frames) {
  CMwfTimelineWriter s;
  for (int i = 0; i < frames; ++i) s.ShowFrame();
  return s;
}

}  // namespace plyxtest
