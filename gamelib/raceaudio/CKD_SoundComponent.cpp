/*
 * Drives the sounds of one vehicle: engine, wheels, collisions and, for a player, the environment.
 * LoadScripts reads a script and clones the parts from the manager. Update then feeds them the
 * vehicle's state and calls Process, which picks the sound positions and reaches UpdateView
 * through Place. Components also work through one shared block: a player's component writes the
 * listener position, the view and the level for other vehicles, so it has to be updated before the
 * others for them to see the current frame's values. PostContacts is a separate call, as Update
 * does not make it.
 */
#include "gamelib/raceaudio/CKD_SoundComponent.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/runtime/SoundListener.h"
#include "gamelib/raceaudio/CKD_EnvironmentSoundComponent.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "gamelib/raceaudio/IKD_SoundRace.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "gamelib/raceaudio/VOS_CarCollisionSoundsManager.h"
#include "gamelib/raceaudio/VOS_CarEngineSound.h"
#include "gamelib/raceaudio/VOS_CarWheelsSoundManager.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/SoundReport.h"

namespace {

// Values all components of one program share: the player's component
// writes them, the others read them in the same frame.
struct SoundComponentShared {
  ORV::GVector3 listener{0.0f, 0.0f, 0.0f};
  int32_t playerView = 1;
  float otherAttenuation = 1.0f;
  bool external = false;
  // Counts the player's view applications: another vehicle takes the
  // player's settings again only when the count moved since its last
  // application, so that it applies each change once rather than every
  // frame (its engine would restart every frame otherwise).
  uint32_t viewGeneration = 0;
  ORV::GVector3 axisA{0.0f, 0.0f, 1.0f};
  ORV::GVector3 axisB{0.0f, 0.0f, 1.0f};
  ORV::GVector3 camera{0.0f, 0.0f, 0.0f};
  int32_t phaseCounter = 0;
};

SoundComponentShared& Shared() {
  static SoundComponentShared s;
  return s;
}

struct ViewColumn {
  float ai, collision, engine, exhaust, wheels;
};

// Views other than 2 to 5 take the near column. The script has no TV level for other vehicles, so
// view 5 uses its engine level for them.
ViewColumn ColumnOf(const SKD_VehicleSoundScript& s, int32_t view) {
  switch (view) {
    case 2:
      return {s.fBackFarAIAttenuator, s.fBackFarCollisionAttenuator, s.fBackFarEngineAttenuator,
              s.fBackFarExhaustAttenuator, s.fBackFarWheelsAttenuator};
    case 3:
      return {s.fCockpitAIAttenuator, s.fCockpitCollisionAttenuator, s.fCockpitEngineAttenuator,
              s.fCockpitExhaustAttenuator, s.fCockpitWheelsAttenuator};
    case 4:
      return {s.fBonnetAIAttenuator, s.fBonnetCollisionAttenuator, s.fBonnetEngineAttenuator,
              s.fBonnetExhaustAttenuator, s.fBonnetWheelsAttenuator};
    case 5:
      return {s.fTVEngineAttenuator, s.fTVCollisionAttenuator, s.fTVEngineAttenuator, s.fTVExhaustAttenuator,
              s.fTVWheelsAttenuator};
    default:
      return {s.fBackNearAIAttenuator, s.fBackNearCollisionAttenuator, s.fBackNearEngineAttenuator,
              s.fBackNearExhaustAttenuator, s.fBackNearWheelsAttenuator};
  }
}

// The wet variant of a wheel script: "<stem>Wet<ext>" unless it already
// says "Wet" before its four-character extension. Names too short to hold
// both are left alone.
void WetWheelName(char* name, size_t capacity) {
  // The last four characters are replaced by "Wet.whl", so "mud.whl" becomes "mudWet.whl"; in a
  // name that is already wet, "Wet" starts seven characters from the end.
  const size_t n = std::strlen(name);
  if (n < 4) return;
  if (n >= 7 && SoundLib::SameName(std::string(name + n - 7, 3).c_str(), "Wet")) return;
  char out[128];
  std::snprintf(out, sizeof out, "%.*sWet.whl", static_cast<int>(n - 4), name);
  RaceAudio::CopyField(name, static_cast<unsigned>(capacity), out);
}

}  // namespace

