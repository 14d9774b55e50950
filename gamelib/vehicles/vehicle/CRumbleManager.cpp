/*
 * Turns named effects into motor values for the pads. Loading parses effects into a map of channel
 * curves and sets the loaded flag, without which starting and updating both return at once.
 * Starting an effect takes a free slot and stores a pointer to its channels; each update then
 * advances the slots' phases, samples the curves and sends one sum per channel. The sign of a
 * slot's phase tells looping from timed play, and an effect id of -1 marks the slot free.
 */
#include "gamelib/vehicles/vehicle/CRumbleManager.h"

#include <cstdlib>
#include <cstring>

#include "gamelib/files/EnFile.h"
#include "gamelib/vehicles/vehicle/IKD_PadMotors.h"
#include "libs/physics/PhysicsReport.h"
#include "pl/xml.h"

namespace {

// The fixed effect ids, by row.
const char* const kRumbleIdNames[] = {"", "WallColli", "VehicleColli", "Grass", "RumbleStrip", "Tarmac2", "Idle"};
// The effect each kind starts.
const char* const kRumbleKindNames[] = {nullptr, "WallColli", "VehicleColli", "Grass", "Sand",
                                        "RumbleStrip", "Tarmac2", "Idle", nullptr};

float RumbleReadVal(const pl::XmlElement& point) {
  const char* text = point.Attribute("val");
  if (!text) return 0.0f;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Text with no leading number leaves end at text, and NaN is unequal to itself; both become 0,
  // while "0.5x" still reads as 0.5.
  return (end == text || !(v == v)) ? 0.0f : static_cast<float>(v);
}

}  // namespace

CRumbleManager::CRumbleManager() {
  for (bool& b : m_abPadEnabled) b = true;
  for (int i = 0; i < static_cast<int>(sizeof kRumbleIdNames / sizeof *kRumbleIdNames); ++i) m_oEffectIds[kRumbleIdNames[i]] = i;
}

const char* CRumbleManager::EffectName(int kind) {
  return kind >= 0 && kind <= KIND_STEER ? kRumbleKindNames[kind] : nullptr;
}

bool CRumbleManager::LoadEffects(const char* path) {
  CEnFile file;
  if (!path || !file.Open(path, "rb")) return false;
  const int64_t size = file.GetSize();
  if (size <= 0 || size > (1 << 20)) return false;
  std::vector<char> text(static_cast<size_t>(size));
  if (file.Read(text.data(), 1, static_cast<uint32_t>(size)) != static_cast<uint32_t>(size)) return false;
  return LoadEffectsFromText(text.data(), text.size());
}

bool CRumbleManager::LoadEffectsFromText(const char* text, size_t size) {
  if (!text) return false;
  // The text ends at its first zero byte, as the effect files always have.
  pl::XmlElement root;
  if (!pl::ParseXml(text, strnlen(text, size), &root)) return false;
  for (const pl::XmlElement& effect : root.children) {
    const char* name = effect.Attribute("name");
    std::vector<SKD_Channel> channels;
    for (const pl::XmlElement& ch : effect.children) {
      SKD_Channel c;
      c.m_iChannel = static_cast<int32_t>(channels.size()) + 1;
      for (const pl::XmlElement& p : ch.children) c.m_afCurve.push_back(RumbleReadVal(p));
      channels.push_back(std::move(c));
    }
    // The maximum only grows, even across loads, and is not capped here; UpdatePad limits it to
    // kMaxChannels.
    if (static_cast<int32_t>(channels.size()) > m_iChannelMax) m_iChannelMax = static_cast<int32_t>(channels.size());
    m_oEffects[name ? name : ""] = std::move(channels);
  }
  m_bLoaded = true;
  return true;
}

const std::vector<CRumbleManager::SKD_Channel>* CRumbleManager::FindEffect(const char* name) const {
  if (!name) return nullptr;
  auto it = m_oEffects.find(name);
  return it == m_oEffects.end() ? nullptr : &it->second;
}

