// CKD_BoxMenuLink: the box manager as the menus see it (IKD_BoxCamera):
// its listeners hear the box cameras' walks, walks and jumps go to the
// current box camera, and the selection pages' choices reach the scene.
#pragma once

#include "gamelib/menus/base/IKD_BoxCamera.h"

class CKD_BoxMenuLink : public IKD_BoxCamera {
 public:
  static CKD_BoxMenuLink* Instance();

  IObject* GetNotifier() override;
  bool WalkCameraTo(const char* node) override;
  bool TeleportCameraTo(const char* node) override;
  void SetTeam(CDB_Team* team) override;
  void SetPilot(CDB_Pilot* rider) override;
  void SetTrack(CDB_Track* track) override;
  void StopBikeTurning() override;
  void StartBikeTurning() override;
};