const SStructDesc* SKD_VehicleSoundScript::Desc() {
  using V = SKD_VehicleSoundScript;
#define VSF(name, type) MakeStructField(#name, type, offsetof(V, name))
  static const SStructField fields[] = {
      VSF(szEngineScript, SFT_TEXT), VSF(szAIEngineScript, SFT_TEXT), VSF(szWheelsScript, SFT_TEXT),
      VSF(szAIWheelsScript, SFT_TEXT), VSF(szCollisionsScript, SFT_TEXT),
      VSF(fBackFarAIAttenuator, SFT_FLOAT), VSF(fBackFarCollisionAttenuator, SFT_FLOAT),
      VSF(fBackFarEngineAttenuator, SFT_FLOAT), VSF(fBackFarExhaustAttenuator, SFT_FLOAT),
      VSF(fBackFarWheelsAttenuator, SFT_FLOAT), VSF(fBackNearAIAttenuator, SFT_FLOAT),
      VSF(fBackNearCollisionAttenuator, SFT_FLOAT), VSF(fBackNearEngineAttenuator, SFT_FLOAT),
      VSF(fBackNearExhaustAttenuator, SFT_FLOAT), VSF(fBackNearWheelsAttenuator, SFT_FLOAT),
      VSF(fCockpitAIAttenuator, SFT_FLOAT), VSF(fCockpitCollisionAttenuator, SFT_FLOAT),
      VSF(fCockpitEngineAttenuator, SFT_FLOAT), VSF(fCockpitExhaustAttenuator, SFT_FLOAT),
      VSF(fCockpitWheelsAttenuator, SFT_FLOAT), VSF(fBonnetAIAttenuator, SFT_FLOAT),
      VSF(fBonnetCollisionAttenuator, SFT_FLOAT), VSF(fBonnetEngineAttenuator, SFT_FLOAT),
      VSF(fBonnetExhaustAttenuator, SFT_FLOAT), VSF(fBonnetWheelsAttenuator, SFT_FLOAT),
      VSF(fTVEngineAttenuator, SFT_FLOAT), VSF(fTVExhaustAttenuator, SFT_FLOAT), VSF(fTVWheelsAttenuator, SFT_FLOAT),
      VSF(fTVCollisionAttenuator, SFT_FLOAT), VSF(fInternalBrakeAttenuator, SFT_FLOAT),
      VSF(fExternalBrakeAttenuator, SFT_FLOAT), VSF(fInternalTransmissionAttenuator, SFT_FLOAT),
      VSF(fExternalTransmissionAttenuator, SFT_FLOAT),
  };
#undef VSF
  static const SStructDesc desc = {sizeof(V), static_cast<int32_t>(sizeof fields / sizeof fields[0]), fields};
  return &desc;
}

// Deals out phases 0, 1 and 2 in turn, so that components take their full updates on different
// calls. ReadScripts later replaces the phase with -1.
CKD_SoundComponent::CKD_SoundComponent(IKD_SoundVehicle* owner)
    : m_poOwner(owner), m_iPhase(Shared().phaseCounter) {
  Shared().phaseCounter = (Shared().phaseCounter + 1) % 3;
}

float CKD_SoundComponent::GetOtherAttenuation() { return Shared().otherAttenuation; }

void CKD_SoundComponent::ResetShared() { Shared() = SoundComponentShared(); }

const SKD_VehicleSoundState& CKD_SoundComponent::State() const { return m_poOwner->GetSoundState(); }

float CKD_SoundComponent::GetSpeedKmh() const { return m_poOwner ? State().m_fSpeed * 3.6f : 0.0f; }

// The environment is loaded after ReadScripts because that call sets m_bIsPlayer. The result is
// that of ReadScripts alone, so a missing environment does not make it false.
bool CKD_SoundComponent::LoadScripts(const char* script, const char* environmentScript, bool showMissing) {
  m_poManager = CKD_SoundManager::GetInstance();
  if (!m_poManager) RaceAudio::Report("CKD_SoundComponent::LoadScripts", "no manager?");
  const bool ok = ReadScripts(script, showMissing);
  if (m_bIsPlayer && environmentScript && environmentScript[0] && m_poManager)
    m_poEnvironment = m_poManager->LoadEnvironment(environmentScript, showMissing);
  return ok;
}

