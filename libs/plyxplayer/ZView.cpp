/*
 * Gives a screen its default dealings with its movie: pending labels become transitions, and
 * layout placeholders are paired as the movie registers its objects. A label is stored first and
 * handed to the transition manager by a later Update, once the navigation is neither locked nor
 * ended. The process-wide label is shared by all views, while each view has a label of its own. On
 * narrow screens a placeholder pair takes effect when its second object arrives, in whichever
 * order the two come.
 */
#include "libs/plyxplayer/ZView.h"

#include <cstring>

#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "orv/Report.h"

namespace {

// The process-wide pending label; views and the game flow use it on the
// update side only.
char g_zviewGlobalLabel[CKD_ZView::kLabelSize] = {0};

// Indexed by eLayout: the wide names come first and the 4:3 ones follow in the same left, centre,
// right order. The pairing below relies on that distance of three.
const char* const kZViewLayoutNames[CKD_ZView::kLayoutCount] = {"LAYOUT_L_169", "LAYOUT_C_169", "LAYOUT_R_169",
                                                                "LAYOUT_L_43",  "LAYOUT_C_43",  "LAYOUT_R_43"};

ORV::GMatrix ZViewTranslation(float x, float y) {
  ORV::GMatrix m(ORV::IdentityFlag);
  m.m[3][0] = x;
  m.m[3][1] = y;
  return m;
}

}  // namespace

// The default constructor prepares the layouts first. A null movie is reported but the view still
// exists, which is why the methods here test m_poMovie before using it.
CKD_ZView::CKD_ZView(CKD_ZFlashFile* movie) : CKD_ZView() {
  m_poMovie = movie;
  if (!movie) ORV::Report("CKD_ZView::CKD_ZView: Unable to allocate a view interface without a file to refer at.");
}

CKD_ZView::CKD_ZView() : m_poMovie(nullptr) {
  for (int i = 0; i < kLayoutCount; ++i) m_aoLayout[i].SetName(kZViewLayoutNames[i]);
  for (int i = kLeft43; i <= kRight43; ++i) m_aoLayout[i].SetActive(false);
  for (ORV::GMatrix& m : m_aoLayoutShift) m = ORV::GMatrix(ORV::IdentityFlag);
}

CKD_ZView::~CKD_ZView() {}

bool CKD_ZView::OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) {
  SKD_ZPointerAction click;
  // The focus is written only on a true answer; on false the caller's value stays as it was.
  if (!OnPointerPress(object, &click)) return false;
  *focus = click.focus;
  return true;
}

bool CKD_ZView::InitWindow(int /*initParameter*/) {
  // The shared label goes too, so one posted before this runs and not yet raised is lost.
  g_zviewGlobalLabel[0] = 0;
  m_szPendingLabel[0] = 0;
  return true;
}

bool CKD_ZView::SetPendingLabel(const char* label) {
  if (!label) {
    m_szPendingLabel[0] = 0;
    return true;
  }
  const size_t length = std::strlen(label);
  // 31 characters are the most that fit with the terminator. A refused label leaves the earlier
  // pending one in place.
  if (length >= kLabelSize) {
    ORV::Report("CKD_ZView::SetPendingLabel: the label \"%s\" is too long for a transition", label);
    return false;
  }
  std::memcpy(m_szPendingLabel, label, length + 1);
  return true;
}

bool CKD_ZView::PostGlobalLabel(void* /*state*/, const char* /*eventName*/, const char* label) {
  if (g_zviewGlobalLabel[0] || !label) return false;
  const size_t length = std::strlen(label);
  // An empty label is refused because an empty buffer is what marks that nothing is pending.
  if (length == 0 || length >= kLabelSize) {
    ORV::Report("CKD_ZView::PostGlobalLabel: the label does not fit a transition");
    return false;
  }
  std::memcpy(g_zviewGlobalLabel, label, length + 1);
  return true;
}

const char* CKD_ZView::GetGlobalLabel() { return g_zviewGlobalLabel[0] ? g_zviewGlobalLabel : nullptr; }

