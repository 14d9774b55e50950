// CKD_RaceSoundBridge: what feeds race audio from a running race. The
// shell's race session makes one with the race and destroys it with the
// race. It keeps one sound vehicle per bike (its CKD_SoundComponent and the
// record the sounds follow), hands them and itself to the race sound
// manager, loads each bike's sound script from its database record, makes
// the followed rider's bike the listener and arms the manager. Each race
// frame it copies the bikes' physics into their records (engine speed,
// gear, torque, speed, wheels, body frame, race position), moves the
// listener mark to the bike the cameras follow (a replay of another rider
// is heard from his bike) and answers the sound side's questions about the
// camera from the race's view manager. It is the race's sound switch: the
// race silences its sounds while paused, in slow motion and fast forward.
// Destroying it stops and releases every sound of the race.
//
// Without a running audio manager (no device, tests of the flow) it does
// nothing at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/race/IKD_ReplayMixer.h"
#include "gamelib/raceaudio/IKD_SoundRace.h"

namespace ORV {
class CWorld;
}

class CAbsRace;
class CDB_Track;
class CKD_SoundManager;
class CKD_Vehicle;
class IKD_SoundVehicle;
struct SKD_VehicleSoundState;

class CKD_RaceSoundBridge : public IKD_SoundRace, public IKD_ReplayMixer {
 public:
  // Attaches to the race at once (see Attach).
  explicit CKD_RaceSoundBridge(CAbsRace* race);
  ~CKD_RaceSoundBridge() override;
  CKD_RaceSoundBridge(const CKD_RaceSoundBridge&) = delete;
  CKD_RaceSoundBridge& operator=(const CKD_RaceSoundBridge&) = delete;

  // True once the race's bikes are handed to the sound manager.
  bool IsAttached() const { return m_poManager != nullptr; }
  int32_t GetSoundVehicleCount() const { return static_cast<int32_t>(m_oVehicles.size()); }
  IKD_SoundVehicle* GetSoundVehicle(int32_t index) const;
  // The bike whose component is the listener (-1 none).
  int32_t GetListenerIndex() const { return m_iListener; }
  int32_t GetTunnelSurface() const { return m_iTunnelSurface; }

  // After the race's frame: refreshes every bike's record and gives the
  // listener mark to the followed bike alone; the first frame also switches
  // the armed manager on.
  void Frame();
  // Once per physics substep, after the collision passes (the vehicle
  // manager's substep observer): the substep's contacts of every bike go
  // to the collision sounds.
  void PostContacts();
  // The track's environment script: "sfx\<map name>.env" of its database
  // record; false (empty) without one or when it does not fit.
  static bool EnvironmentScriptPath(const CDB_Track* track, char* out, size_t capacity);

  // The race stops or goes on (the pause menus): the race's sound
  // categories fall silent and the music is lowered while it stands.
  void SetPaused(bool paused);
  bool IsPaused() const { return m_bPaused; }

  // IKD_ReplayMixer: off, the race's categories fall silent, no bike is
  // the listener and every bike's sounds stop; on, all categories play.
  void SetRaceSounds(bool on) override;
  void SetMusic(bool on) override;
  void Flush() override;
  bool AreRaceSoundsOn() const { return m_bRaceSounds; }

  // The record of one bike from its physics (tests read it).
  static void FillState(CKD_Vehicle& vehicle, bool player, SKD_VehicleSoundState& state);

  // IKD_SoundRace
  int32_t GetCameraKind() const override;
  ORV::GVector3 GetCameraPosition() const override;
  ORV::GVector3 GetCameraLook() const override;
  bool IsStarted() const override;
  bool HasTwoListeners() const override;
  // Mobile sounds are bound to the animated objects of the track's world.
  int32_t FindAnimatedTarget(const char* name) const override;
  bool GetAnimatedTargetPosition(int32_t ordinal, ORV::GVector3* position) const override;

  // The ordinal of the target named name among the world's animated
  // targets: every target of every animator of the world, in order, plain
  // scene objects not counted. Names compare without case (a target that
  // kept only its name's hash compares by the hash of name); when several
  // match, the last one counts; -1 when none does.
  static int32_t FindAnimatedTarget(const ORV::CWorld* world, const char* name);
  // The world place of the animated target of that ordinal (counted as
  // above); false when there is none.
  static bool AnimatedTargetPosition(const ORV::CWorld* world, int32_t ordinal, ORV::GVector3* position);

 private:
  class Vehicle;
  void Attach();
  void Detach();
  void FillAll(bool withContacts);
  // The listener mark on the bike the race's cameras follow, off the others.
  void MarkListener();

  CAbsRace* m_poRace;
  CKD_SoundManager* m_poManager = nullptr;
  std::vector<std::unique_ptr<Vehicle>> m_oVehicles;
  std::vector<IKD_SoundVehicle*> m_oList;
  int32_t m_iListener = -1;
  // The track's terrain type named "TUNNEL" (-1 without one): the listener's
  // bike on it puts the race audio in tunnel mode; its tyres sound as on tarmac.
  int32_t m_iTunnelSurface = -1;
  bool m_bEnabled = false;
  bool m_bPaused = false;
  bool m_bRaceSounds = true;
};