// An empty script name falls back on the one kept from an earlier call. Once the script is read
// and a manager exists, only a wheel set that fails to load makes the result false; an engine or
// collision part that fails leaves its pointer null and the rest carries on.
bool CKD_SoundComponent::ReadScripts(const char* script, bool showMissing) {
  m_bIsPlayer = m_poOwner && State().IsPlayer();
  if (script && script[0]) RaceAudio::CopyField(m_szScriptName, sizeof m_szScriptName, script);
  if (!m_szScriptName[0]) {
    if (showMissing) RaceAudio::Report("CKD_SoundComponent::ReadScripts", "zero-length filename");
    return false;
  }
  CRWStruct rw;
  const int ch = rw.Open(m_szScriptName, showMissing);
  if (ch < 0) {
    if (showMissing) RaceAudio::Report("CKD_SoundComponent::ReadScripts", "%s not found", m_szScriptName);
    return false;
  }
  // The exhaust column is always full level, whatever the construction said.
  m_oScript.fBackFarExhaustAttenuator = m_oScript.fBackNearExhaustAttenuator = 1.0f;
  m_oScript.fCockpitExhaustAttenuator = m_oScript.fBonnetExhaustAttenuator = m_oScript.fTVExhaustAttenuator = 1.0f;
  rw.Read(ch, &m_oScript, SKD_VehicleSoundScript::Desc(), false);
  rw.Close(ch);
  // From here on the component does its full work on each Update call, with a third of dt.
  m_iPhase = -1;
  // In UpdateView this flag tells whether the first settings are still to be applied: a player
  // waits for them while it is false, another vehicle while it is true. Both start out waiting.
  m_bIsOther = !m_bIsPlayer;
  CKD_SoundManager* manager = m_poManager ? m_poManager : CKD_SoundManager::GetInstance();
  if (!manager) return false;
  if (m_oScript.szEngineScript[0]) {
    m_poEngine = manager->CloneEngine(m_oScript.szEngineScript, showMissing);
    if (m_poEngine) m_poEngine->SetOwner(this);
  }
  bool ok = true;
  if (m_bIsPlayer) {
    m_bWet = State().m_bWet;
    // The wet name has to be in place before the clone, which is made from it. SetupFromVehicle
    // refreshes m_bWet later but does not reload the wheels.
    if (m_bWet) WetWheelName(m_oScript.szWheelsScript, sizeof m_oScript.szWheelsScript);
    if (m_oScript.szWheelsScript[0]) {
      m_poWheels = manager->CloneWheels(m_oScript.szWheelsScript, showMissing);
      if (m_poWheels)
        m_poWheels->SetOwner(this);
      else
        ok = false;
    }
  } else {
    m_bWet = State().m_bWet;
    if (m_bWet) WetWheelName(m_oScript.szAIWheelsScript, sizeof m_oScript.szAIWheelsScript);
    if (m_oScript.szAIWheelsScript[0]) {
      m_poWheelsAI = manager->CloneWheels(m_oScript.szAIWheelsScript, showMissing);
      if (m_poWheelsAI)
        m_poWheelsAI->SetOwner(this);
      else
        ok = false;
    }
  }
  if (m_oScript.szCollisionsScript[0]) {
    m_poCollisions = manager->CloneCollisions(m_oScript.szCollisionsScript, showMissing);
    if (m_poCollisions) {
      m_poCollisions->SetOwner(this);
      // The external flag may have been set before these collisions existed, when
      // SetListenerVehicle had nothing to pass it to.
      if (Shared().external) m_poCollisions->SetExternal(true);
    } else if (showMissing) {
      RaceAudio::Report("CKD_SoundComponent::ReadScripts", "could not read Collisions script");
    }
  }
  return ok;
}

