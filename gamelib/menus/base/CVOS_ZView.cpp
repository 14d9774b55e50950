/*
 * Connects a menu movie to its screen: placed objects are bound to plug-ins, buttons and texts,
 * and focus moves, clicks and wheel turns become calls or menu actions. RegisterObj offers an
 * object to one candidate after another until one claims it. ClickStandsFor fills a table that
 * OnPointerPress and OnPointerWheel read once the plug-ins have declined. Update compares the
 * movie's focus with the last one reported.
 */
#include "gamelib/menus/base/CVOS_ZView.h"

#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include <cstring>

#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlugin.h"
#include "orv/Memory.h"
#include "orv/Report.h"

CVOS_ZView::CVOS_ZView(CKD_ZFlashFile* movie) : CKD_ZPluginView(movie) {
  m_poNavigation = movie ? movie->GetNavigation() : nullptr;
  if (m_poNavigation) m_poNavigation->SetWrap(true);
  // Both name tables are indexed by ePcButton, so their order must follow the enum.
  for (int i = 0; i < kPcButtons; ++i) {
    m_aoPcButtons[i].SetName(kPcButtonNames[i]);
    m_aoPcButtons[i].SetTextName(kPcLabelNames[i]);
    m_aoPcButtons[i].Label().SetTakeMovieText(true);
    m_aoPcButtons[i].SetEnabled(false);
  }
  m_oInfo.SetName("TXT_info");
  m_oInfo.SetId("EMPTY_STRING", 0);
  m_oTitle.SetName("TXT_viewtitle");
  m_oTitle.SetId("EMPTY_STRING", 0);
}

CVOS_ZView::~CVOS_ZView() {
  // The navigation comes from the movie, which must therefore still exist when the view is
  // destroyed.
  if (m_poNavigation) m_poNavigation->SetEnded(false);
}

void CVOS_ZView::Release() { ORV::GMemDelete(ORV::gmem, this); }

void CVOS_ZView::Update(float dt) {
  CKD_ZNavigationObj* current = m_poNavigation ? m_poNavigation->GetFocus() : nullptr;
  if (current != m_poLastSelection) {
    // Stored before the call, so a focus moved inside OnSelectionChanged is reported on the next
    // Update. Several moves between two updates give one call with the last focus, and a move away
    // and back gives none.
    m_poLastSelection = current;
    OnSelectionChanged(current);
  }
  CKD_ZPluginView::Update(dt);
}

bool CVOS_ZView::RegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZPlugin* p = GetFirstPlugin(); p; p = p->GetNextInView()) {
    const char* name = p->GetInterface().GetName();
    bool taken = false;
    // A plug-in whose interface has the unused name binds through that interface; one with an
    // empty name registers the object itself. Plug-ins with any other name are passed over.
    if (std::strcmp(name, CKD_ZPlugin::kUnusedName) == 0)
      taken = p->GetInterface().BindRecursive(object);
    else if (!name[0])
      taken = p->ViewRegisterObj(object);
    if (taken) return true;
  }
  for (CKD_ZOTextButton& b : m_aoPcButtons)
    if (b.Bind(object)) return true;
  if (m_oInfo.Bind(object) || m_oTitle.Bind(object)) return true;
  // The layout placeholders of the view.
  CKD_ZView::ViewRegisterObj(object);
  return false;
}

void CVOS_ZView::ClickStandsFor(const CKD_ZCallbackInterface& button, uint8_t action, uint8_t steps) {
  // Entries are not removed, and each keeps the button's address, so the button must live as long
  // as the view takes pointer input. A multi-state button uses one entry per look.
  if (m_iClickButtons == kClickButtons) {
    ORV::Report("CVOS_ZView::ClickStandsFor: no room for the button \"%s\"", button.GetName());
    return;
  }
  m_aClickButtons[m_iClickButtons++] = SClickButton{&button, action, steps};
}

bool CVOS_ZView::OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) {
  if (CKD_ZPluginView::OnPointerPress(object, action)) return true;
  // The placed object is looked up at the press, so a button may be added before it is bound. The
  // first matching entry wins.
  for (int i = 0; i < m_iClickButtons; ++i)
    if (ZIsSameObject(object, m_aClickButtons[i].button->GetPlacedObj())) {
      action->focus = nullptr;
      action->action = m_aClickButtons[i].action;
      action->steps = m_aClickButtons[i].steps;
      return true;
    }
  return false;
}

bool CVOS_ZView::OnPointerWheel(bool away, uint8_t* action) {
  if (CKD_ZPluginView::OnPointerWheel(away, action)) return true;
  bool sideways = false;
  for (int i = 0; i < m_iClickButtons; ++i) {
    // One up or down entry settles it at once, even after sideways ones. With only left and right
    // entries, turning away gives kPovLeft; adding an up entry makes the result false.
    switch (m_aClickButtons[i].action) {
      case CKD_ZInputMng::kPovUp:
      case CKD_ZInputMng::kPovDown:
        return false;
      case CKD_ZInputMng::kPovLeft:
      case CKD_ZInputMng::kPovRight:
        sideways = true;
        break;
      default:
        break;
    }
  }
  if (!sideways) return false;
  *action = away ? CKD_ZInputMng::kPovLeft : CKD_ZInputMng::kPovRight;
  return true;
}

void CVOS_ZView::OfferPcButton(ePcButton which, bool offered) {
  m_aoPcButtons[which].SetEnabled(offered);
  m_aoPcButtons[which].SetActive(offered);
}

bool CVOS_ZView::OnInput(const SInputMessage* message) {
  // Confirm shows the bar's confirm pressed, unless one of the bar's
  // buttons holds the focus: that one is pressed and shows it.
  const CKD_ZNavigationObj* focus = m_poNavigation ? m_poNavigation->GetFocus() : nullptr;
  const bool barFocus = focus && focus->IsShortcut();
  if (message && message->action == CKD_ZInputMng::kOk && !barFocus) m_aoPcButtons[kConfirm].ShowPressed(true);
  return CKD_ZPluginView::OnInput(message);
}
