/*
 * Reports a missing profile manager on construction; the timer update does nothing here and is
 * left to derived classes.
 */
#include "gamelib/shell/flow/CKD_GDController.h"

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/shell/app/ShellReport.h"

CKD_GDController::CKD_GDController() {
  if (!CKD_PCProfileMng::GetInstance()) Shell::Report("CKD_GDController::CKD_GDController", "no profile manager");
}

CKD_GDController::~CKD_GDController() {}

void CKD_GDController::UpdateTimer(float) {}
