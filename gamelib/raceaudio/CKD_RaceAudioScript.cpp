/*
 * Turns a line-based text into time-sorted key lists, one per bike and channel, and samples them
 * into vehicle sound records. Load hands the file's text to Parse, which fills the lists and stops
 * at the first bad line with a message for Error(). Value then looks up one channel at one time,
 * and Fill calls it for each channel to build a record. Parse has to succeed first, since a failed
 * parse keeps whatever it had read up to that line.
 */
#include "gamelib/raceaudio/CKD_RaceAudioScript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "libs/sound/CKD_StructText.h"

namespace {

// Takes one whole word and accepts it only if strtof uses up all of it: "1.5" passes, "1.5x"
// fails, and so do "inf", "nan" and numbers too large for a float. *out is written only on
// success.
bool RaceScriptNumber(std::istringstream& in, float* out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  const float v = std::strtof(word.c_str(), &end);
  if (!end || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The names have to stand in the order of EChannel, because the index found here is used directly
// as the channel. An unknown name gives -1.
int RaceScriptChannel(const std::string& key) {
  static const char* const kNames[CKD_RaceAudioScript::CHANNELS] = {
      "rpm", "throttle", "speed", "slip", "frontslip", "gear", "terrain", "frontterrain", "impact", "scrape",
      "contactkind"};
  for (int i = 0; i < CKD_RaceAudioScript::CHANNELS; ++i)
    if (key == kNames[i]) return i;
  return -1;
}

}  // namespace

bool CKD_RaceAudioScript::Fail(int line, const std::string& why) {
  m_sError = "line " + std::to_string(line) + ": " + why;
  return false;
}

bool CKD_RaceAudioScript::Load(const char* path) {
  std::string text;
  if (!path || !CKD_StructText::ReadWholeFile(path, &text, 1u << 22)) {
    m_sError = std::string("cannot read ") + (path ? path : "(null)");
    return false;
  }
  return Parse(text);
}

bool CKD_RaceAudioScript::Parse(const std::string& text) {
  m_oBikes.clear();
  m_uKeys = 0;
  m_fStep = 0.02f;
  m_fDuration = 0.0f;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string verb;
    if (!(in >> verb)) continue;
    if (verb == "step") {
      if (!RaceScriptNumber(in, &m_fStep) || m_fStep < 0.001f || m_fStep > 0.1f)
        return Fail(number, "step <seconds> between 0.001 and 0.1");
    } else if (verb == "duration") {
      if (!RaceScriptNumber(in, &m_fDuration) || m_fDuration <= 0.0f || m_fDuration > 600.0f)
        return Fail(number, "duration <seconds> up to 600");
    } else if (verb == "bike") {
      Bike b;
      if (!(in >> b.name >> b.script) || b.name.size() > 31 || b.script.size() > 127)
        return Fail(number, "bike <name> <sound script> <x> <y> <z> <idle rpm> <limiter rpm>");
      if (!RaceScriptNumber(in, &b.position.x) || !RaceScriptNumber(in, &b.position.y) ||
          !RaceScriptNumber(in, &b.position.z) || !RaceScriptNumber(in, &b.idleRpm) ||
          !RaceScriptNumber(in, &b.limiterRpm) || b.idleRpm <= 0.0f || b.limiterRpm <= b.idleRpm)
        return Fail(number, "bike <name> <sound script> <x> <y> <z> <idle rpm> <limiter rpm>");
      if (static_cast<int>(m_oBikes.size()) >= kMaxBikes) return Fail(number, "too many bikes");
      for (const Bike& other : m_oBikes)
        if (other.name == b.name) return Fail(number, "bike " + b.name + " twice");
      m_oBikes.push_back(b);
    } else if (verb == "at") {
      float t = 0.0f;
      std::string name;
      if (!RaceScriptNumber(in, &t) || t < 0.0f || !(in >> name))
        return Fail(number, "at <seconds> <bike> <key> <value> ...");
      Bike* bike = nullptr;
      for (Bike& b : m_oBikes)
        if (b.name == name) bike = &b;
      if (!bike) return Fail(number, "unknown bike " + name);
      std::string key;
      int pairs = 0;
      while (in >> key) {
        const int channel = RaceScriptChannel(key);
        float v = 0.0f;
        if (channel < 0) return Fail(number, "unknown key " + key);
        if (!RaceScriptNumber(in, &v)) return Fail(number, "no value for " + key);
        if (++m_uKeys > kMaxKeys) return Fail(number, "too many values");
        auto& keys = bike->keys[channel];
        // Kept in time order; a later line for the same time replaces it.
        auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(t, -INFINITY));
        // Pairs compare by time first, so searching with -INFINITY as the value lands on the first
        // key at or after t.
        if (it != keys.end() && it->first == t)
          it->second = v;
        else
          keys.insert(it, {t, v});
        ++pairs;
      }
      if (!pairs) return Fail(number, "at <seconds> <bike> <key> <value> ...");
    } else {
      return Fail(number, "unknown line " + verb);
    }
  }
  if (m_oBikes.empty()) return Fail(number, "no bike");
  if (m_fDuration <= 0.0f) return Fail(number, "no duration");
  return true;
}