void CKD_SoundComponent::SetupFromVehicle() {
  const SKD_VehicleSoundState& s = State();
  m_bWet = s.m_bWet;
  m_bIsPlayer = s.IsPlayer();
  if (m_poEngine) {
    m_poEngine->SetPhysicalRpmRange(static_cast<int32_t>(s.m_fLowestSpeed * SKD_VehicleSoundState::kRadToRpm),
                                    static_cast<int32_t>(s.m_fHighestSpeed * SKD_VehicleSoundState::kRadToRpm));
    m_poEngine->SetMaxTorque(s.m_fMaxTorque);
    // The lowest torque is the engine braking plus the larger friction, negated: with the values
    // CKD_RaceAudioScript::Fill writes, 0.2 * 100 + 5 gives -25.
    m_poEngine->SetMinTorque(-(s.m_fEngineBrake * s.m_fMaxTorque + std::max(s.m_afFriction[0], s.m_afFriction[1])));
    m_poEngine->SetTorque(0.0f);
  }
  m_bSetUp = m_poEngine != nullptr;
}

void CKD_SoundComponent::Update(float dt, int32_t phaseCounter) {
  if (m_iWarmUpCount < m_iWarmUpFrames) {
    ++m_iWarmUpCount;
    return;
  }
  const SKD_VehicleSoundState& s = State();
  VOS_CarWheelsSoundManager* sets[2] = {m_poWheels, m_poWheelsAI};
  // A phase of -1 runs on each call and so advances by a third of dt: 0.06 s becomes 0.02 s.
  // Phases 0 to 2 do the full work only when the counter matches, and then use the whole dt.
  if (m_iPhase == -1) {
    dt /= 3.0f;
  } else if (m_iPhase != phaseCounter) {
    // A wheel set that already has a positive brake reference keeps it, so the first positive one
    // sticks. Brake scales of 1 and 1 give 0.25.
    const float reference = 0.25f * s.m_afBrakeScale[0] * s.m_afBrakeScale[1];
    for (VOS_CarWheelsSoundManager* w : sets)
      if (w && w->GetBrakeReference() <= 0.0f) w->SetBrakeReference(reference);
    if (m_poEngine) m_poEngine->SetPosVel(s.m_vCentre, s.m_vVelocity);
    return;
  }
  const float reference = 0.25f * s.m_afBrakeScale[0] * s.m_afBrakeScale[1];
  for (VOS_CarWheelsSoundManager* w : sets)
    if (w && w->GetBrakeReference() <= 0.0f) w->SetBrakeReference(reference);
  // Air ramp of the rear wheel.
  float ramp = 0.0f;
  // m_afAirRamp holds the elapsed time, rise time, level and end time. With a rise of 0.5 s and a
  // level of 0.8, 0.25 s in the air gives 0.4; the level then holds until the end time, after
  // which the ramp is 0. Touching down restarts it.
  if (s.m_bRearWheelFree) {
    m_afAirRamp[0] += dt;
    const float e = m_afAirRamp[0];
    ramp = e < m_afAirRamp[1] ? e / m_afAirRamp[1] * m_afAirRamp[2] : e < m_afAirRamp[3] ? m_afAirRamp[2] : 0.0f;
  } else {
    m_afAirRamp[0] = 0.0f;
  }
  for (int w = 0; w < 2; ++w) {
    const SKD_SoundWheelState& ws = s.m_aWheels[w];
    int32_t terrain = ws.m_iTerrain;
    // Terrain 10 is played as 3 and 16 as 0. A number outside 0 to 21 is reported and played as 0,
    // so the wheel sets get only numbers in that range.
    if (terrain == 10) terrain = 3;
    if (terrain == 16) terrain = 0;
    if (terrain < 0 || terrain > 21) {
      RaceAudio::Report("CKD_SoundComponent::Update", "WARNING WRONG TERRAIN!!!!!!!!!!!!");
      terrain = 0;
    }
    // The larger of the two slips counts. The air ramp can raise the rear wheel's value but not
    // lower it, and the clamp comes last so that neither can pass 1.
    float intensity = std::max(ws.m_afSlip[0], ws.m_afSlip[1]) * s.m_fSlipScale;
    if (w == 1) intensity = std::max(intensity, ramp);
    intensity = std::min(std::max(intensity, 0.0f), 1.0f);
    float bump = 0.0f;
    // The old value has to be saved before the new one overwrites it. A bump arises only when the
    // suspension value changes sign, and for a player alone: going from -0.02 to 0.03 gives 0.05.
    m_afPreviousSuspension[w] = m_afSuspension[w];
    m_afSuspension[w] = ws.m_fSuspension;
    if (m_bIsPlayer && (m_afPreviousSuspension[w] < 0.0f) != (m_afSuspension[w] < 0.0f))
      bump = std::fabs(m_afPreviousSuspension[w] - m_afSuspension[w]);
    for (VOS_CarWheelsSoundManager* set : sets)
      if (set) set->SetWheelStatus(w, terrain, intensity, ws.m_vPosition, ws.m_fBrake, bump);
  }
  const float kmh = s.RiderOffByState() ? 72.0f : s.m_fSpeed * 3.6f;
  for (VOS_CarWheelsSoundManager* set : sets)
    if (set) set->SetSpeed(kmh);
  if (m_poEngine) {
    const float speed = s.m_iGear == 0 ? s.m_fLowestSpeed : s.m_fEngineSpeed;
    m_poEngine->SetRpm(static_cast<int32_t>(std::lround(speed * SKD_VehicleSoundState::kRadToRpm)));
    if (m_poEngine->IsActive()) {
      // Turns the share of full-throttle torque into the same share of the maximum: 30 of 60 with
      // a maximum of 100 gives 50. A full value of 0 or less gives 0, which also avoids dividing
      // by zero.
      const float full = s.m_fFullThrottleTorque;
      m_poEngine->SetTorque(full <= 0.0f ? 0.0f : s.m_fEngineTorque / full * s.m_fMaxTorque);
      m_poEngine->SetGear(s.m_iGear - 1, m_bIsPlayer);
    }
  }
  Process(static_cast<uint32_t>(dt * 1000.0f));
}