void CKD_ZView::ClearGlobalLabel() { g_zviewGlobalLabel[0] = 0; }

void CKD_ZView::Update(float /*dt*/) {
  CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr;
  // Labels are kept, not dropped, while the navigation is locked or ended; the first Update after
  // that raises them.
  if (!m_poMovie || (navigation && (navigation->IsLocked() || navigation->IsEnded()))) return;
  CKD_ZTransitionMng* transitions = m_poMovie->GetTransitionMng();
  if (!transitions) return;
  // The shared label is queued before the view's own. Each buffer is cleared whatever
  // AddTransition answers, so a refused label is not tried again, and a view that does not take
  // the shared one leaves it for another.
  if (m_bTakesGlobalLabel && g_zviewGlobalLabel[0]) {
    transitions->AddTransition(g_zviewGlobalLabel, 100, nullptr);
    g_zviewGlobalLabel[0] = 0;
  }
  if (m_szPendingLabel[0]) {
    transitions->AddTransition(m_szPendingLabel, 100, nullptr);
    m_szPendingLabel[0] = 0;
  }
}

void CKD_ZView::SetEnabledOnlyPad(int pad) {
  if (CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr)
    navigation->SetEnabledOnlyPad(pad);
}

void CKD_ZView::SetPosition(float x, float y) {
  if (m_poMovie && m_poMovie->GetDisplayList()) m_poMovie->GetDisplayList()->SetPosition(x, y);
}

void CKD_ZView::SetAlignment(float ax, float ay) {
  if (m_poMovie && m_poMovie->GetDisplayList()) m_poMovie->GetDisplayList()->SetAlignment(ax, ay);
}

void CKD_ZView::ViewRegisterObj(CKD_ZPlacedObj* object) {
  static const eLayout order[kLayoutCount] = {kCentre169, kLeft169, kRight169, kCentre43, kLeft43, kRight43};
  int taken = -1;
  for (eLayout which : order) {
    // Read before Bind, which may fill the slot and so hide whether this object is new.
    const bool wasBound = m_aoLayout[which].GetPlacedObj() != nullptr;
    if (!m_aoLayout[which].Bind(object)) continue;
    taken = which;
    if (wasBound) return;  // the same object again: nothing moves
    break;
  }
  if (taken < 0) return;
  const bool wide = CKD_ZDisplayList::GetMenuScreenSize().x >= 1280.0f;
  if (wide) return;
  if (taken == kCentre43 && !m_b43CentreApplied) {
    m_b43CentreApplied = true;
    // The world matrix has to be current before its translation is read. The movie then moves by
    // the opposite amount, once per view: a placeholder at (-160, 0) puts the movie at (160, 0).
    object->UpdateWorldMatrix();
    const ORV::GMatrix& world = object->GetWorldMatrix();
    SetPosition(-world.m[3][0], -world.m[3][1]);
  }
  // The remainder gives the side for either width: kRight43 is 5 and kRight169 is 2, and both give
  // pair 2.
  ApplyLayoutPair(taken % 3);
}

// Both objects of a pair bound: everything under the wide one moves to the
// place of its 4:3 placeholder.
void CKD_ZView::ApplyLayoutPair(int pair) {
  CKD_ZPlacedObj* wide = m_aoLayout[pair].GetPlacedObj();
  CKD_ZPlacedObj* narrow = m_aoLayout[pair + 3].GetPlacedObj();
  if (!wide || !narrow) return;
  narrow->UpdateWorldMatrix();
  wide->UpdateWorldMatrix();
  const ORV::GMatrix& n = narrow->GetWorldMatrix();
  const ORV::GMatrix& w = wide->GetWorldMatrix();
  // The shift is the narrow place minus the wide one: narrow at x 100 and wide at x 40 move the
  // wide object by 60.
  m_aoLayoutShift[pair] = ZViewTranslation(n.m[3][0] - w.m[3][0], n.m[3][1] - w.m[3][1]);
  wide->SetExtraMatrix(&m_aoLayoutShift[pair]);
}