// A channel without keys gives 0, except rpm, which gives the bike's idle speed. A bike or channel
// number out of range gives 0 too.
float CKD_RaceAudioScript::Value(int bike, EChannel channel, float time) const {
  static const float kDefaults[CHANNELS] = {};
  if (bike < 0 || bike >= GetBikeCount() || channel < 0 || channel >= CHANNELS) return 0.0f;
  const auto& keys = m_oBikes[static_cast<size_t>(bike)].keys[channel];
  if (keys.empty()) return channel == RPM ? m_oBikes[static_cast<size_t>(bike)].idleRpm : kDefaults[channel];
  // Contacts happen from their first key on; the other values hold theirs
  // from the start.
  if (time < keys.front().first && (channel == IMPACT || channel == SCRAPE)) return 0.0f;
  if (time <= keys.front().first) return keys.front().second;
  if (time >= keys.back().first) return keys.back().second;
  // Time now lies strictly between the first and last key, so next is neither begin nor end and
  // prev exists. Searching with INFINITY passes over a key at exactly this time, which makes it
  // prev: a gear key at 4 s already counts at 4 s.
  auto next = std::upper_bound(keys.begin(), keys.end(), std::make_pair(time, INFINITY));
  auto prev = next - 1;
  const bool steps = channel == GEAR || channel == TERRAIN || channel == FRONT_TERRAIN || channel == IMPACT ||
                     channel == CONTACT_KIND;
  if (steps || next->first == prev->first) return prev->second;
  // With rpm keys 2000 at 1 s and 4000 at 3 s, time 2 gives f = 0.5 and a value of 3000.
  const float f = (time - prev->first) / (next->first - prev->first);
  return prev->second + (next->second - prev->second) * f;
}

