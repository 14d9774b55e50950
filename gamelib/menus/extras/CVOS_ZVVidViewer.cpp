/*
 * Plays the video named in the shared gallery selection and then asks to move on. InitWindow takes
 * over the background's video, and Update watches it until it stops. CloseWindow gives back what
 * InitWindow took, so each opening needs its closing.
 */
#include "gamelib/menus/extras/CVOS_ZVVidViewer.h"

#include "gamelib/menus/extras/CKD_GalleryItems.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "orv/Report.h"

CVOS_ZVVidViewer::CVOS_ZVVidViewer(CKD_ZFlashFile* movie) : CVOS_ZView(movie) { PcButton(kBack).SetEnabled(true); }

bool CVOS_ZVVidViewer::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  FrontServices().SetMusicSelection(-1);
  m_oBelow.Hold(m_poMovie, CKD_ZViewsState::kInputOff | CKD_ZViewsState::kNavigationLocked | CKD_ZViewsState::kHidden);
  // The video's name comes from the shop's data: only a plain name is
  // handed to the background. Without a video the page leaves at once.
  const std::string& video = KD_GallerySelection().video;
  IKD_FrontVideo* background = FrontServices().GetBackgroundVideo();
  if (background && KD_IsPlainMediaName(video.c_str()) && background->TakeOver(video.c_str(), kWidth, kHeight))
    m_poVideo = background;
  else
    ORV::Report("CVOS_ZVVidViewer::InitWindow: the video \"%s\" cannot be played\n", video.c_str());
  // Set even when no video was taken over: Update then finds nothing playing and queues "PROCEED",
  // so the page does not stay open.
  m_bPlaying = true;
  return opened;
}

void CVOS_ZVVidViewer::Update(float dt) {
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  // While another transition is pending the request waits; m_bPlaying stays set, so a later update
  // tries again.
  if (m_bPlaying && !(m_poVideo && m_poVideo->IsPlaying()) && transitions && transitions->GetPendingCount() == 0) {
    transitions->AddTransition("PROCEED", 60, nullptr);
    m_bPlaying = false;
  }
  CVOS_ZView::Update(dt);
}

void CVOS_ZVVidViewer::CloseWindow() {
  FrontServices().SetMusicSelection(0);
  m_oBelow.Give(m_poMovie);
  CVOS_ZView::CloseWindow();
  if (m_poVideo) m_poVideo->GiveBack();
  m_poVideo = nullptr;
  m_bPlaying = false;
}