// The wheels and collisions are placed at p, the engine at e. UpdateView comes first so that a
// changed view reaches the parts before they are processed.
void CKD_SoundComponent::Place(const ORV::GVector3& p, const ORV::GVector3& e, uint32_t dtMs) {
  const SKD_VehicleSoundState& s = State();
  UpdateView();
  if (m_poWheels) m_poWheels->Process(p, s.m_vVelocity, dtMs, false);
  if (m_poWheelsAI) m_poWheelsAI->Process(p, s.m_vVelocity, dtMs, false);
  if (m_poEngine) m_poEngine->Process(e, s.m_vVelocity, dtMs, false);
  if (m_poCollisions) m_poCollisions->Process(p, dtMs);
}

// Picks where the sounds are heard, in one of three cases: the listening player, a second player,
// or another vehicle. The view used for this is the one from the previous pass, because UpdateView
// runs later, inside Place. While paused nothing is placed, but the master attenuation still goes
// out.
void CKD_SoundComponent::Process(uint32_t dtMs) {
  const SKD_VehicleSoundState& s = State();
  // Acts only on a change of the hidden state, so a SetPaused call from elsewhere holds until the
  // next change.
  if (s.IsHidden() != m_bHiddenPause) {
    m_bHiddenPause = s.IsHidden();
    SetPaused(m_bHiddenPause);
  }
  SoundComponentShared& sh = Shared();
  if (!m_bPaused) {
    const IKD_SoundRace* race = m_poManager ? m_poManager->GetRace() : nullptr;
    const ORV::GVector3 camera = race ? race->GetCameraPosition() : s.m_vCentre;
    if (m_bIsPlayer && m_bIsListener) {
      if (m_poEnvironment) m_poEnvironment->Update(static_cast<int32_t>(dtMs));
      ORV::GVector3 p, f, t;
      if (m_iView == VIEW_RACE_CAMERA || (m_iView == VIEW_RIDER_OFF && !sh.external)) {
        p = camera;
        f = m_iView == VIEW_RACE_CAMERA ? s.m_vCentre - camera : (race ? race->GetCameraLook() : s.m_vForward);
        if (f.Length2() > 0.0f) f = f / f.Length();
        const ORV::GVector3 y{0.0f, 1.0f, 0.0f};
        // This is the part of world up at right angles to the view direction. It shrinks to
        // nothing when looking straight up or down, so the x axis is used to build a replacement
        // then.
        t = f ^ (y ^ f);
        if (t.Length2() < 0.001f) t = f ^ ORV::GVector3{1.0f, 0.0f, 0.0f};
      } else if (m_iView == VIEW_COCKPIT || m_iView == VIEW_BONNET) {
        p = s.m_vCentre - s.m_vUp * 0.7f;
        f = s.m_vForward;
        t = s.m_vUp;
      } else {
        p = s.m_vCentre + s.m_vUp;
        f = s.m_vForward;
        t = s.m_vUp;
      }
      sh.axisA = s.m_vForward;
      // The listener sits one f behind p and the engine 1.5 f ahead of it, so the engine is 2.5 f
      // in front of the listener unless the rider-off view moves it below.
      const ORV::GVector3 l = p - f;
      // In TV and rider-off views the audio listener is left as it is unless the external flag is
      // set. The shared position is still updated for the other components.
      if ((m_iView != VIEW_TV && m_iView != VIEW_RIDER_OFF) || sh.external) {
        if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance())
          if (ORV::ISoundListener* listener = audio->GetListener()) {
            listener->SetPosition(l);
            listener->SetVelocity(s.m_vVelocity);
            listener->SetAt(f);
            listener->SetUp(t);
          }
      }
      sh.listener = l;
      ORV::GVector3 e = p + f * 1.5f;
      if (m_iView == VIEW_RACE_CAMERA) p = s.m_vCentre;
      if (m_iView == VIEW_RIDER_OFF) e = p = s.m_vCentre;
      Place(p, e, dtMs);
    } else if (m_bIsPlayer) {
      sh.camera = camera;
      sh.axisB = s.m_vForward;
      if (m_poEnvironment) {
        // This player's sounds are placed around the listener rather than at the vehicle, so the
        // environment is given the way from the vehicle to the listener as its offset.
        const ORV::GVector3 o = sh.listener - s.m_vCentre;
        const float offset[3] = {o.x, o.y, o.z};
        m_poEnvironment->SetOffset(offset);
        m_poEnvironment->Update(static_cast<int32_t>(dtMs));
      }
      // The wheels end up 1 ahead of the listener and the engine 0.5 behind it (1 - 1.5), so a
      // second player is heard close by however far apart the two ride.
      const ORV::GVector3 p = sh.listener + s.m_vForward;
      Place(p, p - s.m_vForward * 1.5f, dtMs);
    } else {
      ORV::GVector3 p = s.m_vCentre;
      if (sh.external && (p - camera).Length2() < (p - sh.listener).Length2()) {
        // Seen from a second player's camera: turned into the listener's frame.
        const ORV::GVector3 a = sh.axisA, b = sh.axisB;
        const float la = a.Length(), lb = b.Length();
        // Turning about b ^ a brings b onto a, so a vehicle 10 in front of the second camera along
        // axisB ends up 10 in front of the listener along axisA. When the cross product is almost
        // zero there is no usable axis, and the offset is moved without being turned.
        ORV::GVector3 axis = b ^ a;
        const float al = axis.Length();
        ORV::GVector3 v = p - camera;
        if (la > 0.0f && lb > 0.0f && al > 1e-6f) {
          axis = axis / al;
          // Rounding can push the cosine just past 1, where acos would give NaN.
          const float c = std::min(std::max((a * b) / (la * lb), -1.0f), 1.0f);
          const float angle = std::acos(c);
          const float cs = std::cos(angle), sn = std::sin(angle);
          v = v * cs + (axis ^ v) * sn + axis * ((axis * v) * (1.0f - cs));
        }
        p = v + sh.listener;
      }
      Place(p, p, dtMs);
    }
  }
  if (m_poEngine) m_poEngine->SetMasterAttenuation(m_fMasterAttenuation);
  if (m_poWheels) m_poWheels->SetMasterAttenuation(m_fMasterAttenuation);
  if (m_poWheelsAI) m_poWheelsAI->SetMasterAttenuation(m_fMasterAttenuation);
  if (m_poCollisions) m_poCollisions->SetMasterAttenuation(m_fMasterAttenuation);
}

