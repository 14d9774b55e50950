/*
 * Manages the page of saved bike set-ups: which tabs are enabled, which one opens, and when their
 * slots are read again. Update queues a "REFRESH" while the save device is locked; OnTransition
 * answers that name, and the other reports of the flow, through RefreshTabs. The tabs themselves
 * are handled by the container base.
 */
#include "gamelib/menus/box/CVOS_ZVMCBikeSettings.h"

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/menus/box/BoxSession.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {
// The three tabs share this text key and differ by column: 0 save, 1 load, 2 delete.
constexpr const char* kSlotTabKey = "BOX_BIKE_SETTINGS_DATA_BUTTONS";
}  // namespace

CVOS_ZVMCBikeSettings::CVOS_ZVMCBikeSettings(CKD_ZFlashFile* movie)
    : CKD_ZVContainer(movie, 1),
      m_oSave(kSaveTab, "Menu\\box_assetto_salva.mwf", "BTN_save", this, "TXT_btn_op", kSlotTabKey, 0),
      m_oLoad(kLoadTab, "Menu\\box_assetto_carica.mwf", "BTN_load", this, "TXT_btn_op", kSlotTabKey, 1),
      m_oDelete(kDeleteTab, "Menu\\box_assetto_elimina.mwf", "BTN_delete", this, "TXT_btn_op", kSlotTabKey, 2) {
  // An online championship's set-ups are its own: they can only be loaded.
  if (KD_BoxGameMode() == DB::ONLINE_CHAMPIONSHIP) {
    m_oSave.SetEnabled(false);
    m_oDelete.SetEnabled(false);
  }
  m_oRemainingTime.SetActive(false);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

bool CVOS_ZVMCBikeSettings::InitWindow(int initParameter) {
  // The base opens the window first; the tab is changed only afterwards.
  const bool result = CKD_ZVContainer::InitWindow(initParameter);
  const int32_t mode = KD_BoxGameMode();
  // Online, the page opens past the save tab: on the load tab (the next
  // enabled one), where an online championship's set-ups are chosen.
  if (mode >= DB::ONLINE_QUICKRACE && mode <= DB::ONLINE_QUICKRACE + 2) NextTab();
  return result;
}

void CVOS_ZVMCBikeSettings::Update(float dt) {
  CKD_ZVContainer::Update(dt);
  // No refresh is requested while a global label is set, input is off or the navigation is locked
  // or in transition.
  if (CKD_ZView::GetGlobalLabel() || !m_poMovie || !m_poMovie->IsInputEnabled()) return;
  if (m_poNavigation && (m_poNavigation->IsLocked() || m_poNavigation->IsTransitionPending())) return;
  CKD_ZTransitionMng* transitions = m_poMovie->GetTransitionMng();
  // Update runs repeatedly, so without the pending test a locked device would pile up one
  // "REFRESH" after another.
  if (!transitions || transitions->GetPendingCount() > 0) return;
  CVOS_SavingSupport* support = KD_GetMenuSaveFront();
  if (support && support->IsDeviceLocked()) transitions->AddTransition("REFRESH", 60, nullptr);
}

bool CVOS_ZVMCBikeSettings::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oRemainingTime.Bind(object)) return true;
  return CKD_ZVContainer::RegisterObj(object);
}

void CVOS_ZVMCBikeSettings::RefreshTabs() {
  SKD_ZTransition refresh;
  // This transition is handed straight to the pages and not queued. It lives on the stack, so it
  // is valid only during these calls.
  refresh.Set("REFRESH", 60, nullptr);
  for (int i = 0; i < kSlotTabs; ++i)
    if (CKD_ZTabHandler* tab = GetTab(i))
      if (CKD_ZVTabView* page = tab->GetPage()) page->OnTransition(&refresh);
}

int CVOS_ZVMCBikeSettings::OnTransition(SKD_ZTransition* transition) {
  static const char* const kRefreshing[] = {"REFRESH", "LOADED", "SAVED", "SAVE_FOCUSED", "EXIT"};
  if (transition)
    for (const char* name : kRefreshing)
      if (ZEqualNoCase(transition->name, name)) {
        // The pages are refreshed before the container handles the transition, and the break ends
        // the search at the first matching name.
        RefreshTabs();
        break;
      }
  return CKD_ZVContainer::OnTransition(transition);
}
