// A scripted input backend for the input tests: pads of the common layout
// by user index, joysticks by id, and a log of what was sent to motors.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/runtime/InputBackend.h"

namespace rt_test {

// Answers the engine's input queries from plain fields that a test fills in, and records what the
// engine sends back. Pads, joysticks, keys and mouse are set between polls and copied out by the
// read calls, while stateQueries, vibrations and forces grow in call order for the test to
// examine. A device can be taken away by clearing present or attached, without removing its entry.
// There is no lock, so the test and the code it drives must not use it at the same time.
class FakeInputBackend : public ORV::IInputBackend {
 public:
  struct Pad {
    bool present = true;
    bool wheel = false;
    ORV::SControllerRead state{};
  };
  struct Joystick {
    bool attached = true;
    bool wheel = false;
    bool force = true;
    int deadZone = -1;  // what it was opened with
    ORV::SJoystickRead state{};
  };
  struct Vibration {
    int user;
    uint16_t left, right;
  };
  struct Force {
    uint32_t id;
    int32_t x, y, magnitude;
  };

  // keys has no initialiser of its own, unlike mouse, so without this it would hold indeterminate
  // values.
  FakeInputBackend() { std::memset(keys, 0, sizeof keys); }

  bool startFails = false;
  bool keyboardFails = false;
  uint8_t keys[ORV::kKeyboardKeyCount];
  ORV::SMouseRead mouse{};
  int32_t cursorX = 10, cursorY = 20;
  std::map<int, Pad> pads;            // by user
  std::map<uint32_t, Joystick> joysticks;  // by id
  std::vector<Vibration> vibrations;
  std::vector<Force> forces;
  std::vector<int> stateQueries;  // user indexes asked for their state
  int snapshots = 0;

  // Joystick::state starts zeroed and does not pass through here, so a test that wants its hats at
  // kHatCentred assigns this result.
  static ORV::SJoystickRead CentredJoystick() {
    ORV::SJoystickRead j{};
    for (uint32_t& hat : j.hats) hat = ORV::kHatCentred;
    return j;
  }

  bool Start() override { return !startFails; }
  void Stop() override {}
  void Snapshot() override { ++snapshots; }
  bool OpenKeyboard() override { return !keyboardFails; }
  void CloseKeyboard() override {}
  bool ReadKeyboard(uint8_t out[ORV::kKeyboardKeyCount]) override {
    // out is really a pointer, so the size is taken from the member array.
    std::memcpy(out, keys, sizeof keys);
    return true;
  }
  bool OpenMouse() override { return true; }
  void CloseMouse() override {}
  bool ReadMouse(ORV::SMouseRead* out) override {
    *out = mouse;
    return true;
  }
  bool ReadCursor(int32_t* x, int32_t* y) override {
    *x = cursorX;
    *y = cursorY;
    return true;
  }
  bool GetControllerCapabilities(int user, bool* wheel) override {
    auto it = pads.find(user);
    if (it == pads.end() || !it->second.present) return false;
    *wheel = it->second.wheel;
    return true;
  }
  bool GetControllerState(int user, ORV::SControllerRead* out) override {
    // Noted before the lookup, so polls of absent pads are recorded too.
    stateQueries.push_back(user);
    auto it = pads.find(user);
    if (it == pads.end() || !it->second.present) return false;
    *out = it->second.state;
    return true;
  }
  bool SetControllerVibration(int user, uint16_t left, uint16_t right) override {
    vibrations.push_back({user, left, right});
    return true;
  }
  void EnumerateJoysticks(ORV::CGrowableArray<ORV::SJoystickInfo>& out) override {
    for (auto& [id, j] : joysticks)
      if (j.attached) out.push_back(ORV::SJoystickInfo{id, j.wheel});
  }
  bool OpenJoystick(uint32_t id, int deadZone) override {
    // The index operator adds an unknown id as an attached joystick, so opening id 9 on an empty
    // map succeeds and later enumerations list it.
    joysticks[id].deadZone = deadZone;
    return joysticks[id].attached;
  }
  bool AcquireJoystick(uint32_t id) override { return joysticks[id].attached; }
  bool ReadJoystick(uint32_t id, ORV::SJoystickRead* out) override {
    if (!joysticks[id].attached) return false;
    *out = joysticks[id].state;
    return true;
  }
  bool CreateJoystickEffect(uint32_t id) override { return joysticks[id].force; }
  bool SetJoystickEffect(uint32_t id, int32_t x, int32_t y, int32_t magnitude) override {
    forces.push_back({id, x, y, magnitude});
    return true;
  }
  void CloseJoystick(uint32_t) override {}
};

}  // namespace rt_test
