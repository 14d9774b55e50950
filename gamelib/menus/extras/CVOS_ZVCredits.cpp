/*
 * Runs the credits screen with one of two exits, confirm in a championship and back otherwise.
 * InitWindow turns the cheat mode on and OnTransition turns it off.
 */
#include "gamelib/menus/extras/CVOS_ZVCredits.h"

#include "gamelib/database/unlocks/CDB_CheatActionMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/front/IKD_FrontServices.h"

CVOS_ZVCredits::CVOS_ZVCredits(CKD_ZFlashFile* movie) : CVOS_ZVTabCredits(movie) {
  const bool championship = InChampionship();
  // Both buttons are enabled, but only the one that fits the game mode is offered.
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  OfferPcButton(kConfirm, championship);
  OfferPcButton(kBack, !championship);
}

bool CVOS_ZVCredits::InChampionship() { return FrontServices().GetGameMode() == DB::CHAMPIONSHIP; }

void CVOS_ZVCredits::ChampionshipButtons() {
  if (!InChampionship()) return;
  OfferPcButton(kBack, false);
  OfferPcButton(kConfirm);
}

bool CVOS_ZVCredits::InitWindow(int initParameter) {
  const bool opened = CVOS_ZVTabCredits::InitWindow(initParameter);
  // The virtual OnHide also sets the championship's buttons again.
  if (InChampionship()) OnHide();
  if (CDB_CheatActionMng* cheats = CDB_CheatActionMng::GetInstance()) cheats->SetEnableMode(true);
  return opened;
}

int CVOS_ZVCredits::OnTransition(SKD_ZTransition* transition) {
  if (CDB_CheatActionMng* cheats = CDB_CheatActionMng::GetInstance()) cheats->SetEnableMode(false);
  return CVOS_ZVTabCredits::OnTransition(transition);
}

bool CVOS_ZVCredits::ShowPcButtons() {
  const bool shown = CVOS_ZVTabCredits::ShowPcButtons();
  // Comes after the base call so that the championship's choice of buttons has the last word.
  ChampionshipButtons();
  return shown;
}

void CVOS_ZVCredits::OnHide() {
  CVOS_ZVTabCredits::OnHide();
  ChampionshipButtons();
}
