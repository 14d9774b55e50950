// IKD_PodiumScene: what the podium page needs of the pit-box scene's
// podium: the animated camera's nodes (counted by a part of their name),
// a jump and a walk to a node, the podium's animators stopped and played
// again from their start, the scene's rebuild request and its random
// generator. The scene registers its one instance; without one the page
// still runs its steps and leaves on time.
#pragma once

class IKD_PodiumScene {
 public:
  virtual ~IKD_PodiumScene() {}
  // The nodes of the podium camera whose name contains the text.
  virtual int CountCameraNodes(const char* containing) = 0;
  // Whether the current animated camera has an active node to move from.
  virtual bool HasActiveCameraNode() = 0;
  // Both do nothing when no node has that name.
  virtual void TeleportCameraTo(const char* node) = 0;
  virtual void WalkCameraTo(const char* node) = 0;
  virtual void StopPodiumAnimators() = 0;
  virtual void PlayPodiumAnimators() = 0;
  virtual void RequestRebuild() = 0;
  virtual void ClearRebuild() = 0;
  // A uniform draw in [0, 1) from the scene's generator.
  virtual float Random() = 0;

  static IKD_PodiumScene* Instance() { return s_poInstance; }
  static void SetInstance(IKD_PodiumScene* scene) { s_poInstance = scene; }

 private:
  static inline IKD_PodiumScene* s_poInstance = nullptr;
};
