/*
 * Reads a graph of camera nodes and links from XML, ties the links to animated scene objects, and
 * moves an engine camera by parenting it to one link's object at a time. The expected order is
 * LoadFromXML, BindResources, BindCamera, then BeginWalkTo or TeleportTo, with Update called per
 * frame to advance the walk. Nodes and links refer to one another by index, and -1 means none. A
 * destination index of 0 or more marks a walk in progress; FinishWalk turns that destination into
 * the current node.
 */
#include "libs/camera/CKD_AnimatedCamera.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/anim/AnimTrack.h"
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/scene/Camera.h"
#include "libs/camera/CameraReport.h"
#include "libs/camera/SKD_CameraData.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlStrings.h"
#include "orv/Hash.h"

namespace cameralib {

namespace {

constexpr float kDegToRad = 0.017453292f;

// Characters from 256 up become '?', a null pointer gives an empty string, and longer text is cut
// at max. Callers pass a max above the length they test for, so a cut name still shows up as too
// long.
std::string AnimNarrow(const char16_t* s, size_t max) {
  std::string out;
  for (size_t i = 0; s && s[i] && i < max; ++i) out += s[i] < 256 ? static_cast<char>(s[i]) : '?';
  return out;
}
bool AnimHas(CKD_AbsXmlElement* e, const char16_t* name) { return e->HasAttributeW(name); }
std::string AnimAttr(CKD_AbsXmlElement* e, const char16_t* name) {
  return e->HasAttributeW(name) ? AnimNarrow(e->GetAttributeW(name), 1024) : std::string();
}
// A missing attribute or a non-finite value gives def, but text that holds no number parses as 0.
// Callers for which 0 makes no sense replace it themselves.
float AnimFloat(CKD_AbsXmlElement* e, const char16_t* name, float def) {
  if (!AnimHas(e, name)) return def;
  const float v = strtof(AnimAttr(e, name).c_str(), nullptr);
  return std::isfinite(v) ? v : def;
}
// f(x) = 1 - (1 - x^2)^2 and the mean of its first n iterates.
float AnimF(float x) {
  // Maps 0 to 0 and 1 to 1. For x = 0.5, a is 0.75 and the result is 1 - 0.5625 = 0.4375.
  const float a = 1.0f - x * x;
  return 1.0f - a * a;
}
// Feeds AnimF its own result n times and averages the results. n must be positive, because it is
// the divisor.
float AnimIterMean(float x, int n) {
  float sum = 0.0f, v = x;
  for (int i = 0; i < n; ++i) {
    v = AnimF(v);
    sum += v;
  }
  return sum / static_cast<float>(n);
}

}  // namespace

CKD_AnimatedCamera::CKD_AnimatedCamera() = default;

// Unbind comes first because it finds the camera's parent through the link's object pointer, which
// ReleaseResources clears.
CKD_AnimatedCamera::~CKD_AnimatedCamera() {
  Unbind();
  ReleaseResources();
}

// Gives the progress along a link for a linear input. Kinds 4 to 7 average 2 to 5 iterates of
// AnimF, and more iterates start more slowly: at 0.5, kind 1 gives 0.4375, kind 4 about 0.392 and
// kind 5 about 0.336. An unknown kind gives 0, so the camera stays at the start of the walk until
// the link time runs out.
float CKD_AnimatedCamera::Ease(int kind, float x) {
  x = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
  switch (kind) {
    case 0: return x;
    case 1: return AnimF(x);
    // Reaches about 0.993 at x = 1, not 1. The small rest of the field of view is made up when
    // FinishWalk makes the destination current.
    case 2: return 1.0f - std::exp(-5.0f * x);
    // Equal to 1 - (1 - x)^3, a fast start with a soft end: 0.5 gives 0.875.
    case 3: return x * (x * x - 3.0f * x + 3.0f);
    case 4: return (AnimF(x) + AnimF(AnimF(x))) * 0.5f;
    case 5: return AnimIterMean(x, 3);
    case 6: return AnimIterMean(x, 4);
    case 7: return AnimIterMean(x, 5);
    default: return 0.0f;
  }
}

// The cast requires that the parameters set on this camera be its own SKD_Params; a plain base
// object would be read past its end. Without parameters the easing is linear.
int CKD_AnimatedCamera::EasingKind() const {
  return m_pParams ? static_cast<const SKD_Params*>(m_pParams)->m_iEasing : 0;
}

// Turns a pointer into an index by its position in m_oNodes, so the pointer must come from this
// camera's own nodes. Null or a pointer outside the array gives -1.
int CKD_AnimatedCamera::IndexOf(const CKD_Node* node) const {
  if (!node || m_oNodes.empty() || node < m_oNodes.data() || node >= m_oNodes.data() + m_oNodes.size()) return -1;
  return static_cast<int>(node - m_oNodes.data());
}

// Compares without regard to case and returns the first match, so the earlier of two nodes with
// the same name wins. The pointer stays good until the nodes are loaded again.
const CKD_AnimatedCamera::CKD_Node* CKD_AnimatedCamera::FindNode(const char* name) const {
  if (!name) return nullptr;
  // Names must leave room for the terminator, so 15 characters is the longest that can match.
  if (strnlen(name, kNodeNameSize) >= static_cast<size_t>(kNodeNameSize)) {
    CameraReport("cameralib::CKD_AnimatedCamera::FindNode", "len < 16", "Node name too long...");
    return nullptr;
  }
  for (const CKD_Node& n : m_oNodes)
    if (XmlLib::EqualsNoCase(n.m_szName, name)) return &n;
  return nullptr;
}

const CKD_AnimatedCamera::CKD_Node* CKD_AnimatedCamera::FindNode(const char16_t* name) const {
  return name ? FindNode(AnimNarrow(name, 64).c_str()) : nullptr;
}

// Flattens nested elements into one list, a parent before its children; nesting does not create
// links. The depth limit bounds the recursion on deeply nested input.
void CKD_AnimatedCamera::ReadNodes(CKD_AbsXmlElement* parent, int depth) {
  if (depth > 32) return;
  for (CKD_AbsXmlElement* c = parent->GetFirstChild(); c; c = c->m_poNext) {
    // At the node limit the remaining elements are skipped together with their children.
    if (!c->IsElement() || m_oNodes.size() >= kMaxNodes) continue;
    CKD_Node node;
    const std::string tag = AnimNarrow(c->GetNameW(), 256);
    if (tag.size() >= static_cast<size_t>(kNodeNameSize)) {
      CameraReport("cameralib::CKD_AnimatedCamera::LoadFromXML", "len < 16",
                   "Node name too long... Max %d chars please...", kNodeNameSize - 1);
    } else {
      memcpy(node.m_szName, tag.c_str(), tag.size() + 1);
      node.m_uNameHash = ORV::Hash64(node.m_szName);
    }
    const float focal = AnimFloat(c, u"DegFocal", 0.0f);
    // A missing or zero DegFocal takes the graph's value, which is why LoadFromXML reads
    // GlobalDegFocal before any node.
    node.m_fDegFocal = std::fabs(focal) < 1e-7f ? m_fGlobalDegFocal : focal;
    node.m_fTargetDist = AnimFloat(c, u"TargetDist", node.m_fTargetDist);
    m_oNodes.push_back(node);
    ReadNodes(c, depth + 1);
  }
}

// Replaces the whole graph and returns true only with at least one node, at least one link and a
// default node that was found. A false return can leave part of the new graph in place. Freshly
// read links have no objects until BindResources runs.
bool CKD_AnimatedCamera::LoadFromXML(const char* file, const char* scene) {
  // Must precede clearing the links, since Unbind looks up the camera's parent through the current
  // link.
  Unbind();
  m_oNodes.clear();
  m_oLinks.clear();
  m_iDefault = m_iCurrent = m_iDestination = m_iLink = -1;
  const std::string sceneName = scene ? scene : "";
  CKD_AbsXmlMng& mng = CKD_AbsXmlMng::Instance();
  CKD_AbsXmlDoc* doc = file ? mng.Open(file, true) : nullptr;
  if (!doc || !mng.Load(doc, false)) {
    CameraReport("cameralib::CKD_AnimatedCamera::LoadFromXML", "doc", "File '%s' not found...", file ? file : "");
    if (doc) mng.Close(doc);
    return false;
  }
  CKD_AbsXmlElement* root = doc->m_poRoot;
  bool ok = false;
  if (!root) {
    CameraReport("cameralib::CKD_AnimatedCamera::LoadFromXML", "root", "Badformed xml. No root node found...");
  } else if (!XmlLib::EqualsNoCase(AnimNarrow(root->GetNameW(), 64).c_str(), "Graph")) {
    CameraReport("cameralib::CKD_AnimatedCamera::LoadFromXML", "root", "Badformed xml. The root tag be wrong...");
  } else {
    // SceneName "intro" with scene "hall" gives "intro@hall", the name whose hash BindResources
    // searches for. Link names get the same suffix.
    m_sAnimation = AnimAttr(root, u"SceneName") + "@" + sceneName;
    m_fGlobalDegFocal = AnimFloat(root, u"GlobalDegFocal", m_fGlobalDegFocal);
    m_fGlobalSpeedFactor = AnimFloat(root, u"GlobalSpeedFactor", m_fGlobalSpeedFactor);
    m_fNear = AnimFloat(root, u"NearDistance", m_fNear);
    m_fFar = AnimFloat(root, u"FarDistance", m_fFar);
    std::vector<CKD_AbsXmlElement*> linkGroups;
    for (CKD_AbsXmlElement* c = root->GetFirstChild(); c; c = c->m_poNext) {
      if (!c->IsElement()) continue;
      const std::string name = AnimNarrow(c->GetNameW(), 64);
      if (XmlLib::EqualsNoCase(name.c_str(), "Nodes")) {
        ReadNodes(c, 0);
        // Resolved right after this group is read, so the default must be in this group or an
        // earlier one.
        if (AnimHas(c, u"DefaultNode")) m_iDefault = IndexOf(FindNode(AnimAttr(c, u"DefaultNode").c_str()));
      } else if (XmlLib::EqualsNoCase(name.c_str(), "Animations")) {
        linkGroups.push_back(c);
      }
    }
    // Links name nodes, so they are read once every node is known.
    for (CKD_AbsXmlElement* group : linkGroups) {
      for (CKD_AbsXmlElement* c = group->GetFirstChild(); c; c = c->m_poNext) {
        if (!c->IsElement() || m_oLinks.size() >= kMaxLinks) continue;
        SKD_Link link;
        const std::string tag = AnimNarrow(c->GetNameW(), 256);
        // The 48-byte field holds 47 characters: a tag of 31 and the "@" leave 15 for the scene
        // name.
        const std::string full = tag + "@" + sceneName;
        // The name must fit its field whole: a cut name would bind the
        // wrong object, so the link is left out.
        if (tag.size() > static_cast<size_t>(kMaxLinkTag) || full.size() >= static_cast<size_t>(kLinkNameSize)) {
          CameraReport("cameralib::CKD_AnimatedCamera::LoadFromXML", "len < 48",
                       "%s, %s Animation name cannot be longer than %d chars", tag.c_str(), sceneName.c_str(),
                       kMaxLinkTag);
          continue;
        }
        memcpy(link.m_szName, full.c_str(), full.size() + 1);
        if (!AnimHas(c, u"From"))
          CameraReport("cameralib::CKD_AnimatedCamera::LoadFromXML", "From", "\"From\" attribute not found");
        if (!AnimHas(c, u"To"))
          CameraReport("cameralib::CKD_AnimatedCamera::LoadFromXML", "To", "\"To\" attribute not found");
        link.m_iFrom = IndexOf(FindNode(AnimAttr(c, u"From").c_str()));
        link.m_iTo = IndexOf(FindNode(AnimAttr(c, u"To").c_str()));
        const float speed = AnimFloat(c, u"SpeedFactor", 1.0f);
        // A zero factor would freeze the link's clock and the walk would not end, so it counts as
        // 1.
        link.m_fSpeedFactor = std::fabs(speed) < 1e-7f ? 1.0f : speed;
        m_oLinks.push_back(link);
      }
    }
    if (m_oNodes.empty())
      CameraReport("cameralib::CKD_AnimatedCamera::LoadFromXML", "nodes", "Badformed xml. No nodes found...");
    if (m_oLinks.empty())
      CameraReport("cameralib::CKD_AnimatedCamera::LoadFromXML", "links", "Badformed xml. No links found...");
    if (m_iDefault < 0) CameraReport("cameralib::CKD_AnimatedCamera::LoadFromXML", "default", "No default node found");
    ok = !m_oNodes.empty() && !m_oLinks.empty() && m_iDefault >= 0;
  }
  mng.Close(doc);
  return ok;
}

// Finds the animation by name hash, then the first animator that holds it, then a target object
// and track per link. It does nothing while an earlier binding is held, so call ReleaseResources
// before binding a newly loaded graph.
void CKD_AnimatedCamera::BindResources(ORV::CAnimationManager* animations, ORV::CAnimatorManager* animators) {
  if (m_pAnimation || m_pAnimator || !animations || !animators) return;
  const uint64_t hash = ORV::Hash64(m_sAnimation.c_str());
  ORV::CAnimation* animation = nullptr;
  for (unsigned i = 0; i < animations->GetSize() && !animation; ++i)
    if (animations->GetAt(i) && animations->GetAt(i)->GetNameHash() == hash) animation = animations->GetAt(i);
  if (!animation) {
    CameraReport("cameralib::CKD_AnimatedCamera::BindResources", "animation", "Cannot find the animation '%s'",
                 m_sAnimation.c_str());
    return;
  }
  ORV::CAnimator* animator = nullptr;
  for (unsigned i = 0; i < animators->GetSize() && !animator; ++i)
    if (animators->GetAt(i) && animators->GetAt(i)->GetAnimIndex(animation) >= 0) animator = animators->GetAt(i);
  if (!animator) {
    CameraReport("cameralib::CKD_AnimatedCamera::BindResources", "animator", "Cannot find the animator '%s'",
                 m_sAnimation.c_str());
    return;
  }
  for (SKD_Link& link : m_oLinks) {
    const uint64_t linkHash = ORV::Hash64(link.m_szName);
    for (unsigned k = 0; k < animator->GetTargetsNumber(); ++k) {
      ORV::CObject3d* target = animator->GetTarget(k);
      if (!target || target->GetId().GetNameHash() != linkHash) continue;
      const ORV::IAnimTrack* track = animation->FindAnimTrackByTargetIndex(k);
      // A link without both a target and a track keeps a null object, and the walking code passes
      // over it.
      if (!track) continue;
      link.m_pObject = target;
      target->SetFlags(4, ~0u);
      link.m_fStart = track->GetStartTime();
      link.m_fEnd = track->GetEndTime();
      break;
    }
  }
  // Stored last, so that a failed search leaves both pointers null and a later call can try again.
  m_pAnimation = animation;
  m_pAnimator = animator;
}

// Call Unbind first if a camera is attached: once the object pointers are null, Unbind can no
// longer detach it.
void CKD_AnimatedCamera::ReleaseResources() {
  m_pAnimation = nullptr;
  m_pAnimator = nullptr;
  for (SKD_Link& link : m_oLinks) link.m_pObject = nullptr;
}

// Looks at links, not nodes: true as soon as one link has found its object.
bool CKD_AnimatedCamera::HasActiveNode() const {
  if (m_oNodes.empty() || m_oLinks.empty()) return false;
  for (const SKD_Link& link : m_oLinks)
    if (link.m_pObject) return true;
  return false;
}

// Sets the time and then updates the animator by hand, so the link's object is already in its new
// pose on return.
void CKD_AnimatedCamera::PlaceAnimator(float time) {
  if (!m_pAnimator) return;
  m_pAnimator->SetPlayCurTime(time);
  m_pAnimator->SetAllAnimationsTime(time);
  m_pAnimator->ManualUpdate();
}

// Puts the camera on a link and the clock at the end where the walk starts: m_fEnd in reverse,
// m_fStart otherwise. An unbound link or a missing camera leaves everything as it was.
void CKD_AnimatedCamera::SetLink(int index, bool reverse) {
  if (index < 0 || static_cast<size_t>(index) >= m_oLinks.size() || !m_pCamera) return;
  SKD_Link& link = m_oLinks[static_cast<size_t>(index)];
  if (!link.m_pObject) return;
  // Reparents only on a change of link; walking back along the same link just resets direction and
  // time.
  if (index != m_iLink) {
    if (ORV::CObject3d* parent = m_pCamera->GetParent()) parent->RemoveChild(m_pCamera);
    link.m_pObject->AddChild(m_pCamera);
    m_iLink = index;
  }
  m_bReverse = reverse;
  m_fLinkTime = reverse ? link.m_fEnd : link.m_fStart;
  PlaceAnimator(m_fLinkTime);
}

// Starts at the default node, on the start of a link leaving it or, failing that, on the end of a
// link arriving there. With no bound link at that node m_iLink stays -1 and BeginWalkTo refuses.
// Call Unbind before changing to another camera, as the old one is not detached here.
void CKD_AnimatedCamera::BindCamera(ORV::CCamera* camera) {
  m_pCamera = camera;
  m_iCurrent = m_iDefault;
  m_iDestination = -1;
  m_iLink = -1;
  int forward = -1, backward = -1;
  for (size_t i = 0; i < m_oLinks.size(); ++i) {
    if (!m_oLinks[i].m_pObject) continue;
    if (forward < 0 && m_oLinks[i].m_iFrom == m_iCurrent) forward = static_cast<int>(i);
    if (backward < 0 && m_oLinks[i].m_iTo == m_iCurrent) backward = static_cast<int>(i);
  }
  if (forward >= 0)
    SetLink(forward, false);
  else if (backward >= 0)
    SetLink(backward, true);
  if (m_pCamera) m_pCamera->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
}

void CKD_AnimatedCamera::Unbind() {
  if (m_pCamera && m_iLink >= 0 && static_cast<size_t>(m_iLink) < m_oLinks.size()) {
    ORV::CObject3d* object = m_oLinks[static_cast<size_t>(m_iLink)].m_pObject;
    // The parent is checked because other code may have moved the camera elsewhere meanwhile.
    if (object && m_pCamera->GetParent() == object) object->RemoveChild(m_pCamera);
  }
  m_pCamera = nullptr;
  m_iCurrent = m_iDestination = m_iLink = -1;
}

// Completes a walk at once: the destination becomes the current node and its field of view is set
// in degrees. With no walk under way it returns the current node unchanged. It does not move the
// animator.
const CKD_AnimatedCamera::CKD_Node* CKD_AnimatedCamera::FinishWalk() {
  if (!m_pCamera) return nullptr;
  // Paused, not stopped: stopping rewinds the play head.
  if (m_pAnimator) m_pAnimator->Pause();
  if (const CKD_Node* dest = NodeAt(m_iDestination)) {
    m_pCamera->SetFovPerspective(dest->m_fDegFocal);
    m_iCurrent = m_iDestination;
  }
  m_iDestination = -1;
  return NodeAt(m_iCurrent);
}

// Ends a walk in progress, then takes the first bound link that touches the node. It fails, with a
// report, when no such link exists.
bool CKD_AnimatedCamera::TeleportTo(const CKD_Node* node) {
  if (m_iDestination >= 0) FinishWalk();
  const int n = IndexOf(node);
  if (n < 0) return false;
  int found = -1;
  bool atEnd = false;
  for (size_t i = 0; i < m_oLinks.size() && found < 0; ++i) {
    if (!m_oLinks[i].m_pObject) continue;
    if (m_oLinks[i].m_iTo == n) {
      found = static_cast<int>(i);
      atEnd = true;
    } else if (m_oLinks[i].m_iFrom == n) {
      found = static_cast<int>(i);
    }
  }
  if (found < 0) {
    CameraReport("cameralib::CKD_AnimatedCamera::TeleportTo", "link", "Failed teleporting to \"%s\"", node->m_szName);
    return false;
  }
  // Placed at the link's end when the node is its to-node, else its start.
  SetLink(found, atEnd);
  m_iCurrent = n;
  m_iDestination = -1;
  PlaceAnimator(m_fLinkTime);
  OnAnimationEvent(EVENT_TELEPORTED);
  return true;
}

// Prefers a direct link from the current node, then a link the other way played backwards, and
// otherwise teleports. True therefore means the move was accepted, not that a walk is running. The
// current node itself is refused.
bool CKD_AnimatedCamera::BeginWalkTo(const CKD_Node* node) {
  if (m_iLink < 0) return false;
  if (!node) {
    CameraReport("cameralib::CKD_AnimatedCamera::BeginWalkTo", "node", "No destination node");
    return false;
  }
  if (m_iDestination >= 0) {
    // Sent before FinishWalk, so a handler can still read the abandoned destination. The old walk
    // is completed first, then the camera jumps to the new node instead of walking.
    OnAnimationEvent(EVENT_REDIRECTED);
    FinishWalk();
    return TeleportTo(node);
  }
  const int n = IndexOf(node);
  if (n < 0 || n == m_iCurrent) return false;
  int forward = -1, backward = -1;
  for (size_t i = 0; i < m_oLinks.size(); ++i) {
    if (!m_oLinks[i].m_pObject) continue;
    if (forward < 0 && m_oLinks[i].m_iFrom == m_iCurrent && m_oLinks[i].m_iTo == n) forward = static_cast<int>(i);
    if (backward < 0 && m_oLinks[i].m_iFrom == n && m_oLinks[i].m_iTo == m_iCurrent) backward = static_cast<int>(i);
  }
  if (forward >= 0)
    SetLink(forward, false);
  else if (backward >= 0)
    SetLink(backward, true);
  else
    return TeleportTo(node);
  // Set after SetLink, so the clock is at the right end before Update treats the walk as running.
  m_iDestination = n;
  OnAnimationEvent(EVENT_WALK_STARTED);
  return true;
}

// Advances a linear clock, eases it, and uses the one eased fraction for pose, field of view and
// focus, which keeps them in step. Without a destination it only reports the current node's view
// and parent object.
void CKD_AnimatedCamera::Update(SKD_CameraData& d) {
  // Cleared each frame so that the camera's pose comes from its parent object alone.
  if (m_pCamera) m_pCamera->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
  if (const CKD_Node* current = NodeAt(m_iCurrent)) d.m_fFov = current->m_fDegFocal * kDegToRad;
  CKD_Camera::Update(d);
  d.m_bAttached = 1;
  if (m_iLink >= 0) d.m_pParentObject = m_oLinks[static_cast<size_t>(m_iLink)].m_pObject;
  const CKD_Node* from = NodeAt(m_iCurrent);
  const CKD_Node* to = NodeAt(m_iDestination);
  if (!m_pAnimator || !to || m_iLink < 0) return;
  const SKD_Link& link = m_oLinks[static_cast<size_t>(m_iLink)];
  const float len = link.m_fEnd - link.m_fStart;
  if (len > 1e-6f) {
    const float step = d.m_fUnscaledFrameTime * link.m_fSpeedFactor * m_fGlobalSpeedFactor;
    // The clock stays linear and unclamped; the eased time goes to the animator only. Feeding it
    // back would ease the motion twice.
    m_fLinkTime += m_bReverse ? -step : step;
    float u = (m_fLinkTime - link.m_fStart) / len;
    // Makes progress run from 0 to 1 in both directions. On a link from 2 to 6 in reverse, time 5
    // gives 0.75, turned into 0.25. Easing kind 1 makes that about 0.121, so the animator is
    // placed at 2 + 0.879 * 4, about 5.52.
    if (m_bReverse) u = 1.0f - u;
    const float f = Ease(EasingKind(), u);
    PlaceAnimator(link.m_fStart + (m_bReverse ? 1.0f - f : f) * len);
    const float fromFov = from ? from->m_fDegFocal : m_fGlobalDegFocal;
    // Blended in degrees and converted to radians last: from 45 to 30 at f = 0.25 gives 41.25
    // degrees.
    d.m_fFov = (fromFov + f * (to->m_fDegFocal - fromFov)) * kDegToRad;
    if (m_pFocusSink && m_pCamera) {
      const ORV::GMatrix& w = m_pCamera->GetWorldMatrix();
      const float fromDist = from ? from->m_fTargetDist : 3.0f;
      const float dist = fromDist + f * (to->m_fTargetDist - fromDist);
      // The focus lies on the camera's Z axis, at a distance blended between the two nodes. The
      // matrix is read after the animator was placed, so it follows this frame's pose.
      m_pFocusSink->m_vFocusPoint = w.GetTranslation() + w.GetZAxis() * dist;
    }
  }
  // The comparison is strict, so a clock exactly at the end runs one more frame. A link of no
  // length skips the motion and ends on its first update.
  const bool over = m_bReverse ? m_fLinkTime < link.m_fStart : m_fLinkTime > link.m_fEnd;
  if (over || !(len > 1e-6f)) {
    // Sent before FinishWalk, so the handler sees the reached node as the destination and the
    // departed one as current. A BeginWalkTo made inside the handler counts as a redirect and
    // teleports.
    OnAnimationEvent(EVENT_WALK_ENDED);
    FinishWalk();
  }
}

}  // namespace cameralib
