// The menu background: the movie's letterbox and its playing rules, the
// picture's quads, the page and 3-D layers, and saving and restoring the
// layer configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/runtime/Engine.h"
#include "gamelib/shell/background/CKD_BackgroundMng.h"
#include "gamelib/shell/background/CKD_BackgroundVideoLink.h"
#include "gamelib/shell/app/ShellEngine.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/tests/ShellFakes.h"

namespace {

// The members hold the order that the tests rely on: the fakes are built before the manager and
// outlive it, while the manager is constructed before SetUp hands the engine to the shell. A test
// may call into the shell's engine only from its body on.
class Background : public ::testing::Test {
 protected:
  void SetUp() override { Shell::SetEngine(&engine); }
  // The manager goes first, so its destructor still runs with the engine set and the fakes alive.
  void TearDown() override {
    delete manager;
    Shell::SetEngine(nullptr);
  }
  // Picks the logged calls that start with the prefix, in the order they were made. The log runs
  // from the last clear, so a test that counts or compares calls clears it first or accounts for
  // the earlier ones.
  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : fakes.log.calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  shelltest::Fakes fakes;
  ORV::CEngine engine;
  CKD_BackgroundMng* manager = new CKD_BackgroundMng();
};

TEST(MovieFit, LetterboxKeepsTheMovieShape) {
  struct Case {
    float mw, mh, sw, sh;
    SKD_MovieRect want;
  } cases[] = {
      {640, 480, 1280, 720, {0.125f, 0, 0.875f, 1}},  // 4:3 on 16:9: bars left and right
      {1280, 720, 640, 480, {0, 0.125f, 1, 0.875f}},  // 16:9 on 4:3: bars top and bottom
      {640, 480, 1024, 768, {0, 0, 1, 1}},            // the same shape fills the screen
      {640, 480, 640.05f, 480, {0, 0, 1, 1}},         // within 0.9999 to 1.0001 of it too
      {640, 480, 0, 0, {0, 0, 1, 1}},                 // no back buffer: the whole target
      {0, 480, 1280, 720, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const SKD_MovieRect r = KD_FitMovie(c.mw, c.mh, c.sw, c.sh);
    // The bars follow from the ratio of the shapes: 4:3 on 16:9 takes 0.75 of the width, and the
    // remaining 0.25 is split into 0.125 on each side. The tolerance is tight enough to test the
    // near match too: a 640.05 wide screen would otherwise give bars of about 0.00004, more than
    // 1e-5.
    EXPECT_NEAR(r.x0, c.want.x0, 1e-5) << c.mw << "x" << c.mh << " on " << c.sw << "x" << c.sh;
    EXPECT_NEAR(r.y0, c.want.y0, 1e-5);
    EXPECT_NEAR(r.x1, c.want.x1, 1e-5);
    EXPECT_NEAR(r.y1, c.want.y1, 1e-5);
  }
}

TEST_F(Background, LoopingMovieAskedAgainKeepsPlaying) {
  // The qualified name bypasses virtual dispatch, so the base class's own code runs and stores the
  // volume. The player is later expected to get 0.30, not the 0.5 given here.
  fakes.sound.mixer.CKD_Mixer::SetMasterVolume(1, 0.5f);  // past the call log
  CKD_BackgroundFMV& video = manager->m_oVideo;
  video.Init(manager);
  video.SetVideo("menu_loop.bik", true, -1, -1);
  video.Play();
  // The full list is compared, so order counts: the target rectangle is set before the file is
  // opened, and the volume before playing starts. With -1 for both sizes the rectangle is the one
  // a 4:3 movie gets on a 16:9 screen.
  EXPECT_EQ(Calls("Player."),
            (std::vector<std::string>{"Player.SetTexture 0.1250 0.0000 0.8750 1.0000",
                                      "Player.InitializeFromFile movies\\PC_ORV\\PAL\\menu_loop.bik 0 1",
                                      "Player.SetVolume 0.30", "Player.Play 1"}));
  EXPECT_TRUE(video.IsPlaying());
  fakes.log.calls.clear();
  video.Play();
  EXPECT_TRUE(Calls("Player.").empty());

  // A movie that plays once is played again when asked again.
  video.SetVideo("intro.bik", false, 1280, 720);
  // The log was cleared before the looping movie's second Play, which added nothing, so the single
  // Player.Play counted next belongs to this movie.
  video.Play();
  EXPECT_EQ(Calls("Player.Play").size(), 1u);
  fakes.video.player.status = IKD_VideoPlayer::eStatus_Stopped;  // it ran to its end
  EXPECT_TRUE(video.HasFinished());
  fakes.log.calls.clear();
  video.Play();
  // Replaying a finished movie stops the player before any other call to it, then plays once.
  EXPECT_EQ(Calls("Player.").front(), "Player.Stop");
  EXPECT_EQ(Calls("Player.Play").size(), 1u);
}

TEST_F(Background, MovieFinishesOnlyOnceItWasPlayed) {
  CKD_BackgroundFMV& video = manager->m_oVideo;
  video.Init(manager);
  // A stopped status alone is not enough: the player has this status before its first movie as
  // well as after the last one, so HasFinished must also know that Play was called.
  EXPECT_FALSE(video.HasFinished());  // stopped, but never played
  video.SetVideo("a.bik", false, 640, 480);
  video.Play();
  EXPECT_FALSE(video.HasFinished());  // playing
  fakes.video.player.status = IKD_VideoPlayer::eStatus_Paused;
  EXPECT_FALSE(video.HasFinished());
  fakes.video.player.status = IKD_VideoPlayer::eStatus_Stopped;
  EXPECT_TRUE(video.HasFinished());
}

// The splash and intro pages wait on the movie as the link shows it.
TEST_F(Background, PagesSeeTheMovieRunFromItsStartToItsEnd) {
  CKD_BackgroundVideoLink link(manager);
  CKD_BackgroundFMV& video = manager->m_oVideo;
  EXPECT_FALSE(link.IsPlaying());  // no player yet
  video.Init(manager);
  video.SetVideo("Intro", false, 1280, 720);
  EXPECT_FALSE(link.IsPlaying());  // set, not played
  video.Play();
  const struct {
    int32_t status;
    bool playing;
  } cases[] = {{IKD_VideoPlayer::eStatus_Playing, true},
               {IKD_VideoPlayer::eStatus_Paused, true},
               {IKD_VideoPlayer::eStatus_Stopped, false}};
  for (const auto& c : cases) {
    fakes.video.player.status = c.status;
    // Paused counts as running, so a page that waits for the movie does not move on while a dialog
    // holds it.
    EXPECT_EQ(c.playing, link.IsPlaying()) << c.status;
  }
  // A dialog over the page pauses the movie and its going resumes it.
  fakes.video.player.status = IKD_VideoPlayer::eStatus_Playing;
  // The loop above left the fake player stopped, so its status was put back to playing first.
  // Clearing the log then leaves just the two calls under test.
  fakes.log.calls.clear();
  link.Pause();
  link.Resume();
  EXPECT_EQ(Calls("Player."), (std::vector<std::string>{"Player.Pause", "Player.Resume"}));
  // A movie that cannot be opened never runs: the page moves on at once.
  fakes.video.player.opens = false;
  // The first movie is ended before the name changes, so the last check speaks for the missing
  // movie alone.
  video.Stop();
  video.SetVideo("Missing", false, 1280, 720);
  video.Play();
  EXPECT_FALSE(link.IsPlaying());
}

// The gallery's video viewer takes the background over and gives it back
// as it was.
TEST_F(Background, AViewerTakesTheVideoLayerOverAndGivesTheBackgroundBack) {
  CKD_BackgroundVideoLink link(manager);
  EXPECT_FALSE(link.TakeOver(nullptr, 1280, 720));
  EXPECT_FALSE(link.IsTakenOver());
  manager->Activate(CKD_BackgroundMng::eLayer_Video);
  manager->m_oVideo.SetVideo("menu_loop", true, -1, -1);
  // This pair leaves the manager unpaused, which is the state expected again after GiveBack.
  manager->Pause();
  manager->Resume();
  fakes.log.calls.clear();
  ASSERT_TRUE(link.TakeOver("making_of", 1280, 720));
  EXPECT_TRUE(link.IsTakenOver());
  EXPECT_STREQ("making_of", manager->m_oVideo.GetName());
  EXPECT_FALSE(manager->m_oVideo.GetLoop());
  EXPECT_EQ(1280, manager->m_oVideo.GetWidth());
  const std::vector<std::string> opened = Calls("Player.InitializeFromFile");
  // Guards the back() below, which needs at least one entry. The path is searched for rather than
  // compared whole, since the log entry carries further arguments after the name.
  ASSERT_FALSE(opened.empty());
  EXPECT_NE(std::string::npos, opened.back().find("movies\\PC_ORV\\PAL\\making_of"));
  EXPECT_FALSE(manager->IsPaused());
  link.GiveBack();
  EXPECT_FALSE(link.IsTakenOver());
  EXPECT_STREQ("menu_loop", manager->m_oVideo.GetName());
  EXPECT_TRUE(manager->m_oVideo.GetLoop());
  EXPECT_FALSE(manager->IsPaused());
  // Given back once only.
  manager->m_oVideo.SetVideo("other", true, -1, -1);
  link.GiveBack();
  EXPECT_STREQ("other", manager->m_oVideo.GetName());
}

TEST_F(Background, MoviesThatCannotBePlayedLeaveTheLayerEmpty) {
  CKD_BackgroundFMV& video = manager->m_oVideo;
  video.Init(manager);
  // The count is kept by the shell and not by this fixture, so tests compare against a starting
  // value instead of zero.
  const unsigned reports = Shell::GetReportCount();
  video.Init(manager);  // "FMV Player already allocated!"
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);

  // A path that does not fit is not cut into another name: nothing opens.
  const std::string longName(240, 'm');
  video.SetVideo(longName.c_str(), true, -1, -1);
  video.Play();
  EXPECT_TRUE(Calls("Player.InitializeFromFile").empty());
  EXPECT_EQ(video.GetHash(), 0u);

  fakes.video.player.opens = false;
  video.SetVideo("missing.bik", true, -1, -1);
  video.Play();
  // Exactly one open attempt in the whole log: the overlong name never reached the player, and the
  // missing file was tried once and not played.
  EXPECT_EQ(Calls("Player.InitializeFromFile").size(), 1u);
  EXPECT_TRUE(Calls("Player.Play").empty());
  EXPECT_EQ(video.GetHash(), 0u);
  EXPECT_FALSE(video.IsPlaying());

  // Given back on the render side: at the engine's next synchronisation.
  fakes.log.calls.clear();
  video.Release();
  EXPECT_TRUE(Calls("Player.").empty());
  // This is the engine that SetUp gave to the shell, so the release queued there runs here. The
  // player is terminated before it is released.
  engine.GetThreadManager().SynchronizeMT();
  EXPECT_EQ(Calls("Player."), (std::vector<std::string>{"Player.Terminate", "Player.Release"}));
}

TEST_F(Background, PictureQuadsFromTheTwoTextures) {
  CKD_BackgroundPicture& picture = manager->m_oPicture;
  picture.SetPicture("bg_main");
  EXPECT_EQ(Calls("Menu."),
            (std::vector<std::string>{"Menu.LoadLibrary bg_main.lib", "Menu.GetLibraryTexture 77 bg_main_A",
                                      "Menu.GetLibraryTexture 77 bg_main_B"}));
  ASSERT_TRUE(picture.HasQuads());
  fakes.log.calls.clear();
  picture.SetPicture("bg_main");  // the current picture: nothing happens
  EXPECT_TRUE(fakes.log.calls.empty());

  manager->Activate(CKD_BackgroundMng::eLayer_Picture);
  fakes.log.calls.clear();
  EXPECT_TRUE(manager->Draw(0.0f));
  char bindA[64], bindB[64];
  std::snprintf(bindA, sizeof bindA, "2D.BindTexture %p", static_cast<void*>(&fakes.menu.textureA));
  std::snprintf(bindB, sizeof bindB, "2D.BindTexture %p", static_cast<void*>(&fakes.menu.textureB));
  // The first texture serves one quad and the second the other three, so the second is bound once
  // for all of them.
  EXPECT_EQ(fakes.log.calls, (std::vector<std::string>{"2D.BeginPicture", bindA, "2D.DrawQuad", bindB, "2D.DrawQuad",
                                                       "2D.DrawQuad", "2D.DrawQuad", "2D.EndPicture"}));
  ASSERT_EQ(fakes.menu2D.quads.size(), 4u);
  // Corners run top left, top right, bottom left, bottom right. Quad 1 is 480 - 256 = 224 wide,
  // hence u = 224 / 256 = 0.875. The bottom strips are stored turned: going down 16 on screen
  // moves u by 16 / 256 = 0.0625, and going right moves v from 1 towards 0, so quad 3 ends at v =
  // 1 - 224 / 256 = 0.125.
  struct Corner {
    int quad, corner;
    float x, y, u, v;
  } corners[] = {
      {0, 0, 0, 0, 0, 0},           {0, 3, 256, 256, 1, 1},
      {1, 1, 480, 0, 0.875f, 0},    {1, 2, 256, 256, 0, 1},
      {2, 0, 0, 256, 0.875f, 1},    {2, 3, 256, 272, 0.9375f, 0},
      {3, 0, 255, 256, 0.9375f, 1}, {3, 1, 480, 256, 0.9375f, 0.125f},
      {3, 3, 480, 272, 1, 0.125f},
  };
  for (const Corner& c : corners) {
    const SKD_Quad2D& q = fakes.menu2D.quads[c.quad];
    // Exact comparison works here because these positions and fractions have exact float values.
    EXPECT_EQ(q.m_afPositions[c.corner][0], c.x) << c.quad << "/" << c.corner;
    EXPECT_EQ(q.m_afPositions[c.corner][1], c.y) << c.quad << "/" << c.corner;
    EXPECT_EQ(q.m_afTexCoords[c.corner][0], c.u) << c.quad << "/" << c.corner;
    EXPECT_EQ(q.m_afTexCoords[c.corner][1], c.v) << c.quad << "/" << c.corner;
  }
  EXPECT_EQ(fakes.menu2D.quads[0].m_uColour, 0xFFFFFFFFu);

  // Without its library the picture stays empty and draws nothing visible.
  fakes.menu.hasLibrary = false;
  // A different name is needed, as asking for the current picture does nothing. The failed load
  // must also drop the quads of the picture before it.
  picture.SetPicture("bg_other");
  EXPECT_FALSE(picture.HasQuads());
  fakes.menu2D.quads.clear();
  manager->Draw(0.0f);
  EXPECT_TRUE(fakes.menu2D.quads.empty());
}

TEST_F(Background, DoublePauseAndDoubleResumeOnlyReport) {
  // With a player in place, a second Pause or Resume wrongly passed on to the movie would show in
  // the log.
  manager->m_oVideo.Init(manager);
  manager->Activate(0);
  manager->Pause();
  const unsigned reports = Shell::GetReportCount();
  fakes.log.calls.clear();
  manager->Pause();
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);
  EXPECT_TRUE(fakes.log.calls.empty());
  EXPECT_TRUE(manager->IsPaused());
  manager->Resume();
  EXPECT_FALSE(manager->IsPaused());
  fakes.log.calls.clear();
  manager->Resume();
  // Two in total: the unmatched Pause and this unmatched Resume. The Resume that ended the pause
  // added none.
  EXPECT_EQ(Shell::GetReportCount(), reports + 2);
  EXPECT_TRUE(fakes.log.calls.empty());
}

