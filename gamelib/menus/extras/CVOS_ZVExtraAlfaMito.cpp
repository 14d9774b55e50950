/*
 * Sets up three text buttons from one table and reacts to their transitions. OnTransition finds
 * the button a transition belongs to by its current placed object, stores that button's media
 * category and, where the table names an event, queues it. The base view then handles the
 * transition in every case.
 */
#include "gamelib/menus/extras/CVOS_ZVExtraAlfaMito.h"

#include "gamelib/menus/extras/ExtrasState.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

struct SSponsorButton {
  const char* name;
  int32_t category;
  const char* event;  // null: the flow goes on by the button itself
};

// Indexed by eButton. The row number is also the text column of the button's label, so the order
// here must follow both.
const SSponsorButton kSponsorButtons[CVOS_ZVExtraAlfaMito::kButtons] = {
    {"BTN_alfa", ExtrasState::kSponsorCar, nullptr},
    {"BTN_alfa_p", ExtrasState::kSponsorPictures, "SHOW"},
    {"BTN_alfa_v", ExtrasState::kSponsorVideos, "SHOW"},
};

}  // namespace

CVOS_ZVExtraAlfaMito::CVOS_ZVExtraAlfaMito(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (int b = 0; b < kButtons; ++b) {
    m_aoButtons[b].SetName(kSponsorButtons[b].name);
    m_aoButtons[b].SetTextName("TXT_menu");
    m_aoButtons[b].SetTextKey("EXTRA_ALFA_MITO_MENU", static_cast<uint16_t>(b));
    AddPlugin(&m_aoButtons[b]);
  }
  PcButton(kBack).SetEnabled(true);
}

int CVOS_ZVExtraAlfaMito::OnTransition(SKD_ZTransition* transition) {
  for (int b = 0; transition && b < kButtons; ++b) {
    CKD_ZPlacedObj* look = m_aoButtons[b].Current().GetPlacedObj();
    if (!look || !transition->IsForObject(look)) continue;
    ExtrasState::SetMediaCategory(kSponsorButtons[b].category);
    CKD_ZTransitionMng* queue = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
    if (kSponsorButtons[b].event && queue) queue->AddTransition(kSponsorButtons[b].event, 60, nullptr);
    break;
  }
  return CVOS_ZView::OnTransition(transition);
}
