#include "libs/plyxplayer/ZTransitionMng.h"

#include <cstdio>
#include <cstring>

#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZSoundMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransitionBehaviour.h"
#include "libs/plyxplayer/ZView.h"
#include "orv/Report.h"

CKD_ZTransitionMng::CKD_ZTransitionMng(CKD_ZFlashFile* movie, CKD_ZDefaultTransitionBehaviour* behaviour)
    : m_poMovie(movie), m_poBehaviour(behaviour) {}

void CKD_ZTransitionMng::Reset() {
  for (SKD_ZTransition& r : m_aRecords) r.Clear();
  m_iPending = 0;
  m_iAccepted = -1;
  m_bAcceptedRaised = false;
  m_bExitPlaying = false;
}

bool CKD_ZTransitionMng::AddTransition(const char* name, int code, CKD_ZPlacedObj* target) {
  if (!name || std::strlen(name) >= SKD_ZTransition::kNameSize) {
    // Refused whole: a cut name could be another event's.
    ORV::Report("CKD_ZTransitionMng::AddTransition: the event name \"%s\" is too long", name ? name : "(null)");
    return false;
  }
  int free = -1;
  for (int i = 0; i < kMaxPending; ++i) {
    SKD_ZTransition& r = m_aRecords[i];
    if (!r.inUse) {
      if (free < 0) free = i;
      continue;
    }
    if (r.code != code || !ZEqualNoCase(r.name, name)) continue;
    if (r.target && r.target == target) return true;
    if (!r.target && target && ZEqualNoCase(target->GetName(), name)) return false;
  }
  if (free < 0) {
    // The event is lost: the caller must not believe it queued.
    ORV::Report("CKD_ZTransitionMng::AddTransition: Increase the KD_MAX_TRANSITION_PENDING value. Free slot not found");
    return false;
  }
  SKD_ZTransition& r = m_aRecords[free];
  r.Set(name, code, target);
  CKD_ZView* view = m_poMovie ? m_poMovie->GetView() : nullptr;
  int answer;
  if (view) {
    r.inUse = true;
    r.answer = -1;
    answer = view->OnTransition(&r);
    if (answer == -1 && m_poBehaviour) answer = m_poBehaviour->Judge(r.name);
    if (answer == 2) {
      if (m_bExitAnimations)
        view->OnTransitionAccepted(&r);
      else
        answer = 1;
    }
  } else {
    answer = m_poBehaviour ? m_poBehaviour->Judge(r.name) : -1;
  }
  if (answer == 0) {
    r.Clear();
    return false;
  }
  r.answer = answer;
  r.inUse = true;
  if (CKD_ZNavigationMng* nav = m_poMovie ? m_poMovie->GetNavigation() : nullptr) nav->SetTransitionPending(true);
  ++m_iPending;
  return true;
}

void CKD_ZTransitionMng::Frame(float /*dt*/) {
  if (m_iPending == 0) return;
  CKD_ZView* view = m_poMovie ? m_poMovie->GetView() : nullptr;
  CKD_ZSoundMng* sounds = m_poMovie ? m_poMovie->GetSoundMng() : nullptr;
  if (m_iAccepted >= 0) {
    // Accepted without an exit animation while the movie still played: a
    // movie that then comes to rest on a stop never reaches its end, so
    // its stop finishes the transition.
    CKD_ZBinParser* parser = m_poMovie ? m_poMovie->GetParser() : nullptr;
    if (!m_bExitPlaying && !m_bAcceptedRaised && parser && parser->IsMainStopped()) OnMovieEnd();
    return;
  }
  if (sounds && sounds->IsBusy()) return;
  if (view && !view->IsReady()) return;
  int chosen = 0;
  int best = 0;
  for (int i = 0; i < kMaxPending; ++i) {
    if (m_aRecords[i].inUse && m_aRecords[i].code > best) {
      best = m_aRecords[i].code;
      chosen = i;
    }
  }
  SKD_ZTransition& r = m_aRecords[chosen];
  if (r.answer == 2) {
    m_iAccepted = chosen;
    if (m_poMovie) m_poMovie->SetInputEnabled(false);
    // Without an exit animation a playing movie ends by itself, but one
    // held by a stop action (a banner on its one frame) never would, and
    // the event would wait forever: its transition finishes now.
    CKD_ZBinParser* parser = m_poMovie ? m_poMovie->GetParser() : nullptr;
    m_bExitPlaying = PlayExitAnimation(r);
    if (!m_bExitPlaying && (!parser || parser->IsMainStopped())) OnMovieEnd();
    return;
  }
  if (!view || !view->OnTransitionEnd(&r)) {
    if (m_poBehaviour) m_poBehaviour->Raise(r.name);
    if (CKD_ZNavigationMng* nav = m_poMovie ? m_poMovie->GetNavigation() : nullptr) nav->SetTransitionPending(false);
  }
  for (SKD_ZTransition& each : m_aRecords) each.Clear();
  m_iPending = 0;
}

bool CKD_ZTransitionMng::PlayExitAnimation(const SKD_ZTransition& record) {
  CKD_ZBinParser* parser = m_poMovie ? m_poMovie->GetParser() : nullptr;
  if (!parser) return false;
  CKD_ZView* view = m_poMovie->GetView();
  char label[64];
  int frame = -1;
  if (view && view->GetNavigationIndex() >= 1) {
    std::snprintf(label, sizeof label, "FRM_NAV_EXIT%d", view->GetNavigationIndex());
    frame = parser->FindLabel(label, nullptr);
  } else {
    std::snprintf(label, sizeof label, "FRM_%s_EXIT", record.name);
    frame = parser->FindLabel(label, nullptr);
    if (frame < 0) frame = parser->FindLabel("FRM_NAV_EXIT", nullptr);
  }
  if (frame < 0) return false;
  parser->GoToFrame(static_cast<unsigned>(frame), nullptr);
  return true;
}

bool CKD_ZTransitionMng::OnMovieEnd() {
  if (m_iAccepted < 0) return false;
  // The movie runs on until the flow unloads it; once the flow took the
  // event, its later ends (a page that loops, or one held at its end)
  // raise it no more.
  if (m_bAcceptedRaised) return true;
  SKD_ZTransition& r = m_aRecords[m_iAccepted];
  if (CKD_ZView* view = m_poMovie ? m_poMovie->GetView() : nullptr) view->OnTransitionEnd(&r);
  m_bAcceptedRaised = !m_poBehaviour || m_poBehaviour->Raise(r.name);
  if (CKD_ZNavigationMng* nav = m_poMovie ? m_poMovie->GetNavigation() : nullptr) nav->SetEnded(true);
  return true;
}