TEST_F(Background, PageAnd3DLayersEnterAndLeave) {
  // The ids follow from this: the in-memory file becomes 11 and the loaded page 12, as the calls
  // below show.
  fakes.menu.nextId = 10;
  manager->m_oPage.SetRequest("Menu\\sfondo_dialog.mwf", true);
  manager->Activate(CKD_BackgroundMng::eLayer_Page | CKD_BackgroundMng::eLayer_3D);
  EXPECT_EQ(fakes.log.calls, (std::vector<std::string>{"Menu.LoadInMemory Menu\\sfondo_dialog.mwf",
                                                       "Menu.Load Menu\\sfondo_dialog.mwf -1 1",
                                                       "Menu.GotoFrameLabel 12 FRM_ENTER", "Menu.SetBackgroundPage 12",
                                                       "Screens.EnableLayoutDraw 0", "2D.AddDrawable 1 0"}));
  fakes.log.calls.clear();
  // The end label has to be sent while the page is still loaded, since Suspend unloads it.
  manager->m_oPage.SendEnd();
  manager->Suspend();
  EXPECT_EQ(fakes.log.calls,
            (std::vector<std::string>{"Menu.GotoFrameLabel 12 FRM_END", "Menu.UnloadFromMemory 11", "Menu.Unload 12",
                                      "Screens.EnableLayoutDraw 1", "Menu.SetItemUpdateFlag", "2D.RemoveDrawable"}));
  EXPECT_FALSE(manager->IsActive());
}

