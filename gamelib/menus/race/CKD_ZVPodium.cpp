/*
 * Fills in the rider's details when the page opens and then runs a timed camera sequence.
 * InitWindow builds the list of node names and leaves the timer at -1, so no step runs until the
 * FRM_NAV_EN label calls RunStep. From then on Update counts the timer down and either runs the
 * next step or, with the list used up, confirms. A hold freezes the countdown, and the two other
 * navigation labels stop it.
 */
#include "gamelib/menus/race/CKD_ZVPodium.h"

#include <cstdio>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/menus/base/IKD_PodiumScene.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "gamelib/menus/race/IKD_PodiumFlow.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

const char* const kPodiumStepBases[CKD_ZVPodium::kSteps] = {"Start", "CloseUp1", "CloseUp2", "CloseUp3", "End"};

}  // namespace

CKD_ZVPodium::CKD_ZVPodium(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  if (movie) {
    movie->AddTextureLibrary(kRiderFaceLibrary, true);
    movie->AddTextureLibrary(kFlagLibrary, true);
  }
  m_oFace.Show(nullptr);
  m_oFlag.Show(nullptr);
}

const char* CKD_ZVPodium::ModeWord(const char* parameter) {
  return parameter && ZEqualNoCase(parameter, "Championship") ? "Champ" : "Race";
}

bool CKD_ZVPodium::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  IKD_PodiumFlow* flow = IKD_PodiumFlow::Instance();
  if (CDB_Pilot* rider = flow ? flow->GetPodiumRider() : nullptr) {
    KD_ShowDbText(m_oRiderName, rider->m_oMenu.m_oTexts, 0);
    KD_ShowDbText(m_oNation, rider->m_oMenu.m_oCountry, 1);
    m_oFace.Show(KD_RiderFacePicture(rider).c_str());
    m_oFlag.Show(KD_RiderFlagPicture(rider).c_str());
  }
  BuildSteps(ModeWord(flow ? flow->GetPodiumKind() : nullptr));
  m_iStep = 0;
  m_fTimer = -1.0f;
  m_bConfirmed = false;
  if (IKD_PodiumScene* scene = IKD_PodiumScene::Instance()) {
    // BuildSteps must have run by now: it adds a name for each step base even without a scene, so
    // index 0 exists.
    if (scene->HasActiveCameraNode()) scene->TeleportCameraTo(m_oSteps[0].c_str());
    scene->RequestRebuild();
  }
  return opened;
}

void CKD_ZVPodium::BuildSteps(const char* modeWord) {
  m_oSteps.clear();
  IKD_PodiumScene* scene = IKD_PodiumScene::Instance();
  for (const char* base : kPodiumStepBases) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%s", base, modeWord);
    const int count = scene ? scene->CountCameraNodes(name) : 0;
    // With three nodes a draw of 0.5 gives 1.5, cut to 1, and the name ends in 02 because nodes
    // are numbered from 01. With no nodes the pick falls to 0 and the name ends in 01.
    const float r = scene ? scene->Random() : 0.0f;
    // A draw outside [0, 1) from a faulty generator still names a node.
    int pick = static_cast<int>(r * static_cast<float>(count));
    if (pick < 0 || pick >= count) pick = 0;
    char node[64];
    std::snprintf(node, sizeof node, "%s%02d", name, pick + 1);
    m_oSteps.emplace_back(node);
  }
}

// m_iStep is the index of the step to run next, so it is already 1 once the first has run. Without
// a scene the index and timer still advance, which lets the page reach its confirm.
void CKD_ZVPodium::RunStep() {
  if (m_iStep < 0 || m_iStep >= static_cast<int>(m_oSteps.size())) return;
  if (IKD_PodiumScene* scene = IKD_PodiumScene::Instance()) {
    scene->StopPodiumAnimators();
    scene->RequestRebuild();
    if (scene->HasActiveCameraNode()) {
      scene->TeleportCameraTo(m_oSteps[m_iStep].c_str());
      scene->WalkCameraTo("End");
    }
    scene->PlayPodiumAnimators();
    scene->ClearRebuild();
  }
  ++m_iStep;
  // Counted from the first step without a hold, the five steps start at about 0, 5, 10, 15 and 20
  // seconds, and the confirm follows at about 25.
  m_fTimer = kStepTime;
}

void CKD_ZVPodium::Confirm() {
  if (IKD_PodiumScene* scene = IKD_PodiumScene::Instance()) scene->RequestRebuild();
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  if (transitions) transitions->AddTransition("PCBTN_CONFIRM", 60, nullptr);
  m_bConfirmed = true;
}

void CKD_ZVPodium::OnFrameLabel(const char* label) {
  if (label) {
    if (ZEqualNoCase(label, "FRM_NAV_EN")) {
      RunStep();
    } else if (ZEqualNoCase(label, "FRM_NAV_DIS") || ZEqualNoCase(label, "FRM_NAV_EXIT")) {
      if (IKD_PodiumScene* scene = IKD_PodiumScene::Instance()) scene->RequestRebuild();
      // The step index is kept, so a later FRM_NAV_EN goes on with the next step instead of
      // starting over.
      m_fTimer = -1.0f;
    }
  }
  CVOS_ZView::OnFrameLabel(label);
}

bool CKD_ZVPodium::IsHeld() const {
  if (!m_poMovie) return false;
  const CKD_ZNavigationMng* navigation = m_poMovie->GetNavigation();
  return m_poMovie->IsPaused() || (navigation && (navigation->IsLocked() || navigation->IsSuspended()));
}

void CKD_ZVPodium::Update(float dt) {
  // A question over the page (the quit dialog) holds the flow: the page's
  // own confirm would reach the question and be lost, leaving the podium
  // up for good, so the steps wait until the page is free again, and a
  // step then due waits a moment more while the flow comes back from the
  // question.
  const bool held = IsHeld();
  if (held) {
    m_bHeld = true;
  } else if (m_bHeld) {
    m_bHeld = false;
    // A step with 0.1 seconds left is put back to 0.5, one with 3 seconds left keeps them, and a
    // stopped timer stays stopped.
    if (m_fTimer > 0.0f && m_fTimer < kResumeTime) m_fTimer = kResumeTime;
  }
  // One update runs at most one step, however large dt is, since RunStep sets the timer afresh.
  if (m_fTimer > 0.0f && !held) {
    m_fTimer -= dt;
    if (m_fTimer < 0.0f) {
      if (m_iStep < static_cast<int>(m_oSteps.size()))
        RunStep();
      else if (!m_bConfirmed)
        Confirm();
    }
  }
  CVOS_ZView::Update(dt);
}

bool CKD_ZVPodium::RegisterObj(CKD_ZPlacedObj* object) {
  // The base view is offered the object first, and what it takes never reaches the fields here.
  if (CVOS_ZView::RegisterObj(object)) return true;
  return m_oRiderName.Bind(object) || m_oNation.Bind(object) || m_oFace.Bind(object) || m_oFlag.Bind(object);
}