// Writes only the fields named below, so the rest of the record, such as the wet flag and the
// wheels' suspension, keeps what the caller put there. A bad bike number leaves s untouched.
void CKD_RaceAudioScript::Fill(int bike, float time, SKD_VehicleSoundState& s) const {
  if (bike < 0 || bike >= GetBikeCount()) return;
  const Bike& b = m_oBikes[static_cast<size_t>(bike)];
  constexpr float toRad = 1.0f / SKD_VehicleSoundState::kRadToRpm;
  s.m_uRaceFlags = bike == 0 ? 1u : 0u;
  s.m_fLowestSpeed = b.idleRpm * toRad;
  s.m_fHighestSpeed = b.limiterRpm * toRad;
  // A script may overrun the limiter by half at most: with a limiter of 12000 rpm the cap is
  // 18000.
  s.m_fEngineSpeed = std::min(std::max(Value(bike, RPM, time), 0.0f), b.limiterRpm * 1.5f) * toRad;
  // Without gear keys this is 0, and CKD_SoundComponent::Update then plays the lowest engine speed
  // whatever the rpm channel says.
  s.m_iGear = static_cast<int32_t>(std::lround(Value(bike, GEAR, time)));
  s.m_fMaxTorque = kMaxTorque;
  s.m_fFullThrottleTorque = kMaxTorque;
  s.m_fEngineTorque = std::min(std::max(Value(bike, THROTTLE, time), -1.0f), 1.0f) * kMaxTorque;
  s.m_fEngineBrake = 0.2f;
  s.m_afFriction[0] = s.m_afFriction[1] = 5.0f;
  s.m_fSpeed = std::max(Value(bike, SPEED, time), 0.0f) / 3.6f;
  s.m_vPosition = s.m_vCentre = b.position;
  s.m_vForward = {0.0f, 0.0f, 1.0f};
  s.m_vUp = {0.0f, 1.0f, 0.0f};
  s.m_vVelocity = {0.0f, 0.0f, 0.0f};
  s.m_fSlipScale = 1.0f;
  s.m_afBrakeScale[0] = s.m_afBrakeScale[1] = 1.0f;
  s.m_aWheels[0].m_iTerrain = static_cast<int32_t>(std::lround(Value(bike, FRONT_TERRAIN, time)));
  s.m_aWheels[1].m_iTerrain = static_cast<int32_t>(std::lround(Value(bike, TERRAIN, time)));
  s.m_aWheels[0].m_afSlip[0] = std::min(std::max(Value(bike, FRONT_SLIP, time), 0.0f), 1.0f);
  s.m_aWheels[1].m_afSlip[0] = std::min(std::max(Value(bike, SLIP, time), 0.0f), 1.0f);
  s.m_aWheels[0].m_vPosition = b.position + ORV::GVector3{0.0f, 0.0f, 0.7f};
  s.m_aWheels[1].m_vPosition = b.position + ORV::GVector3{0.0f, 0.0f, -0.7f};
  // The hull's contacts: a hit straight down, a slide along the ground.
  s.m_iContacts = 0;
  const int32_t kind = static_cast<int32_t>(std::lround(Value(bike, CONTACT_KIND, time)));
  const float impact = Value(bike, IMPACT, time);
  const float scrape = Value(bike, SCRAPE, time);
  // The impact goes in before the scrape, so PostContacts offers it first when both are active.
  // Its fixed speed of 3 m/s is above the 1 m/s below which PostContacts skips a contact.
  if (impact > 0.0f) {
    SKD_SoundContact& c = s.m_aContacts[s.m_iContacts++];
    c = SKD_SoundContact();
    c.m_vPosition = b.position;
    c.m_vVelocity = {0.0f, -3.0f, 0.0f};
    c.m_fStrength = impact;
    c.m_iKind = kind;
  }
  // The scrape value becomes the contact's speed, so a slow one is skipped by PostContacts: 0.5
  // squares to 0.25, below its limit of 1.
  if (scrape > 0.0f) {
    SKD_SoundContact& c = s.m_aContacts[s.m_iContacts++];
    c = SKD_SoundContact();
    c.m_vPosition = b.position;
    c.m_vVelocity = {scrape, 0.0f, 0.0f};
    c.m_iKind = kind;
  }
}

// Compares each gear key with the one before it, so the first key never counts as a shift, and a
// rise to 0 or less is left out. Keys 1 at 0 s, 2 at 4 s and 1 at 9 s give only 4.
std::vector<float> CKD_RaceAudioScript::UpShifts(int bike) const {
  std::vector<float> out;
  if (bike < 0 || bike >= GetBikeCount()) return out;
  const auto& keys = m_oBikes[static_cast<size_t>(bike)].keys[GEAR];
  for (size_t i = 1; i < keys.size(); ++i)
    if (keys[i].second > keys[i - 1].second && keys[i].second > 0.0f) out.push_back(keys[i].first);
  return out;
}
