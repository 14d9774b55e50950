// ONLINE::test::OnlineMenuFixture: the player fixture of the online screens'
// tests, run in a scratch folder of its own that holds, under Menu/, the
// search overlay every online screen keeps and the test's own movie: one
// frame that stops there, as every page waits on its last frame. A test's
// TearDown calls UnloadMovies, undoes its own set-up, then LeaveFolder.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

namespace ONLINE {
namespace test {

class OnlineMenuFixture : public plyxtest::PlyxFixture {
 protected:
  // movie: the test's movie, relative to the scratch folder.
  explicit OnlineMenuFixture(const char* movie) : m_movie(movie) {}
  void SetUp() override {
    PlyxFixture::SetUp();
    ASSERT_NE(getcwd(m_previousDir, sizeof m_previousDir), nullptr);
    ASSERT_EQ(mkdir((m_dir + "/Menu").c_str(), 0700), 0);
    CMwfTimelineWriter t;
    t.FrameLabel("FRM_NAV_EN");
    t.Raw(kTagDoAction, {0x07, 0x00});
    t.ShowFrame();
    m_overlayPath = WriteMovie("Menu/mp_load_search.mwf", t);
    m_moviePath = WriteMovie(m_movie, t);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    CKD_ZView::ClearGlobalLabel();
  }
  void UnloadMovies() {
    if (m_player) {
      m_player->UnloadAll();
      Frame();
    }
  }
  void LeaveFolder() {
    CKD_ZView::ClearGlobalLabel();
    EXPECT_EQ(chdir(m_previousDir), 0);
    std::remove(m_overlayPath.c_str());
    std::remove(m_moviePath.c_str());
    rmdir((m_dir + "/Menu").c_str());
    PlyxFixture::TearDown();
  }
  void Frame() {
    Player().Frame(1.0f / 30.0f);
    Player().PostFrame();
    Sync();
  }

  char m_previousDir[PATH_MAX] = {0};
  std::string m_overlayPath, m_moviePath;

 private:
  std::string m_movie;
};

}  // namespace test
}  // namespace ONLINE