void CRumbleManager::PlayEffect(const char* name, int pad, float multiplier, float duration) {
  if (!name || !m_bRumbleEnabled || !m_bLoaded) return;
  if (pad < 0 || pad >= kPads) {
    // Only pads 0-15 have tables.
    Physics::Report("Rumble effect error", "CRumbleManager::PlayEffect", "only four gamepad allowed");
    return;
  }
  if (!m_abPadEnabled[pad]) return;
  if (multiplier < 0.0f) {
    Physics::Report("Rumble effect error", "CRumbleManager::PlayEffect", "negative multiplier");
    return;
  }
  if (duration == 0.0f || !(duration == duration)) return;
  auto id = m_oEffectIds.find(name);
  // A name outside the fixed table, such as "Sand", gets id 0, which still marks its slot as
  // taken.
  if (id == m_oEffectIds.end()) id = m_oEffectIds.emplace(name, 0).first;
  for (SKD_Slot& s : m_aoSlots[pad]) {
    // With all slots taken the request is dropped silently. A name already playing is not looked
    // for, so it can fill several slots.
    if (s.m_iEffectId >= 0) continue;
    s.m_iEffectId = id->second;
    // Map nodes keep their address, so the pointer survives later inserts. An unknown name gives
    // null: its slot stays taken but adds nothing.
    s.m_pChannels = FindEffect(name);
    s.m_fMultiplier = multiplier;
    s.m_fTimeLeft = duration;
    s.m_fInvDuration = 1.0f / duration;
    s.m_fPhase = duration > 0.0f ? 1.0f : -1.0f;
    return;
  }
}

float CRumbleManager::lineval(float x, int count, const float* curve) {
  if (count < 2) Physics::Report("count >= 2", "lineval", "the second parameter (number of nodes) must be at least 2");
  // A curve without points would be read before its start.
  if (count < 1 || !curve) return 0.0f;
  if (!(x > 0.0f)) x = 0.0f;
  if (x > 1.0f) x = 1.0f;
  // With 3 points and x 0.75, t is 1.5, so i is 1 and f is 0.5: halfway between the second and
  // third points.
  const float t = static_cast<float>(count - 1) * x;
  const int i = static_cast<int>(t);
  const float f = t - static_cast<float>(i);
  // At x 1 there is no next point to blend with; a single point also returns here.
  if (i >= count - 1) return curve[count - 1];
  return (1.0f - f) * curve[i] + f * curve[i + 1];
}

void CRumbleManager::StopPad(int pad) {
  if (pad < 0 || pad >= kPads) return;
  // The motors are not called here; the next UpdatePad sends sums without these slots.
  for (SKD_Slot& s : m_aoSlots[pad]) s = SKD_Slot();
}

void CRumbleManager::UpdatePad(IKD_PadMotors* motors, int pad, float dt) {
  if (!m_bLoaded || pad < 0 || pad >= kPads) return;
  const int channels = m_iChannelMax < kMaxChannels ? m_iChannelMax : kMaxChannels;
  float values[kMaxChannels] = {};
  for (SKD_Slot& s : m_aoSlots[pad]) {
    if (s.m_iEffectId < 0 || !(dt > 0.0f)) continue;
    float x = 0.0f;
    if (s.m_fPhase <= -1.0f) {
      // A looping phase runs down from -1, so -1.4 samples the curve at 0.4. Once a step has
      // passed -2, the next one restarts at x 0 and adds nothing.
      if (s.m_fPhase < -2.0f) {
        s.m_fPhase = -1.0f;
        x = 0.0f;
      } else {
        s.m_fPhase -= dt;
        x = -s.m_fPhase - 1.0f;
      }
    } else if (s.m_fPhase >= 1.0f) {
      if (s.m_fPhase > 2.0f && s.m_fTimeLeft > 0.0f)
        s.m_fPhase = 1.0f;
      else
        s.m_fPhase += dt;
      s.m_fTimeLeft -= dt;
      if (s.m_fTimeLeft < 0.0f) {
        s = SKD_Slot();
        continue;
      }
      x = s.m_fPhase - 1.0f;
    }
    if (!(x > 0.0f) || !s.m_pChannels) continue;
    // With multiplier 1, duration 2 and dt 0.5, the first step leaves 1.5 seconds and gives 0.75.
    // A looping slot's time left stays negative, so it keeps the full multiplier.
    const float amplitude = s.m_fTimeLeft >= 0.0f ? s.m_fMultiplier * s.m_fTimeLeft * s.m_fInvDuration : s.m_fMultiplier;
    const int n = static_cast<int>(s.m_pChannels->size()) < channels ? static_cast<int>(s.m_pChannels->size()) : channels;
    for (int k = 0; k < n; ++k) {
      const std::vector<float>& curve = (*s.m_pChannels)[static_cast<size_t>(k)].m_afCurve;
      if (!curve.empty()) values[k] += lineval(x, static_cast<int>(curve.size()), curve.data()) * amplitude;
    }
  }
  if (motors) motors->SetMotors(pad, channels, values, static_cast<uint32_t>(dt * 1000.0f));
}
