/*
 * Moves the picture within fixed limits and stores the result in the settings. InitWindow loads
 * the stored offset into a working pair and an opened pair. Arrow transitions and direction input
 * both end in Move, which changes the working pair and has ShowOffset rewrite the numbers and
 * shift the movie's display list. The settings are written only on a confirm transition to which
 * the base view gives a nonzero answer; a back transition copies the opened pair over the working
 * one.
 */
#include "gamelib/menus/options/CVOS_ZVVideoOptions.h"

#include "gamelib/menus/options/IKD_OptionsServices.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {

constexpr const char* kArrowNames[CVOS_ZVVideoOptions::kArrows] = {"BTN_freccia_sx", "BTN_freccia_dx",
                                                                   "BTN_freccia_su", "BTN_freccia_giu"};

// The arrow a direction input stands for (-1: none).
int ArrowOfInput(int action) {
  switch (action) {
    case CKD_ZInputMng::kPovLeft: case CKD_ZInputMng::kJoy1Left: return CVOS_ZVVideoOptions::kLeft;
    case CKD_ZInputMng::kPovRight: case CKD_ZInputMng::kJoy1Right: return CVOS_ZVVideoOptions::kRight;
    case CKD_ZInputMng::kPovUp: case CKD_ZInputMng::kJoy1Up: return CVOS_ZVVideoOptions::kUp;
    case CKD_ZInputMng::kPovDown: case CKD_ZInputMng::kJoy1Down: return CVOS_ZVVideoOptions::kDown;
    default: return -1;
  }
}

}  // namespace

CVOS_ZVVideoOptions::CVOS_ZVVideoOptions(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  static const uint8_t kArrowActions[kArrows] = {CKD_ZInputMng::kPovLeft, CKD_ZInputMng::kPovRight,
                                                 CKD_ZInputMng::kPovUp, CKD_ZInputMng::kPovDown};
  for (int i = 0; i < kArrows; ++i) {
    m_aoArrows[i].SetName(kArrowNames[i]);
    // A click on an arrow moves the picture as its direction key does.
    ClickStandsFor(m_aoArrows[i], kArrowActions[i]);
  }
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  Info().SetId("CENTER_SCREEN_DESC", 0);
}

// Takes 32 bits so that a sum is clamped before it is narrowed: 64 plus a step gives 66 and comes
// back as 64.
int16_t CVOS_ZVVideoOptions::Limit(int32_t offset) {
  return static_cast<int16_t>(offset < -kLimit ? -kLimit : offset > kLimit ? kLimit : offset);
}

bool CVOS_ZVVideoOptions::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  int16_t x = 0, y = 0;
  OptionsServices().GetScreenOffset(&x, &y);
  // Both pairs start from the clamped value, so a stored 300 opens as 64 and going back returns to
  // 64 on screen, while the stored value stays untouched until a confirm.
  m_iX = m_iOpenedX = Limit(x);
  m_iY = m_iOpenedY = Limit(y);
  // This hold is paired with the Give in CloseWindow.
  m_oBelow.Hold(m_poMovie, CKD_ZViewsState::kNavigationLocked);
  ShowOffset();
  return opened;
}

void CVOS_ZVVideoOptions::CloseWindow() {
  m_oBelow.Give(m_poMovie);
  CVOS_ZView::CloseWindow();
}

bool CVOS_ZVVideoOptions::RegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return false;
  if (m_oOffsetX.Bind(object) || m_oOffsetY.Bind(object)) return true;
  bool arrow = false;
  // The short circuit stops offering the object once one arrow has bound it.
  for (CKD_ZMovieInterface& a : m_aoArrows) arrow = arrow || a.Bind(object);
  // The arrows and the corners are moved by the page, never focused.
  if (arrow || ZEqualNoCase(object->GetName(), "IMG_angolo")) {
    // The pool check must come before the cast. A corner image then still goes on to the base
    // view, while an arrow is finished here.
    if (object->FromNavigationPool()) static_cast<CKD_ZNavigationObj*>(object)->SetEnabled(false);
    if (arrow) return true;
  }
  return CVOS_ZView::RegisterObj(object);
}

// From 0 it takes 32 steps to reach a limit, and further steps stay there. A value of -1, from
// input that is no direction, returns without redrawing.
void CVOS_ZVVideoOptions::Move(int arrow) {
  switch (arrow) {
    case kLeft: m_iX = Limit(m_iX - kStep); break;
    case kRight: m_iX = Limit(m_iX + kStep); break;
    case kUp: m_iY = Limit(m_iY - kStep); break;
    case kDown: m_iY = Limit(m_iY + kStep); break;
    default: return;
  }
  ShowOffset();
}

void CVOS_ZVVideoOptions::ShowOffset() {
  m_oOffsetX.SetNumber(m_iX, CKD_ZTextEntry::kSign, kLimit);
  m_oOffsetY.SetNumber(m_iY, CKD_ZTextEntry::kSign, kLimit);
  // The page's frame stands where the offset puts the picture.
  if (CKD_ZDisplayList* list = m_poMovie ? m_poMovie->GetDisplayList() : nullptr)
    list->SetPosition(static_cast<float>(m_iX), static_cast<float>(m_iY));
}

bool CVOS_ZVVideoOptions::OnInput(const SInputMessage* message) {
  if (message && !message->released) Move(ArrowOfInput(message->action));
  // The movie's own handling runs as well: confirm and back.
  CVOS_ZView::OnInput(message);
  return true;
}

int CVOS_ZVVideoOptions::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return 0;
  for (int i = 0; i < kArrows; ++i)
    if (ZEqualNoCase(transition->name, kArrowNames[i])) {
      Move(i);
      return 0;
    }
  const int answer = CVOS_ZView::OnTransition(transition);
  // A zero answer from the base view ends the matter before confirm or back can act.
  if (answer == 0) return 0;
  if (ZEqualNoCase(transition->name, "PCBTN_CONFIRM")) {
    // The option block marks itself changed: leaving the options saves it.
    IKD_OptionsServices& services = OptionsServices();
    // The backup must be taken before the new offset is set, because CommitEdit finds a change by
    // comparing the two. Set first, both would be equal and nothing would be marked.
    services.BeginEdit();
    services.SetScreenOffset(m_iX, m_iY);
    services.CommitEdit();
    m_iOpenedX = m_iX;
    m_iOpenedY = m_iY;
  } else if (ZEqualNoCase(transition->name, "PCBTN_BACK")) {
    m_iX = m_iOpenedX;
    m_iY = m_iOpenedY;
    // Move has already shifted the display list, so restoring the numbers alone would leave the
    // frame displaced.
    ShowOffset();
  }
  return answer;
}
