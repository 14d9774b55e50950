// What the shell uses of the race scene: the resource helper's building of
// the ghost's bike and rider models on the render side.
#pragma once

class IKD_RaceScene {
 public:
  virtual ~IKD_RaceScene() = default;
  virtual void BuildGhostModels() = 0;
};