TEST_F(Background, StateRoundTripAndTheAllDisabledConfiguration) {
  int backgroundState = 0;
  manager->m_poCurrentBackground = &backgroundState;
  manager->m_oVideo.Init(manager);
  manager->m_oVideo.m_uOption = 3;
  manager->m_oVideo.SetVideo("loop.bik", true, 800, 600);
  manager->m_oPicture.m_iWidth = 480;
  manager->m_oPicture.SetPicture("bg_box");
  manager->m_oPage.SetRequest("Menu\\bg.mwf", false);
  manager->Activate(CKD_BackgroundMng::eLayer_Picture | CKD_BackgroundMng::eLayer_Page);
  SKD_BackgroundConfig saved;
  // The video was not among the activated layers, yet it is saved as enabled after its movie was
  // set. The 3-D layer was neither activated nor set up and stays disabled.
  manager->GetState(&saved);
  EXPECT_TRUE(saved.video.enabled);
  EXPECT_TRUE(saved.picture.enabled);
  EXPECT_FALSE(saved.layer3D.enabled);
  EXPECT_TRUE(saved.page.enabled);

  manager->Suspend();
  // Cleared so that the pointer read back below can only have come from SetState.
  manager->m_poCurrentBackground = nullptr;
  manager->SetState(saved);
  SKD_BackgroundConfig again;
  manager->GetState(&again);
  EXPECT_EQ(again.m_pCurrentBackground, &backgroundState);
  EXPECT_TRUE(again.video.enabled);
  EXPECT_STREQ(again.video.name, "loop.bik");
  EXPECT_TRUE(again.video.loop);
  EXPECT_EQ(again.video.width, 800);
  EXPECT_EQ(again.video.height, 600);
  EXPECT_EQ(again.video.option, 3);
  EXPECT_TRUE(again.picture.enabled);
  EXPECT_STREQ(again.picture.name, "bg_box");
  EXPECT_EQ(again.picture.width, 480);
  // Suspend dropped the quads, so having them again shows that SetState loaded the picture anew
  // and did not merely copy its name.
  EXPECT_TRUE(manager->m_oPicture.HasQuads());
  EXPECT_FALSE(again.layer3D.enabled);
  EXPECT_TRUE(again.page.enabled);
  EXPECT_STREQ(again.page.file, "Menu\\bg.mwf");
  EXPECT_TRUE(manager->IsActive());

  // Every layer disabled: only the current background state changes.
  manager->Suspend();
  fakes.log.calls.clear();
  SKD_BackgroundConfig none;
  int other = 0;
  none.m_pCurrentBackground = &other;
  // With no layer enabled SetState must not reactivate the suspended manager, unlike the restore
  // above.
  manager->SetState(none);
  EXPECT_EQ(manager->m_poCurrentBackground, &other);
  EXPECT_TRUE(fakes.log.calls.empty());
  EXPECT_FALSE(manager->IsActive());
}

}  // namespace
