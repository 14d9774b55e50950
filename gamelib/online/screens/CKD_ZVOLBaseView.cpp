/*
 * Ties an online screen to its manager and to the view helper behind the wait overlay. The
 * constructor fixes the manager, InitWindow subscribes to both and CloseWindow unsubscribes. The
 * helper is fetched through the manager on each use instead of being stored, so without a manager
 * or helper the wait calls do nothing. IsFrom and RequestName let derived screens tell which
 * button a transition came from.
 */
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"

#include <cstring>

#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

ONLINE::OnlineManagerBase* CKD_ZVOLBaseView::ManagerOr(ONLINE::OnlineManagerBase* manager) {
  return manager ? manager : ONLINE::CKD_OnlineManager::GetInstance();
}

CKD_ZVOLBaseView::CKD_ZVOLBaseView(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CVOS_ZView(movie), m_poManager(ManagerOr(manager)) {
  if (movie)
    if (CKD_ZDisplayList* list = movie->GetDisplayList()) list->SetVisible(true);
}

CKD_OLBaseViewHelper* CKD_ZVOLBaseView::Helper() const {
  return m_poManager ? m_poManager->GetViewHelper() : nullptr;
}

bool CKD_ZVOLBaseView::InitWindow(int initParameter) {
  const bool result = CKD_ZPluginView::InitWindow(initParameter);
  if (m_poManager) m_poManager->AddListener(this);
  if (CKD_OLBaseViewHelper* helper = Helper()) helper->AddListener(this);
  return result;
}

void CKD_ZVOLBaseView::CloseWindow() {
  CKD_ZPluginView::CloseWindow();
  CKD_OLBaseViewHelper* helper = Helper();
  // Asked while this screen is still subscribed, so whatever the helper reports during the request
  // can still reach it.
  if (helper) helper->RequestClose(false);
  if (m_poManager) m_poManager->RemoveListener(this);
  if (helper) helper->RemoveListener(this);
}

// A handled wait state consumes "FRM_NAV_EN", and OnFrameLabelEx does not see it. Any other label
// goes on to OnFrameLabelEx, a null one included, so overrides must cope with null.
void CKD_ZVOLBaseView::OnFrameLabel(const char* label) {
  CKD_ZPluginView::OnFrameLabel(label);
  // The whole label, terminator included: "FRM_NAV_EN2" is a screen's own.
  if (label && std::strcmp(label, "FRM_NAV_EN") == 0 && HandleWaitState()) return;
  OnFrameLabelEx(label);
}

bool CKD_ZVOLBaseView::HandleWaitState() {
  CKD_OLBaseViewHelper* helper = Helper();
  return helper && helper->HandleWaitState();
}

void CKD_ZVOLBaseView::StartWait() {
  ONLINE::OnlineLog("CKD_ZVOLBaseView::StartWait()\n");
  if (CKD_OLBaseViewHelper* helper = Helper()) helper->StartWait();
}

void CKD_ZVOLBaseView::EndWait() {
  ONLINE::OnlineLog("CKD_ZVOLBaseView::EndWait()\n");
  if (CKD_OLBaseViewHelper* helper = Helper()) helper->RequestClose(false);
}

bool CKD_ZVOLBaseView::IsInSession() const { return m_poManager && m_poManager->GetSession() != nullptr; }

bool CKD_ZVOLBaseView::RaiseTransition(const char* name, int code) {
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  return transitions && transitions->AddTransition(name, code, nullptr);
}

bool CKD_ZVOLBaseView::IsFrom(const SKD_ZTransition* transition, const char* name) {
  if (!transition || !name) return false;
  // A target decides alone: if it is unnamed or named differently the answer is false, even when
  // the transition's own name would match.
  if (transition->target) {
    const char* instance = transition->target->GetName();
    return instance && ZEqualNoCase(instance, name);
  }
  return ZEqualNoCase(transition->name, name);
}

const char* CKD_ZVOLBaseView::RequestName(const SKD_ZTransition* transition) {
  if (!transition) return "";
  if (transition->target && transition->target->GetName()) return transition->target->GetName();
  return transition->name;
}
