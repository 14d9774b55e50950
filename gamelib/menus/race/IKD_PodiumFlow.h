// IKD_PodiumFlow: what the podium page asks the game flow: the rider it
// honours (the championship's leader at the end of a championship, else
// the race's winner; null when there is none) and the podium's kind, a
// name ("Championship") or null. The flow registers its one instance;
// without one the podium honours nobody and is a race's.
#pragma once

class CDB_Pilot;

class IKD_PodiumFlow {
 public:
  virtual ~IKD_PodiumFlow() {}
  virtual CDB_Pilot* GetPodiumRider() = 0;
  virtual const char* GetPodiumKind() = 0;

  static IKD_PodiumFlow* Instance() { return s_poInstance; }
  static void SetInstance(IKD_PodiumFlow* flow) { s_poInstance = flow; }

 private:
  static inline IKD_PodiumFlow* s_poInstance = nullptr;
};