void CKD_SoundComponent::UpdateView() {
  SoundComponentShared& sh = Shared();
  const IKD_SoundRace* race = m_poManager ? m_poManager->GetRace() : nullptr;
  if (m_bIsPlayer) {
    m_iPreviousView = m_iView;
    const int32_t kind = race ? race->GetCameraKind() : 2;
    m_iView = (kind == 0 || kind == 1) ? VIEW_TV : kind == 3 ? VIEW_FAR : kind == 4 ? VIEW_COCKPIT : VIEW_CHASE;
    if (State().m_bRiderOff) m_iView = VIEW_RIDER_OFF;
    m_iPreviousTunnel = m_iTunnel;
    m_iTunnel = m_poManager ? m_poManager->GetTunnelState() : 0;
    if (m_bIsListener && (m_iView != m_iPreviousView || m_iTunnel != m_iPreviousTunnel))
      if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance())
        if (CKD_Mixer* mixer = audio->GetMixer()) mixer->SetSendGain(1.0f);
    // The listener hears the room of its view: inside the helmet, behind
    // the bike or from a trackside camera, each in or out of a tunnel.
    const int32_t reverbKind = (m_iView == VIEW_COCKPIT || m_iView == VIEW_BONNET ? 0 : m_iView == VIEW_TV ? 2 : 1) +
                               (m_iTunnel == 1 ? 3 : 0);
    // The kind runs from 0 to 5: cockpit outside a tunnel is 0, TV inside one is 2 + 3 = 5. The
    // preset is sent only when the kind changes.
    if (m_bIsListener && m_poManager && reverbKind != m_iReverbKind) {
      m_iReverbKind = reverbKind;
      if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance())
        audio->SetReverbPreset(m_poManager->GetReverbPreset(reverbKind));
    }
    const bool first = !m_bIsOther;
    if (first) {
      if (m_poEngine) m_poEngine->SetSoundsPriority(0.9f);
      if (m_poWheels) m_poWheels->SetSoundsPriority(0.7f);
      if (m_poCollisions) m_poCollisions->SetSoundsPriority(0.8f);
    }
    // The test for the first pass is needed because the view may already equal the starting
    // m_iView; no change would be seen then, and the parts would not be given their levels or made
    // active.
    if (m_iView != m_iPreviousView || first) {
      const ViewColumn col = ColumnOf(m_oScript, m_iView);
      const bool inside = m_iView == VIEW_COCKPIT || m_iView == VIEW_BONNET;
      const float transmission =
          inside ? m_oScript.fInternalTransmissionAttenuator : m_oScript.fExternalTransmissionAttenuator;
      const float brake = inside ? m_oScript.fInternalBrakeAttenuator : m_oScript.fExternalBrakeAttenuator;
      if (m_poEngine) m_poEngine->SetAttenuationMode(col.engine, col.exhaust, transmission);
      if (m_poWheels) m_poWheels->SetAttenuationMode(col.wheels, brake);
      if (m_poCollisions) m_poCollisions->SetAttenuationMode(col.collision);
      sh.otherAttenuation = col.ai;
      const int32_t engineView = (m_iView == 0 || m_iView == 6 || m_iView == 7) ? 1 : m_iView;
      if (m_poEngine) {
        m_poEngine->SetView(engineView);
        m_poEngine->SetActive(true);
      }
      if (m_poWheels) {
        m_poWheels->SetView(m_iView);
        m_poWheels->SetActive(true);
      }
      if (m_poWheelsAI) m_poWheelsAI->SetActive(false);
      if (first) m_bIsOther = true;
      ++sh.viewGeneration;
    }
    sh.playerView = m_iView;
    return;
  }
  const int32_t previous = m_iView;
  m_iView = sh.playerView;
  if (!m_bIsOther && m_iView == previous && m_uViewGeneration == sh.viewGeneration) return;
  m_bIsOther = false;
  m_uViewGeneration = sh.viewGeneration;
  if (m_poEngine) m_poEngine->SetSoundsPriority(0.5f);
  if (m_poWheelsAI) m_poWheelsAI->SetSoundsPriority(0.4f);
  if (m_poCollisions) m_poCollisions->SetSoundsPriority(0.8f);
  // Engine and exhaust share one level here, the one the player's view gives to other vehicles,
  // instead of the columns in this vehicle's own script.
  if (m_poEngine) m_poEngine->SetAttenuationMode(sh.otherAttenuation, sh.otherAttenuation,
                                                 m_oScript.fExternalTransmissionAttenuator);
  if (m_poCollisions) m_poCollisions->SetAttenuationMode(sh.otherAttenuation);
  VOS_CarWheelsSoundManager* sets[2] = {m_poWheels, m_poWheelsAI};
  for (VOS_CarWheelsSoundManager* w : sets)
    if (w) {
      w->SetAttenuationMode(sh.otherAttenuation, m_oScript.fExternalBrakeAttenuator);
      // Other vehicles use just two views, 5 for TV and 1 for the rest.
      w->SetView(m_iView == VIEW_TV ? 5 : 1);
    }
  if (m_poEngine) {
    m_poEngine->SetView(m_iView == VIEW_TV ? 5 : 1);
    m_poEngine->SetActive(true);
  }
  if (m_poWheelsAI) m_poWheelsAI->SetActive(true);
  if (m_poWheels) m_poWheels->SetActive(false);
}

