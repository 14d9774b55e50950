// IKD_BoxCamera: what the menus need of the pit-box scene's animated
// camera, reached through the one instance the scene registers: its
// listener list, a walk to a named node and a jump there. A finished walk
// is notified to the listeners with kind 1 or 2 and the notifier as
// sender. Without an instance a walk cannot begin. The selection pages
// also show their choice in the scene (the team's bike and first rider, a
// rider, a track) and stop the bike's turning; a scene that shows nothing
// of them ignores the calls.
#pragma once

class IObject;
class CDB_Team;
class CDB_Pilot;
class CDB_Track;

class IKD_BoxCamera {
 public:
  enum eNotification { kMoveFinished = 1, kMoveFinishedOther = 2 };

  virtual ~IKD_BoxCamera() {}
  // The object that notifies the camera's listeners.
  virtual IObject* GetNotifier() = 0;
  // False when the walk cannot begin (no camera, no node of that name).
  virtual bool WalkCameraTo(const char* node) = 0;
  virtual bool TeleportCameraTo(const char* node) = 0;
  virtual void SetTeam(CDB_Team* /*team*/) {}
  virtual void SetPilot(CDB_Pilot* /*rider*/) {}
  virtual void SetTrack(CDB_Track* /*track*/) {}
  // The displayed bike's turning platform: stopped (back to its base
  // orientation) while a page looks at the scene from elsewhere.
  virtual void StopBikeTurning() {}
  virtual void StartBikeTurning() {}

  static IKD_BoxCamera* Instance() { return s_poInstance; }
  static void SetInstance(IKD_BoxCamera* camera) { s_poInstance = camera; }

 private:
  static inline IKD_BoxCamera* s_poInstance = nullptr;
};
