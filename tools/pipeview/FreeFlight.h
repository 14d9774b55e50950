// FreeFlight: the pipeline viewer's free camera. A first-person camera
// (ORV::CFirstPersonCamera, driven by the action map "FPSCameraActions")
// that a person flies through a world with the keys and the mouse; the map
// file says which keys (the game's data ships Data\FPSCameraActions.tml).
//
// The camera takes a held move key as a speed and a turn input as degrees
// per second and per unit, both times the time it is given. The mouse
// reads pixels moved since the last poll, so the flight runs the camera in
// fixed steps of 1/60 s, as many as the real time since the last frame
// holds, polling the input once per step: a held key then covers the same
// distance per second, and a mouse movement (read whole by the step after
// it) turns the view by the same angle, whatever the frame rate.
#pragma once

#include "engine/runtime/FirstPersonCamera.h"
#include "engine/runtime/InputManager.h"
#include "orv/GVector.h"

class FreeFlight {
 public:
  static constexpr int kStepsPerSecond = 60;
  static constexpr float kStep = 1.0f / kStepsPerSecond;
  // A stall longer than this many steps is not caught up.
  static constexpr unsigned kMaxSteps = 30;
  // What a held key reads (the device layer's full value).
  static constexpr float kHeldKey = 127.0f;
  // Degrees the view turns per pixel the mouse moves.
  static constexpr float kDegreesPerPixel = 0.2f;

  FreeFlight() = default;
  ~FreeFlight() { Stop(); }
  FreeFlight(const FreeFlight&) = delete;
  FreeFlight& operator=(const FreeFlight&) = delete;

  // Makes the camera and loads its action map from mapFile; speed is what
  // a held move key covers per second. False (and no camera) when the map
  // does not load.
  bool Start(ORV::CInputManager& input, const char* mapFile, float speed);
  // Places the camera at eye looking at target, upright.
  void Place(const ORV::GVector3& eye, const ORV::GVector3& target);
  // Runs the steps that elapsed seconds (with what earlier calls left
  // over) hold; answers how many ran.
  unsigned Advance(float elapsed);
  // Unloads the map and lets the camera go; before the input manager goes.
  void Stop();

  ORV::CFirstPersonCamera* GetCamera() const { return m_pCamera; }

 private:
  ORV::CInputManager* m_pInput = nullptr;
  ORV::CFirstPersonCamera* m_pCamera = nullptr;
  double m_dPending = 0.0;  // steps' worth of time not yet stepped
};