// The external flag is shared, so the last call sets it for all components, while isListener
// counts for this one alone.
void CKD_SoundComponent::SetListenerVehicle(bool isListener, bool externalListener) {
  m_bIsListener = isListener;
  Shared().external = externalListener;
  if (externalListener && m_poCollisions) m_poCollisions->SetExternal(true);
}

// Reaches only parts that already exist, so it belongs after loading; ReadScripts does not pass
// m_bTVDistances on to new clones.
void CKD_SoundComponent::ActivateTVDistances(bool on) {
  m_bTVDistances = on;
  if (m_poEngine) m_poEngine->SetDistances(on);
  if (m_poWheels) m_poWheels->ActivateTVDistances(on);
  if (m_poWheelsAI) m_poWheelsAI->ActivateTVDistances(on);
  if (m_poCollisions) m_poCollisions->ActivateTVDistances(on);
}

// m_bWasPaused holds the state before this call, so pausing twice leaves both flags true. The
// environment gets no pause call here; Process simply stops updating it while m_bPaused is set.
void CKD_SoundComponent::SetPaused(bool paused) {
  m_bWasPaused = m_bPaused;
  m_bPaused = paused;
  if (m_poEngine) m_poEngine->SetPaused(paused);
  if (m_poWheels) m_poWheels->SetPaused(paused);
  if (m_poWheelsAI) m_poWheelsAI->SetPaused(paused);
  if (m_poCollisions) m_poCollisions->SetPaused(paused);
}

