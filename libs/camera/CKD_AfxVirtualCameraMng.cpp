/*
 * Reads named sets of after-effect settings from XML scripts and lays them over a
 * CKD_AfterEffectsConfig. LoadFromScript builds the entries, then reads the parameter files they
 * name, then links parents by name, while SetKey turns a key's text into a typed value marked as
 * set. ApplyTo later climbs from an entry through its parents and writes their set values, so a
 * child overrides what it inherits. Loading and applying share the key tables and their indexes.
 * The weather has to be chosen before loading, because filtering and default parents depend on it.
 */
#include "libs/camera/CKD_AfxVirtualCameraMng.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libs/camera/CameraReport.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlStrings.h"

namespace cameralib {

namespace {

using Mng = CKD_AfxVirtualCameraMng;

// One key of a group: its name, kind and where it lands in the
// configuration (the group's record and the field's offset in it).
struct AfxKey {
  const char* name;
  // Selects both the parser in SetKey and the number of bytes ApplyOne writes, so it has to agree
  // with the field's type: a KIND_FLOAT on a one-byte flag would overwrite its neighbours.
  int kind;
  size_t offset;
};

// The offset is counted from the start of the group's own record; ApplyOne adds the position of
// that record within the whole configuration.
#define AFX_KEY(Record, name, kind, field) \
  AfxKey { name, Mng::kind, offsetof(Record, field) }

const AfxKey kBloomKeys[] = {
    AFX_KEY(SKD_BloomParams, "BloomEnable", KIND_BOOL, m_bBloomEnable),
    AFX_KEY(SKD_BloomParams, "BloomUserSource", KIND_BOOL, m_bUserSourceEnabled),
    AFX_KEY(SKD_BloomParams, "BloomUserSourceMultiplier", KIND_FLOAT, m_fUserSourceMultiplier),
    AFX_KEY(SKD_BloomParams, "BloomStart", KIND_FLOAT, m_BloomStart),
    AFX_KEY(SKD_BloomParams, "BloomExp", KIND_FLOAT, m_BloomExp),
    AFX_KEY(SKD_BloomParams, "BloomDesat", KIND_FLOAT, m_BloomDesat),
    AFX_KEY(SKD_BloomParams, "BlurSize", KIND_FLOAT, m_BlurSize),
    AFX_KEY(SKD_BloomParams, "BlurStrength", KIND_FLOAT, m_BlurStrength),
    AFX_KEY(SKD_BloomParams, "CLUTEnable", KIND_BOOL, m_bCLUTEnable),
    AFX_KEY(SKD_BloomParams, "CLUTLuminosity", KIND_FLOAT, m_fCLUTLuminosity),
    AFX_KEY(SKD_BloomParams, "CLUTContrast", KIND_FLOAT, m_fCLUTContrast),
    AFX_KEY(SKD_BloomParams, "CLUTGammaLight", KIND_FLOAT, m_fCLUTGammaLight),
    AFX_KEY(SKD_BloomParams, "CLUTGammaNoLight", KIND_FLOAT, m_fCLUTGammaNoLight),
    AFX_KEY(SKD_BloomParams, "CLUTDesat", KIND_FLOAT, m_fCLUTDesat),
};
// SetKey compares key names exactly, so their spelling is part of the script format. Changing a
// string here would silently drop that key from scripts that use it.
const AfxKey kDropKeys[] = {
    AFX_KEY(SKD_DropParams, "SpeedExitFactor", KIND_FLOAT, m_fSpeedExitFactor),
    AFX_KEY(SKD_DropParams, "ViscousFritction", KIND_FLOAT, m_fViscousFritction),
    AFX_KEY(SKD_DropParams, "InclinationNewDrops", KIND_FLOAT, m_fInclinationNewDrops),
    AFX_KEY(SKD_DropParams, "SpeedNewDrops", KIND_FLOAT, m_fSpeedNewDrops),
    AFX_KEY(SKD_DropParams, "StillNewDrops", KIND_FLOAT, m_fStillNewDrops),
    AFX_KEY(SKD_DropParams, "SplashNewDrops", KIND_FLOAT, m_fSplashNewDrops),
    AFX_KEY(SKD_DropParams, "MaxSize", KIND_FLOAT, m_fMaxSize),
    AFX_KEY(SKD_DropParams, "MinSize", KIND_FLOAT, m_fMinSize),
    AFX_KEY(SKD_DropParams, "MaxSquaredSpeed", KIND_FLOAT, m_fMaxSquaredSpeed),
    AFX_KEY(SKD_DropParams, "MinSquaredSpeed", KIND_FLOAT, m_fMinSquaredSpeed),
    AFX_KEY(SKD_DropParams, "MaxSquaredStep", KIND_FLOAT, m_fMaxSquaredStep),
    AFX_KEY(SKD_DropParams, "Gravity", KIND_FLOAT, m_fGravity),
    AFX_KEY(SKD_DropParams, "AirDensity", KIND_FLOAT, m_fAirDensity),
    AFX_KEY(SKD_DropParams, "DoUpdate", KIND_BOOL, m_bDoUpdate),
    AFX_KEY(SKD_DropParams, "DoRender", KIND_BOOL, m_bDoRender),
    AFX_KEY(SKD_DropParams, "DoDropBorn", KIND_BOOL, m_bDoDropBorn),
    AFX_KEY(SKD_DropParams, "KillAllOnReset", KIND_BOOL, m_bKillAllOnReset),
    AFX_KEY(SKD_DropParams, "Alpha", KIND_FLOAT, m_fAlpha),
    AFX_KEY(SKD_DropParams, "SpecularExp", KIND_FLOAT, m_fSpecularExp),
    AFX_KEY(SKD_DropParams, "SpecularPower", KIND_FLOAT, m_fSpecularPower),
    AFX_KEY(SKD_DropParams, "NormalPersistence", KIND_FLOAT, m_fNormalPersistence),
    AFX_KEY(SKD_DropParams, "AlphaPersistence", KIND_FLOAT, m_fAlphaPersistence),
    AFX_KEY(SKD_DropParams, "DistortionConstant", KIND_FLOAT, m_fDistortionConstant),
    AFX_KEY(SKD_DropParams, "Noise", KIND_FLOAT, m_fNoise),
};
// The focus point has no key, so a script cannot set it and ApplyTo leaves it as it was.
const AfxKey kDofKeys[] = {
    AFX_KEY(SKD_DofParams, "Active", KIND_BOOL, m_bActive),
    AFX_KEY(SKD_DofParams, "Exponent", KIND_FLOAT, m_fExponent),
    AFX_KEY(SKD_DofParams, "MaxCircleOfConfusion", KIND_FLOAT, m_fMaxCoC),
    AFX_KEY(SKD_DofParams, "DefaultFocusedDist", KIND_FLOAT, m_fDefaultZFocus),
};
const AfxKey kFogKeys[] = {
    AFX_KEY(SKD_FogParams, "Active", KIND_BOOL, m_bActive),
    AFX_KEY(SKD_FogParams, "LightColor", KIND_COLOUR, m_cSunSideColor),
    AFX_KEY(SKD_FogParams, "NoLightColor", KIND_COLOUR, m_cDarkSideColor),
    AFX_KEY(SKD_FogParams, "Density", KIND_FLOAT, m_fDensity),
    AFX_KEY(SKD_FogParams, "Strength", KIND_FLOAT, m_fStrength),
};
const AfxKey kMotionBlurKeys[] = {
    AFX_KEY(SKD_MotionBlurParams, "Active", KIND_BOOL, m_bActive),
    AFX_KEY(SKD_MotionBlurParams, "Strenght", KIND_FLOAT, m_fStrenght),
    AFX_KEY(SKD_MotionBlurParams, "Smooth", KIND_BOOL, m_bSmooth),
    AFX_KEY(SKD_MotionBlurParams, "Smoothness", KIND_FLOAT, m_fSmoothness),
};
const AfxKey kFlareKeys[] = {
    AFX_KEY(SKD_FlareConfiguration, "GlowActive", KIND_BOOL, m_bGlowActive),
    AFX_KEY(SKD_FlareConfiguration, "FlaresActive", KIND_BOOL, m_bFlaresActive),
    AFX_KEY(SKD_FlareConfiguration, "FadeTime", KIND_FLOAT, m_fFadeTime),
    AFX_KEY(SKD_FlareConfiguration, "OccluderSize", KIND_FLOAT, m_fOccluderSize),
    AFX_KEY(SKD_FlareConfiguration, "SunOffset", KIND_VECTOR, m_vSunOffset),
};
#undef AFX_KEY

// Ties a group's element name to its key table. A key's position in that table is also its
// position in an entry's m_oVariantConfig for the group.
struct AfxGroup {
  const char* name;
  const AfxKey* keys;
  size_t count;
  size_t configOffset;
};
// The row number is the group index used by SetKey, NewEntry and ApplyOne, so the order of rows
// must stay in step with any group constants that callers pass.
const AfxGroup kAfxGroups[Mng::eCount] = {
    {"Bloom", kBloomKeys, sizeof kBloomKeys / sizeof kBloomKeys[0], offsetof(CKD_AfterEffectsConfig, m_BloomConfig)},
    {"Drops", kDropKeys, sizeof kDropKeys / sizeof kDropKeys[0], offsetof(CKD_AfterEffectsConfig, m_DropConfig)},
    {"Dof", kDofKeys, sizeof kDofKeys / sizeof kDofKeys[0], offsetof(CKD_AfterEffectsConfig, m_DOFConfig)},
    {"Fog", kFogKeys, sizeof kFogKeys / sizeof kFogKeys[0], offsetof(CKD_AfterEffectsConfig, m_FogConfig)},
    {"MotionBlur", kMotionBlurKeys, sizeof kMotionBlurKeys / sizeof kMotionBlurKeys[0],
     offsetof(CKD_AfterEffectsConfig, m_MotionBlurConfig)},
    {"Flare", kFlareKeys, sizeof kFlareKeys / sizeof kFlareKeys[0], offsetof(CKD_AfterEffectsConfig, m_FlareConfig)},
};

// Indexed by the weather constants, with "Any" at 0. AfxIndexOf relies on that place, since it
// returns 0 for text it does not recognise.
const char* const kWeatherNames[] = {"Any", "Sunny", "Wet", "Cloudy", "Rainy"};
const char* const kContextNames[] = {"Any", "Warm up", "Highlight", "Replay"};

// The manager constructed last, or the one that last called MakeLatest. It is not owned, and null
// once that manager is destroyed.
std::atomic<CKD_AfxVirtualCameraMng*> g_latestAfxMng{nullptr};
// Shared by all managers and advanced for named entries too, so the numbers in generated names can
// have gaps.
std::atomic<uint32_t> g_unnamedAfx{0};

// Stops at the terminator or after max characters, and a null string gives an empty one. Codes of
// 256 and above become '?', so two different names outside that range can become equal.
std::string AfxNarrow(const char16_t* s, size_t max) {
  std::string out;
  for (size_t i = 0; s && s[i] && i < max; ++i) out += s[i] < 256 ? static_cast<char>(s[i]) : '?';
  return out;
}
std::string AfxAttr(CKD_AbsXmlElement* e, const char16_t* name) {
  return e && e->HasAttributeW(name) ? AfxNarrow(e->GetAttributeW(name), 1024) : std::string();
}
bool AfxNameIs(CKD_AbsXmlElement* e, const char* name) {
  return e->IsElement() && XmlLib::EqualsNoCase(AfxNarrow(e->GetNameW(), 1024).c_str(), name);
}
// Joins the direct text children, each cut to 256 characters, because a value may be split over
// several nodes. The element's own text is used when they yield nothing.
std::string AfxText(CKD_AbsXmlElement* e) {
  std::string out;
  for (CKD_AbsXmlElement* c = e->GetFirstChild(); c; c = c->m_poNext)
    if (c->IsText()) out += AfxNarrow(c->GetTextW(), 256);
  if (out.empty()) out = AfxNarrow(e->GetTextW(), 256);
  return out;
}
// The comparison is exact, so "wet" does not match "Wet" and yields 0, the same as a missing
// attribute.
int32_t AfxIndexOf(const char* const* names, int count, const std::string& value) {
  for (int i = 0; i < count; ++i)
    if (value == names[i]) return i;
  return 0;
}

}  // namespace

CKD_AfxVirtualCameraMng::CKD_AfxVirtualCameraMng() { g_latestAfxMng.store(this); }

CKD_AfxVirtualCameraMng::~CKD_AfxVirtualCameraMng() {
  CKD_AfxVirtualCameraMng* self = this;
  // Clears the pointer if it still names this object; a manager made later keeps its place. An
  // older manager does not come back by itself and needs MakeLatest.
  g_latestAfxMng.compare_exchange_strong(self, nullptr);
}

CKD_AfxVirtualCameraMng* CKD_AfxVirtualCameraMng::GetLatest() { return g_latestAfxMng.load(); }

void CKD_AfxVirtualCameraMng::MakeLatest() { g_latestAfxMng.store(this); }

const char* CKD_AfxVirtualCameraMng::WeatherName(int32_t w) { return w >= 0 && w <= 4 ? kWeatherNames[w] : "Any"; }
const char* CKD_AfxVirtualCameraMng::ContextName(int32_t c) { return c >= 0 && c <= 3 ? kContextNames[c] : "Any"; }

// Spreads the bits of n over the three channels so that neighbouring numbers get clearly different
// light colours. Bit j goes to channel j % 3, and the mask halves after every three bits. For n =
// 1 the red byte becomes 255, giving 0xFFFFC0C0; n = 2 gives 0xFFC0FFC0; n = 8 flips red by 127
// and gives 0xFFDFC0C0.
uint32_t CKD_AfxVirtualCameraMng::DisplayColourFor(uint32_t n) {
  uint32_t bytes[3] = {0, 0, 0};
  uint32_t mask = 255;
  for (uint32_t j = 0; j < 32; ++j) {
    if (n & (1u << j)) bytes[j % 3] ^= mask;
    if (j % 3 == 2) mask >>= 1;
  }
  // Dividing by 4 leaves 0 to 63, and the OR lifts that to 192 to 255, so the colour stays bright
  // whatever n is.
  const uint32_t r = (bytes[0] / 4) | 0xC0, g = (bytes[1] / 4) | 0xC0, b = (bytes[2] / 4) | 0xC0;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Ignores case, unlike the Weather attribute in scripts. A null, unknown or "Any" name is reported
// and falls back to sunny. Entries already loaded are neither filtered again nor given new
// parents.
void CKD_AfxVirtualCameraMng::SetWeather(const char* name) {
  for (int w = WEATHER_SUNNY; w <= WEATHER_RAINY; ++w)
    if (name && XmlLib::EqualsNoCase(name, kWeatherNames[w])) {
      m_iWeather = w;
      return;
    }
  CameraReport("cameralib::CKD_AfxVirtualCameraMng::SetWeather", "Error in env", "unrecognized weather: %s",
               name ? name : "");
  m_iWeather = WEATHER_SUNNY;
}

// Appends an entry with a generated name and colour and no key set. Callers keep references and
// parent pointers to entries while adding more, so m_oEntries must be a container that leaves its
// elements in place when it grows at the end.
CKD_AfxVirtualCameraMng::SKD_VirtualCamera& CKD_AfxVirtualCameraMng::NewEntry() {
  m_oEntries.emplace_back();
  SKD_VirtualCamera& e = m_oEntries.back();
  const uint32_t n = g_unnamedAfx.fetch_add(1);
  e.m_sName = "Unnamed Params " + std::to_string(n);
  e.m_uDisplayColour = DisplayColourFor(n);
  e.m_pManager = this;
  // One value per key of the table, so that SetKey can index with the table position without a
  // range check.
  for (int g = 0; g < eCount; ++g) e.m_oVariantConfig[g].assign(kAfxGroups[g].count, SKD_Value());
  return e;
}

// Entry pointers handed out earlier, such as those from FindByName, are invalid after this. The
// chosen weather and the track folder stay.
void CKD_AfxVirtualCameraMng::Clear() {
  m_oEntries.clear();
  m_oFiles.clear();
}

// The match is exact, and with duplicate names the entry loaded first wins.
CKD_AfxVirtualCameraMng::SKD_VirtualCamera* CKD_AfxVirtualCameraMng::FindByName(const char* name) {
  if (!name) return nullptr;
  for (SKD_VirtualCamera& e : m_oEntries)
    if (e.m_sName == name) return &e;
  return nullptr;
}

// Takes the first flagged entry of the manager's weather. A flagged entry for any weather matches
// only while the manager itself is set to any weather.
CKD_AfxVirtualCameraMng::SKD_VirtualCamera* CKD_AfxVirtualCameraMng::FindDefault() {
  for (SKD_VirtualCamera& e : m_oEntries)
    if (e.m_bDefaultForExtern && (m_iWeather == WEATHER_ANY || e.m_iWeather == m_iWeather)) return &e;
  return nullptr;
}

// Returns whether the group has such a key, not whether the text was understood: an unreadable
// bool still gives true. A later call for the same key replaces the earlier value, which lets
// parameter files override one another.
bool CKD_AfxVirtualCameraMng::SetKey(SKD_VirtualCamera& entry, int group, const char* key, const char* text) {
  if (group < 0 || group >= eCount || !key) return false;
  const AfxGroup& g = kAfxGroups[group];
  for (size_t k = 0; k < g.count; ++k) {
    if (strcmp(g.keys[k].name, key) != 0) continue;
    std::string t = text ? text : "";
    while (!t.empty() && isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    size_t lead = 0;
    while (lead < t.size() && isspace(static_cast<unsigned char>(t[lead]))) ++lead;
    t.erase(0, lead);
    // Lower case makes "True" and "TRUE" equal to "true"; the number formats are not affected by
    // it.
    for (char& c : t) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    SKD_Value& v = entry.m_oVariantConfig[group][k];
    switch (g.keys[k].kind) {
      case KIND_BOOL:
        // Other text leaves the value as it was, so a key that was unset goes on inheriting from
        // the parent.
        if (t == "true" || t == "gtrue") {
          v.m_bBool = true;
          v.m_bSet = true;
        } else if (t == "false" || t == "gfalse") {
          v.m_bBool = false;
          v.m_bSet = true;
        }
        break;
      case KIND_FLOAT: {
        // Text that is no number reads as 0 and still counts as set, so it overrides the parent.
        // Trailing text is ignored: "1.5x" gives 1.5.
        const float f = strtof(t.c_str(), nullptr);
        v.m_fFloat = std::isfinite(f) ? f : 0.0f;
        v.m_bSet = true;
        break;
      }
      case KIND_COLOUR: {
        int c[4] = {0, 0, 0, 0};
        // Numbers that are missing stay 0, the fourth included. "255, 128, 0, 255" is packed as
        // 0xFFFF8000, with the fourth number in the top byte.
        sscanf(t.c_str(), "%d, %d, %d, %d", &c[0], &c[1], &c[2], &c[3]);
        v.m_uColour = ((static_cast<uint32_t>(c[3]) & 0xFF) << 24) | ((static_cast<uint32_t>(c[0]) & 0xFF) << 16) |
                      ((static_cast<uint32_t>(c[1]) & 0xFF) << 8) | (static_cast<uint32_t>(c[2]) & 0xFF);
        v.m_bSet = true;
        break;
      }
      default: {
        // All three numbers must be present and finite; otherwise the whole vector becomes zero
        // and is still marked as set, so "1, 2" does not give a half-filled vector.
        float f[3] = {0, 0, 0};
        const bool all = sscanf(t.c_str(), "%f, %f, %f", &f[0], &f[1], &f[2]) == 3 && std::isfinite(f[0]) &&
                         std::isfinite(f[1]) && std::isfinite(f[2]);
        v.m_vVector = all ? ORV::GVector3(f[0], f[1], f[2]) : ORV::GVector3(0.0f, 0.0f, 0.0f);
        v.m_bSet = true;
        break;
      }
    }
    return true;
  }
  return false;
}

// Reads a Params or AfxParams element: its children are groups, and theirs are keys. Group names
// ignore case, key names do not. Unknown keys are skipped silently, as SetKey's result is not
// used.
void CKD_AfxVirtualCameraMng::ReadGroups(CKD_AbsXmlElement* groups, SKD_VirtualCamera& entry, bool reportUnknown) {
  for (CKD_AbsXmlElement* g = groups ? groups->GetFirstChild() : nullptr; g; g = g->m_poNext) {
    if (!g->IsElement()) continue;
    int index = 0;
    while (index < eCount && !AfxNameIs(g, kAfxGroups[index].name)) ++index;
    if (index >= eCount) {
      if (reportUnknown)
        CameraReport("cameralib::CKD_AfxVirtualCameraMng::LoadVirtualCameraParams",
                     "uiIndex < i_roVirtualCamera.m_oVariantConfig.eCount", "Unregognized Tag");
      continue;
    }
    for (CKD_AbsXmlElement* k = g->GetFirstChild(); k; k = k->m_poNext) {
      if (!k->IsElement()) continue;
      std::string key = AfxNarrow(k->GetNameW(), 1024);
      // The replacement matches no key in the tables, so an overlong name is dropped by SetKey
      // like any unknown one.
      if (key.size() > 511) key = "{name too long!}";
      SetKey(entry, index, key.c_str(), AfxText(k).c_str());
    }
  }
}

// Adds one entry and then, recursively, the cameras nested in it. Parent links made here are
// provisional, because a ParentName may refer to an entry further down the script; LoadFromScript
// looks them up again at the end.
void CKD_AfxVirtualCameraMng::LoadVirtualCamera(CKD_AbsXmlElement* e, SKD_VirtualCamera* enclosing,
                                                const std::string& trackPath, int depth) {
  if (depth > kMaxAncestry) return;
  const int32_t weather = AfxIndexOf(kWeatherNames, 5, AfxAttr(e, u"Weather"));
  const int32_t context = AfxIndexOf(kContextNames, 4, AfxAttr(e, u"Context"));
  // Leaving here also drops the cameras nested in this one, even those whose own weather would
  // have matched.
  if (m_bWeatherFilter && weather != WEATHER_ANY && weather != m_iWeather) return;
  SKD_VirtualCamera& entry = NewEntry();
  // Replaces the generated name, with an empty one if the attribute is missing.
  entry.m_sName = AfxAttr(e, u"Name");
  int rgb[3] = {255, 255, 255};
  const std::string colour = AfxAttr(e, u"DisplayColor");
  if (!colour.empty()) sscanf(colour.c_str(), "%d, %d, %d", &rgb[0], &rgb[1], &rgb[2]);
  entry.m_uDisplayColour = 0xFF000000u | ((static_cast<uint32_t>(rgb[0]) & 0xFF) << 16) |
                           ((static_cast<uint32_t>(rgb[1]) & 0xFF) << 8) | (static_cast<uint32_t>(rgb[2]) & 0xFF);
  entry.m_iWeather = weather;
  entry.m_iContext = context;
  entry.m_sFileName = AfxAttr(e, u"FileName");
  entry.m_bDefaultForExtern = XmlLib::EqualsNoCase(AfxAttr(e, u"DefaultForExtern").c_str(), "true");
  entry.m_sTrackPath = trackPath;
  entry.m_sParentName = AfxAttr(e, u"ParentName");
  if (!entry.m_sParentName.empty()) {
    entry.m_pParent = FindByName(entry.m_sParentName.c_str());
  } else if (enclosing) {
    entry.m_pParent = enclosing;
    // The name is stored besides the pointer because the last step of LoadFromScript rebuilds
    // parent links from names.
    entry.m_sParentName = enclosing->m_sName;
  }
  // An entry that names a file takes its settings from there, and a Params element written inside
  // it is not read. Files are listed once each, since one file may hold settings for several
  // entries.
  if (!entry.m_sFileName.empty()) {
    bool known = false;
    for (const std::string& f : m_oFiles) known = known || f == entry.m_sFileName;
    if (!known) m_oFiles.push_back(entry.m_sFileName);
  } else {
    for (CKD_AbsXmlElement* c = e->GetFirstChild(); c; c = c->m_poNext)
      if (AfxNameIs(c, "Params")) {
        ReadGroups(c, entry, true);
        break;
      }
  }
  for (CKD_AbsXmlElement* c = e->GetFirstChild(); c; c = c->m_poNext)
    if (AfxNameIs(c, "VirtualCamera")) LoadVirtualCamera(c, &entry, trackPath, depth + 1);
}

// Builds the path of a parameter file, or returns false for a name it refuses. With the track
// folder "Tracks\A\", the name "[Track]/fx//rain.xml" becomes "Tracks\A\fx\rain.xml"; without the
// prefix the base folder takes the track folder's place.
bool CKD_AfxVirtualCameraMng::ResolveFileName(const std::string& name, const char* baseFolder,
                                              std::string& path) const {
  // A script names files of its own folders only: no parent steps, no roots.
  std::string rest = name;
  const bool track = rest.size() >= 7 && XmlLib::EqualsNoCase(rest.substr(0, 7).c_str(), "[Track]");
  if (track) rest.erase(0, 7);
  std::string collapsed;
  // Both slash kinds become one backslash and runs of them shrink to one, so the segment check
  // below has a single separator to look for.
  for (char c : rest) {
    if (c == '/') c = '\\';
    if (c == '\\' && !collapsed.empty() && collapsed.back() == '\\') continue;
    collapsed += c;
  }
  while (!collapsed.empty() && collapsed.front() == '\\') collapsed.erase(0, 1);
  if (collapsed.empty() || collapsed.find(':') != std::string::npos) return false;
  size_t start = 0;
  // Compares whole segments, so "a\..\b" is refused while "a..b" passes as an ordinary name.
  while (start <= collapsed.size()) {
    size_t end = collapsed.find('\\', start);
    if (end == std::string::npos) end = collapsed.size();
    if (collapsed.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  const std::string folder = track ? m_sTrackFolder : std::string(baseFolder ? baseFolder : "");
  // An empty base folder is accepted and leaves the path relative, but a track file without a
  // track folder has nowhere to be looked up.
  if (track && folder.empty()) return false;
  if (folder.empty()) {
    path = collapsed;
  } else {
    path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    path += "\\" + collapsed;
  }
  return true;
}

// Works in three steps whose order matters: all entries first, then the files, whose blocks find
// their entries by name, then the parents. Existing entries and file names are kept, so a second
// call without Clear adds to them and reads the earlier files again.
void CKD_AfxVirtualCameraMng::LoadFromScript(CKD_AbsXmlElement* root, const char* trackPath, const char* baseFolder) {
  if (!root) return;
  const std::string track = trackPath ? trackPath : "";
  // Any top-level element counts as a camera, whatever its name; nested ones must be called
  // VirtualCamera.
  for (CKD_AbsXmlElement* c = root->GetFirstChild(); c; c = c->m_poNext)
    if (c->IsElement()) LoadVirtualCamera(c, nullptr, track, 0);
  CKD_AbsXmlMng& mng = CKD_AbsXmlMng::Instance();
  for (const std::string& name : m_oFiles) {
    std::string path;
    if (!ResolveFileName(name, baseFolder, path)) {
      CameraReport("cameralib::CKD_AfxVirtualCameraMng::LoadFromScript", "path", "Refused parameter file \"%s\"",
                   name.c_str());
      continue;
    }
    CKD_AbsXmlDoc* doc = mng.Open(path.c_str(), true);
    if (!doc) continue;
    if (mng.Load(doc, false) && doc->m_poRoot) {
      for (CKD_AbsXmlElement* p = doc->m_poRoot->GetFirstChild(); p; p = p->m_poNext) {
        if (!AfxNameIs(p, "AfxParams")) continue;
        // A block goes to the entry it names, even one that did not ask for this file. Blocks for
        // unknown names, such as cameras dropped by the weather filter, are skipped.
        SKD_VirtualCamera* entry = FindByName(AfxAttr(p, u"VirtualCamera").c_str());
        if (entry) ReadGroups(p, *entry, false);
      }
    }
    mng.Close(doc);
  }
  // An entry without a parent name inherits from the default when it belongs to a track; with an
  // empty track path it has no parent.
  for (SKD_VirtualCamera& e : m_oEntries) {
    if (!e.m_sParentName.empty())
      e.m_pParent = FindByName(e.m_sParentName.c_str());
    else if (!e.m_sTrackPath.empty())
      e.m_pParent = FindDefault();
    else
      e.m_pParent = nullptr;
    // The default entry would find itself in FindDefault, and a script may name a camera as its
    // own parent.
    if (e.m_pParent == &e) e.m_pParent = nullptr;
  }
}

// Passes an empty track path, so the entries it adds get no default parent. The document stays
// open until its elements have been walked, and is closed on failure too.
bool CKD_AfxVirtualCameraMng::LoadScript(const char* file, const char* baseFolder) {
  CKD_AbsXmlMng& mng = CKD_AbsXmlMng::Instance();
  CKD_AbsXmlDoc* doc = mng.Open(file, true);
  if (!doc) return false;
  const bool ok = mng.Load(doc, false) && doc->m_poRoot;
  if (ok) LoadFromScript(doc->m_poRoot, "", baseFolder);
  mng.Close(doc);
  return ok;
}

// Makes sixteen entries: for each of the four weathers one entry and three context children. The
// name "Oval" gives "Oval Wet" and below it "Oval Wet Replay". No key is set, so they pass on what
// they inherit until SetKey fills them.
void CKD_AfxVirtualCameraMng::CreateDefaults(const char* name) {
  const std::string base = name ? name : "";
  for (int32_t w = WEATHER_SUNNY; w <= WEATHER_RAINY; ++w) {
    SKD_VirtualCamera& weather = NewEntry();
    weather.m_sName = base + " " + kWeatherNames[w];
    weather.m_iWeather = w;
    weather.m_sTrackPath = base;
    SKD_VirtualCamera* weatherEntry = &weather;
    for (int32_t c = CONTEXT_WARM_UP; c <= CONTEXT_REPLAY; ++c) {
      SKD_VirtualCamera& ctx = NewEntry();
      ctx.m_sName = weatherEntry->m_sName + " " + kContextNames[c];
      ctx.m_pParent = weatherEntry;
      ctx.m_sParentName = weatherEntry->m_sName;
      ctx.m_iContext = c;
      ctx.m_iWeather = w;
      ctx.m_sTrackPath = base;
    }
    weatherEntry->m_pParent = FindDefault();
    if (weatherEntry->m_pParent == weatherEntry) weatherEntry->m_pParent = nullptr;
  }
}

// Copies the set values into the configuration by byte offset. Unset keys are skipped, which
// leaves the value of an ancestor or the default in place.
void CKD_AfxVirtualCameraMng::ApplyOne(const SKD_VirtualCamera& e, CKD_AfterEffectsConfig& config) const {
  auto* base = reinterpret_cast<unsigned char*>(&config);
  for (int g = 0; g < eCount; ++g) {
    const AfxGroup& group = kAfxGroups[g];
    for (size_t k = 0; k < group.count && k < e.m_oVariantConfig[g].size(); ++k) {
      const SKD_Value& v = e.m_oVariantConfig[g][k];
      if (!v.m_bSet) continue;
      unsigned char* field = base + group.configOffset + group.keys[k].offset;
      switch (group.keys[k].kind) {
        case KIND_BOOL: {
          const uint8_t b = v.m_bBool ? 1 : 0;
          memcpy(field, &b, 1);
          break;
        }
        case KIND_FLOAT:
          memcpy(field, &v.m_fFloat, 4);
          break;
        case KIND_COLOUR:
          memcpy(field, &v.m_uColour, 4);
          break;
        default:
          memcpy(field, &v.m_vVector, sizeof v.m_vVector);
          break;
      }
    }
  }
}

// A null entry changes nothing. The configuration is not reset first, so the caller decides what
// the keys that no generation sets should hold.
void CKD_AfxVirtualCameraMng::ApplyTo(const SKD_VirtualCamera* entry, CKD_AfterEffectsConfig& config) const {
  if (!entry) return;
  // Oldest ancestor first, so each generation overrides the one before; a
  // loop of parents in a script stops at the ancestry limit.
  const SKD_VirtualCamera* chain[kMaxAncestry];
  int n = 0;
  for (const SKD_VirtualCamera* e = entry; e && n < kMaxAncestry; e = e->m_pParent == e ? nullptr : e->m_pParent) {
    // With A and B as each other's parents, starting at A collects A and B and stops when A comes
    // round again, so neither is applied twice.
    bool seen = false;
    for (int i = 0; i < n; ++i) seen = seen || chain[i] == e;
    if (seen) break;
    chain[n++] = e;
  }
  for (int i = n - 1; i >= 0; --i) ApplyOne(*chain[i], config);
}

// Writes a script in the layout LoadFromScript reads. Entries come out side by side, with
// inheritance expressed through ParentName alone. Values are escaped, but group and key names are
// written as they are and must be valid element names.
std::string WriteAfxScript(const std::vector<SKD_AfxScriptEntry>& entries) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AfxFlow>\n";
  for (const SKD_AfxScriptEntry& e : entries) {
    x += "  <VirtualCamera Name=\"" + XmlLib::EscapeText(e.m_sName) + "\"";
    // An empty attribute is left out, which reads back as "Any" for weather and context.
    if (!e.m_sWeather.empty()) x += " Weather=\"" + XmlLib::EscapeText(e.m_sWeather) + "\"";
    if (!e.m_sContext.empty()) x += " Context=\"" + XmlLib::EscapeText(e.m_sContext) + "\"";
    if (!e.m_sParentName.empty()) x += " ParentName=\"" + XmlLib::EscapeText(e.m_sParentName) + "\"";
    if (e.m_bDefaultForExtern) x += " DefaultForExtern=\"true\"";
    x += ">\n    <Params>\n";
    // Keys grouped by their group, in the order the groups first appear.
    std::vector<std::string> groups;
    for (const auto& k : e.m_oKeys) {
      bool seen = false;
      for (const std::string& g : groups) seen = seen || g == std::get<0>(k);
      if (!seen) groups.push_back(std::get<0>(k));
    }
    for (const std::string& g : groups) {
      x += "      <" + g + ">";
      // Keys keep their given order within a group. A key listed twice is written twice, and on
      // loading the later one replaces the earlier if its text can be read.
      for (const auto& k : e.m_oKeys)
        if (std::get<0>(k) == g)
          x += "<" + std::get<1>(k) + ">" + XmlLib::EscapeText(std::get<2>(k)) + "</" + std::get<1>(k) + ">";
      x += "</" + g + ">\n";
    }
    x += "    </Params>\n  </VirtualCamera>\n";
  }
  x += "</AfxFlow>\n";
  return x;
}

}  // namespace cameralib
