// IKD_RaceGridScene: what the pages need of the race's grid scene (the
// presentation of the riders on the starting grid before a race): the
// object whose listeners hear it, with the scene as sender: kind 0 shows
// the next rider, kind 1 the presentation is over, kind 2 no more riders
// will be shown. The scene registers its one instance; without one there
// is no presentation to wait for. A scene that unregisters takes back its
// listeners (RemoveAllListeners) before it goes: pages let go only of the
// registered instance's list.
#pragma once

class IObject;

class IKD_RaceGridScene {
 public:
  enum eNotification { kShowNext = 0, kEnded = 1, kStopped = 2 };

  virtual ~IKD_RaceGridScene() {}
  virtual IObject* GetNotifier() = 0;

  static IKD_RaceGridScene* Instance() { return s_poInstance; }
  static void SetInstance(IKD_RaceGridScene* scene) { s_poInstance = scene; }

 private:
  static inline IKD_RaceGridScene* s_poInstance = nullptr;
};