void CKD_SoundComponent::StopSounds() {
  if (m_poCollisions) m_poCollisions->StopAll();
  if (m_poWheels) m_poWheels->StopAll();
  if (m_poWheelsAI) m_poWheelsAI->StopAll();
}

// Does nothing without collisions or an owner. The contact count is held between 0 and
// kMaxContacts before it bounds the loop, so a count of -1 posts no events and too large a count
// cannot read past the array.
void CKD_SoundComponent::PostContacts() {
  if (!m_poCollisions || !m_poOwner) return;
  const SKD_VehicleSoundState& s = State();
  const int32_t n = s.m_iContacts < 0 ? 0
                    : s.m_iContacts > SKD_VehicleSoundState::kMaxContacts ? SKD_VehicleSoundState::kMaxContacts
                                                                          : s.m_iContacts;
  // Resting contacts make no sound; the manager keeps the first event of
  // the frame and drops the others.
  for (int32_t i = 0; i < n; ++i) {
    const SKD_SoundContact& c = s.m_aContacts[i];
    if (c.m_vVelocity.Length2() < 1.0f) continue;
    SKD_CollisionEvent e;
    e.m_vPosition = c.m_vPosition;
    e.m_vVelocity = c.m_vVelocity;
    e.m_fStrength = c.m_fStrength;
    e.m_iKind = c.m_iKind;
    e.m_iWord = c.m_iWord;
    e.m_vNormal = c.m_vNormal;
    e.m_bValid = true;
    m_poCollisions->AddEvent(e);
  }
}
