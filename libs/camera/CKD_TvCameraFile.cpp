/*
 * Reads trackside cameras from XML into a camera set and writes the same format back as text. Load
 * opens the document and hands its root to LoadFromElement, which calls ReadCamera for each CAMERA
 * element and then publishes the collected pointers through the set. The file object owns the
 * records, behaviours and pointer arrays, so the set is usable only while this object lives and is
 * not cleared or reloaded. The version decides whether key positions are track positions or
 * fractions; fractions still need PrepareKeyFrames once the track samples are available.
 */
#include "libs/camera/CKD_TvCameraFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "libs/camera/CKD_BehavAnticipation.h"
#include "libs/camera/CKD_BehavTargetNoise.h"
#include "libs/camera/CKD_BehavVibration.h"
#include "libs/camera/CKD_AfxVirtualCameraMng.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlStrings.h"

namespace cameralib {

namespace {

// Attribute values are read as narrow text of bounded length.
std::string TvAttr(CKD_AbsXmlElement* e, const char16_t* name) {
  // A missing attribute reads as an empty string; characters above 255 become '?' and text stops
  // at 1024 characters.
  if (!e || !e->HasAttributeW(name)) return std::string();
  const char16_t* v = e->GetAttributeW(name);
  std::string out;
  for (size_t i = 0; v && v[i] && i < 1024; ++i) out += v[i] < 256 ? static_cast<char>(v[i]) : '?';
  return out;
}
bool TvHasAttr(CKD_AbsXmlElement* e, const char16_t* name) { return e && e->HasAttributeW(name); }
// The default covers only a missing attribute: text that is not a number gives 0, and "12abc"
// gives 12.
int32_t TvInt(CKD_AbsXmlElement* e, const char16_t* name, int32_t def) {
  return TvHasAttr(e, name) ? static_cast<int32_t>(strtol(TvAttr(e, name).c_str(), nullptr, 10)) : def;
}
// Infinities and NaN fall back to the default so they cannot spread into the camera maths.
float TvFloat(CKD_AbsXmlElement* e, const char16_t* name, float def) {
  if (!TvHasAttr(e, name)) return def;
  const float v = strtof(TvAttr(e, name).c_str(), nullptr);
  return std::isfinite(v) ? v : def;
}
// All or nothing: "1,2" or one non-finite part returns the whole default, never a half-read
// vector.
ORV::GVector3 TvVector(CKD_AbsXmlElement* e, const char16_t* name, const ORV::GVector3& def) {
  if (!TvHasAttr(e, name)) return def;
  float v[3] = {0.0f, 0.0f, 0.0f};
  if (sscanf(TvAttr(e, name).c_str(), "%f,%f,%f", &v[0], &v[1], &v[2]) != 3) return def;
  for (float f : v)
    if (!std::isfinite(f)) return def;
  return ORV::GVector3(v[0], v[1], v[2]);
}
bool TvBool(CKD_AbsXmlElement* e, const char16_t* name) {
  return XmlLib::EqualsNoCase(TvAttr(e, name).c_str(), "true");
}
// Returns the first match, ignoring case. A null parent gives null, so lookups can be chained.
CKD_AbsXmlElement* TvChild(CKD_AbsXmlElement* e, const char16_t* name) {
  for (CKD_AbsXmlElement* c = e ? e->GetFirstChild() : nullptr; c; c = c->m_poNext)
    if (c->IsElement() && XmlLib::U16ICmp(c->GetNameW(), name) == 0) return c;
  return nullptr;
}
// Joins the direct text children, up to 256 characters in total, and asks the element itself only
// when they yield nothing. The element must not be null.
std::string TvText(CKD_AbsXmlElement* e) {
  std::string out;
  for (CKD_AbsXmlElement* c = e->GetFirstChild(); c; c = c->m_poNext) {
    if (!c->IsText()) continue;
    const char16_t* t = c->GetTextW();
    for (size_t i = 0; t && t[i] && out.size() < 256; ++i) out += t[i] < 256 ? static_cast<char>(t[i]) : '?';
  }
  if (out.empty()) {
    const char16_t* t = e->GetTextW();
    for (size_t i = 0; t && t[i] && out.size() < 256; ++i) out += t[i] < 256 ? static_cast<char>(t[i]) : '?';
  }
  return out;
}

}  // namespace

CKD_TvCameraFile::CKD_TvCameraFile() { Clear(); }
CKD_TvCameraFile::~CKD_TvCameraFile() = default;

// Drops the owned records and resets the set's camera pointer and counts with them, as they would
// otherwise refer to freed memory. The set's name is not touched here, which is why the loaders
// set it afterwards.
void CKD_TvCameraFile::Clear() {
  m_oCameras.clear();
  m_oCameraPointers.clear();
  m_oBehaviours.clear();
  m_oBehaviourArrays.clear();
  m_oSet.m_uiClassId = ClassIds::TvCameraSet();
  m_oSet.m_uiVersion = 0;
  m_oSet.psCameras = nullptr;
  m_oSet.uiCameraCount = 0;
  m_oSet.uiCameraCapacity = 0;
  // Assigning fresh params wipes the class id and name too, so both are set again after it.
  m_oZoom = CKD_BehavZoom::SKD_Params();
  m_oZoom.m_uiClassId = ClassIds::BehavZoom();
  m_oZoom.SetName("Tv Zoom");
  m_oSet.uiBehaviourCount = 1;
  m_oSet.m_oBehaviours = m_apSetBehaviours;
}

bool CKD_TvCameraFile::Load(const char* path, const char* setName) {
  Clear();
  m_oSet.SetName(setName);
  CKD_AbsXmlMng& mng = CKD_AbsXmlMng::Instance();
  CKD_AbsXmlDoc* doc = mng.Open(path, true);
  if (!doc) return false;
  // Once the document is open, a failed parse or a missing root still falls through to Close.
  bool ok = false;
  if (mng.Load(doc, false) && doc->m_poRoot) ok = LoadFromElement(doc->m_poRoot, setName);
  mng.Close(doc);
  return ok;
}

// Returns false, with an empty set, when the root or its DEFAULT_GROUP is missing. A group without
// cameras is a success with a null camera pointer and count 0.
bool CKD_TvCameraFile::LoadFromElement(CKD_AbsXmlElement* root, const char* setName) {
  Clear();
  m_oSet.SetName(setName);
  if (!root) return false;
  const int32_t version = TvInt(root, u"Version", 0);
  // A negative version counts as 0 instead of wrapping to a huge unsigned number that would select
  // the newer format.
  m_oSet.m_uiVersion = version < 0 ? 0u : static_cast<uint32_t>(version);
  CKD_AbsXmlElement* group = TvChild(root, u"DEFAULT_GROUP");
  if (!group) return false;
  for (CKD_AbsXmlElement* c = group->GetFirstChild(); c; c = c->m_poNext) {
    if (!c->IsElement() || XmlLib::U16ICmp(c->GetNameW(), u"CAMERA") != 0) continue;
    if (m_oCameras.size() >= kMaxCameras) break;
    ReadCamera(c, m_oSet.m_uiVersion);
  }
  // Pointers are gathered only after all cameras are read, because growing the vector could move
  // the array that psCameras points at. The records themselves are held by pointer and stay put.
  for (auto& cam : m_oCameras) m_oCameraPointers.push_back(cam.get());
  m_oSet.psCameras = m_oCameraPointers.empty() ? nullptr : m_oCameraPointers.data();
  m_oSet.uiCameraCount = static_cast<uint32_t>(m_oCameraPointers.size());
  m_oSet.uiCameraCapacity = m_oSet.uiCameraCount;
  return true;
}

// Fills one record and adds it to the owned list. Missing or malformed attributes fall back to
// defaults, so an element is not rejected for them.
void CKD_TvCameraFile::ReadCamera(CKD_AbsXmlElement* e, uint32_t version) {
  auto cam = std::make_unique<CKD_TvCamera::SKD_Params>();
  CKD_TvCamera::SKD_Params& p = *cam;
  p.m_uiClassId = ClassIds::TvCamera();
  p.m_iId = TvInt(e, u"index", -1);
  p.SetName(TvAttr(e, u"szName").c_str());
  const ORV::GVector3 eye = TvVector(e, u"vPosition", ORV::GVector3(0.0f, 0.0f, 0.0f));
  // Key 0 is filled in advance so that a camera without usable focal nodes still has its eye and a
  // 60 degree view.
  CKD_TvCamera::SKD_KeyFrame& k0 = p.m_aoKeyFrames[0];
  k0.m_fSplinePos = 0.0f;
  k0.m_fSplinePoint = ORV::GVector3(0.0f, 0.0f, 0.0f);
  k0.m_vPosition = eye;
  k0.m_fRadFocal = 1.0471976f;
  const float start = TvFloat(e, u"fStartPos", -1.0f);
  const float stop = TvFloat(e, u"fStopPos", -1.0f);
  // Newer files name the flag directly; older ones express it as dwType 0. If the attribute is
  // missing, the camera looks at the bike in both formats.
  if (version >= CKD_TvCameraSet::kAbsolutePositionsVersion)
    p.m_bIgnoreTarget = TvBool(e, u"bIgnoreTarget") ? 1 : 0;
  else
    p.m_bIgnoreTarget = TvInt(e, u"dwType", 1) == 0 ? 1 : 0;
  p.m_vRotation = TvVector(e, u"vRotation", ORV::GVector3(0.0f, 0.0f, 0.0f));

  uint32_t frames = 0;
  std::vector<CKD_Behaviour::SKD_Params*> behaviours;
  if (CKD_AbsXmlElement* ext = TvChild(e, u"ExternalBehaviour")) {
    if (CKD_AbsXmlElement* tv = TvChild(ext, u"ModeTV")) {
      const ORV::GVector3 offset = TvVector(tv, u"vPosOffset", ORV::GVector3(0.0f, 0.0f, 0.0f));
      for (CKD_AbsXmlElement* n = tv->GetFirstChild(); n && frames < CKD_TvCamera::kMaxKeyFrames; n = n->m_poNext) {
        if (!n->IsElement() || XmlLib::U16ICmp(n->GetNameW(), u"vKFFocalNode") != 0) continue;
        float f = 0.0f, x = 0.0f;
        // Each node holds a field of view, then a position. A malformed node is skipped without
        // using up a key slot.
        if (sscanf(TvText(n).c_str(), "%f,%f", &f, &x) != 2 || !std::isfinite(f) || !std::isfinite(x)) continue;
        CKD_TvCamera::SKD_KeyFrame& k = p.m_aoKeyFrames[frames];
        k.m_fRadFocal = f;
        k.m_fSplinePos = x;
        k.m_fSplinePoint = ORV::GVector3(0.0f, 0.0f, 0.0f);
        if (frames > 0) {
          float g = x;
          // The newer format stores track positions, so the fraction along the stretch is worked
          // out here: start 800, stop 600 and x 700 give 0.5, half of the offset. A stretch of
          // almost no length uses the plain difference to avoid dividing by zero. In older files x
          // already is the fraction.
          if (version >= CKD_TvCameraSet::kAbsolutePositionsVersion)
            g = std::fabs(stop - start) <= 0.001f ? x - start : (x - start) / (stop - start);
          k.m_vPosition = eye + offset * g;
        } else {
          k.m_vPosition = eye;
        }
        ++frames;
      }
    }
    // Behaviours are added in the fixed order vibration, anticipation, target noise, whatever
    // their order in the file. Attributes that are absent keep the value from the params type.
    if (CKD_AbsXmlElement* v = TvChild(ext, u"Vibration")) {
      auto b = std::make_shared<CKD_BehavVibration::SKD_Params>();
      b->m_uiClassId = ClassIds::BehavVibration();
      b->vSpring[0] = TvVector(v, u"vSpring0", b->vSpring[0]);
      b->vSpring[1] = TvVector(v, u"vSpring1", b->vSpring[1]);
      b->fMaxVibTime = TvFloat(v, u"fMaxVibTime", b->fMaxVibTime);
      b->fDelayBeforeStart = TvFloat(v, u"fDelayBeforeStart", b->fDelayBeforeStart);
      // The raw pointer has to be taken before the move, which leaves b empty; m_oBehaviours then
      // keeps the object alive.
      behaviours.push_back(b.get());
      m_oBehaviours.push_back(std::move(b));
    }
    if (CKD_AbsXmlElement* a = TvChild(ext, u"Anticipation")) {
      auto b = std::make_shared<CKD_BehavAnticipation::SKD_Params>();
      b->m_uiClassId = ClassIds::BehavAnticipation();
      b->m_fMultInit = TvFloat(a, u"fMultInit", b->m_fMultInit);
      b->m_fMultMax = TvFloat(a, u"fMultMax", b->m_fMultMax);
      behaviours.push_back(b.get());
      m_oBehaviours.push_back(std::move(b));
    }
    if (CKD_AbsXmlElement* n = TvChild(ext, u"TargetNoise")) {
      auto b = std::make_shared<CKD_BehavTargetNoise::SKD_Params>();
      b->m_uiClassId = ClassIds::BehavTargetNoise();
      b->m_fNoiseDeltaTime = TvFloat(n, u"fNoiseDeltaTime", b->m_fNoiseDeltaTime);
      b->m_fAmplitudeBase = TvFloat(n, u"fAmplitudeBase", b->m_fAmplitudeBase);
      b->m_fFrequencyBase = TvFloat(n, u"fFrequencyBase", b->m_fFrequencyBase);
      b->m_fAmplitudeRange = TvFloat(n, u"fAmplitudeRange", b->m_fAmplitudeRange);
      b->m_fFrequencyRange = TvFloat(n, u"fFrequencyRange", b->m_fFrequencyRange);
      b->m_fFriction = TvFloat(n, u"fFriction", b->m_fFriction);
      behaviours.push_back(b.get());
      m_oBehaviours.push_back(std::move(b));
    }
  }
  // The camera's after-effect virtual cameras, when a manager is there to
  // take them: its own ("Afx"), or defaults made for it.
  if (CKD_AfxVirtualCameraMng* afx = CKD_AfxVirtualCameraMng::GetLatest()) {
    if (CKD_AbsXmlElement* a = TvChild(e, u"Afx")) {
      // Taking the count first limits the search to entries added by this load. Only the first of
      // them without a parent is attached to the default; the loop then stops.
      const size_t before = afx->GetCount();
      afx->LoadFromScript(a, p.m_szCameraName, "");
      for (size_t i = before; i < afx->GetCount(); ++i)
        if (!afx->GetEntry(i)->m_pParent) {
          afx->GetEntry(i)->m_pParent = afx->FindDefault();
          break;
        }
    } else {
      afx->CreateDefaults(p.m_szCameraName);
    }
  }
  if (frames >= 2) {
    p.m_uiFramesCount = frames;
  } else {
    // Fewer than two keys become two equal ones at 0 and 1, so interpolation yields the same eye
    // and field of view wherever the bike is. The copy comes before the positions are set, since
    // it would overwrite them.
    p.m_uiFramesCount = 2;
    p.m_aoKeyFrames[1] = p.m_aoKeyFrames[0];
    p.m_aoKeyFrames[0].m_fSplinePos = 0.0f;
    p.m_aoKeyFrames[1].m_fSplinePos = 1.0f;
  }
  if (!behaviours.empty()) {
    // The record keeps a plain pointer to this array. Moving the unique_ptr into
    // m_oBehaviourArrays passes on ownership without moving the array, so that pointer stays
    // valid.
    std::unique_ptr<CKD_Behaviour::SKD_Params*[]> array(new CKD_Behaviour::SKD_Params*[behaviours.size()]);
    for (size_t i = 0; i < behaviours.size(); ++i) array[i] = behaviours[i];
    p.m_oBehaviours = array.get();
    p.uiBehaviourCount = static_cast<uint32_t>(behaviours.size());
    m_oBehaviourArrays.push_back(std::move(array));
  } else {
    p.m_oBehaviours = nullptr;
    p.uiBehaviourCount = 0;
  }
  m_oCameras.push_back(std::move(cam));
}

// Call at most once after loading an older file, since the conversion overwrites the fractions.
// Newer files already hold track positions and are left alone. A camera whose id is on no sample
// keeps its fractions, and the others are still converted.
void CKD_TvCameraFile::PrepareKeyFrames(const IKD_TrackSamples& track) {
  if (m_oSet.m_uiVersion >= CKD_TvCameraSet::kAbsolutePositionsVersion) return;
  for (auto& cam : m_oCameras) cam->PrepareKeyFrames(track);
}

// ------------------------------------------------------------- writer

namespace {

// Writes the three comma-separated numbers TvVector expects. Seven significant digits can round
// the last bits of a float, so a written value may read back slightly changed.
std::string TvVec(const ORV::GVector3& v) {
  char buf[128];
  snprintf(buf, sizeof buf, "%.7g,%.7g,%.7g", v.x, v.y, v.z);
  return buf;
}

std::string TvNum(float v) {
  char buf[48];
  snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

}  // namespace

// Produces text that LoadFromElement can read once parsed. The version only selects the flag
// attribute: key positions are written as given, so the caller must supply track positions or
// fractions to suit it. Key and camera counts are not limited here, though the reader stops at
// kMaxKeyFrames and kMaxCameras.
std::string WriteTvCameraFile(const std::vector<SKD_TvCameraDesc>& cameras, uint32_t version) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += "<TvCameras Version=\"" + std::to_string(version) + "\">\n  <DEFAULT_GROUP>\n";
  for (const SKD_TvCameraDesc& c : cameras) {
    x += "    <CAMERA index=\"" + std::to_string(c.m_iIndex) + "\" szName=\"" + XmlLib::EscapeText(c.m_sName) +
         "\" vPosition=\"" + TvVec(c.m_vPosition) + "\" fStartPos=\"" + TvNum(c.m_fStartPos) + "\" fStopPos=\"" +
         TvNum(c.m_fStopPos) + "\"";
    if (version >= CKD_TvCameraSet::kAbsolutePositionsVersion)
      x += std::string(" bIgnoreTarget=\"") + (c.m_bIgnoreTarget ? "true" : "false") + "\"";
    else
      x += std::string(" dwType=\"") + (c.m_bIgnoreTarget ? "0" : "1") + "\"";
    x += " vRotation=\"" + TvVec(c.m_vRotation) + "\">\n      <ExternalBehaviour>\n";
    x += "        <ModeTV vPosOffset=\"" + TvVec(c.m_vPosOffset) + "\">\n";
    // The pair goes out as field of view, then position, the order in which ReadCamera scans it.
    // With no pairs the reader falls back to its two equal keys.
    for (const auto& k : c.m_oKeyFrames)
      x += "          <vKFFocalNode>" + TvNum(k.first) + "," + TvNum(k.second) + "</vKFFocalNode>\n";
    x += "        </ModeTV>\n";
    if (c.m_bVibration)
      x += "        <Vibration vSpring0=\"" + TvVec(c.m_avSpring[0]) + "\" vSpring1=\"" + TvVec(c.m_avSpring[1]) +
           "\" fMaxVibTime=\"" + TvNum(c.m_fMaxVibTime) + "\" fDelayBeforeStart=\"" + TvNum(c.m_fDelayBeforeStart) +
           "\"/>\n";
    if (c.m_bAnticipation)
      x += "        <Anticipation fMultInit=\"" + TvNum(c.m_fMultInit) + "\" fMultMax=\"" + TvNum(c.m_fMultMax) +
           "\"/>\n";
    // Written without attributes, so the reader fills in the defaults of the noise params.
    if (c.m_bTargetNoise) x += "        <TargetNoise/>\n";
    x += "      </ExternalBehaviour>\n    </CAMERA>\n";
  }
  x += "  </DEFAULT_GROUP>\n</TvCameras>\n";
  return x;
}

}  // namespace cameralib
