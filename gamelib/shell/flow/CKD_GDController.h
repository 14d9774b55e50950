// CKD_GDController: the game-flow machine with a message timer. The timer
// gives a storage message its minimum display time; the controller's
// derived class decides what happens when it runs out. Construction also
// makes the PC profile manager.
#pragma once

#include <cstdint>

#include "libs/genericlib/CFSMMachine.h"

class CKD_GDController : public CFSMMachine {
 public:
  // The reusable states of the game flow (CKD_GDControllerStates.h).
  class CProceed;
  class COpenPlyx;
  class COpenPlyxBgn;
  class COpenPlyxM;
  class COpenPlyxMFiles;
  class CTelemetry;
  class CPlyxResources;
  class CLibPreload;
  class CBackFromOnline;
  class CRamDriveCleaner;
  class CMenuBoxBgn;
  class CBoxRacePositionBgnd;
  class CCameraAnimation;
  class CInitBox;
  class CLobbyChooser;
  class CPlyxPreload;
  class CPlyxMenuPreload;
  class CPlyxGameMenuPreload;
  class CResetSettings;
  class CBackground;

  CKD_GDController();
  ~CKD_GDController() override;

  virtual void OnIdle() {}
  virtual void UpdateTimer(float frameTime);

  bool m_bTimerActive = false;
  float m_fTimer = 0.0f;
};
