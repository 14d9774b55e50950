// CKD_AnimatedCamera: a camera that walks a graph of named nodes. Each link
// between two nodes is a stretch of a scene animation that carries a dummy
// object from one node to the other; the engine camera rides the dummy of
// the current link, so the animation moves it, while this camera advances
// the link's time with an easing curve, blends the field of view and the
// depth-of-field focus between the nodes and reports when a walk starts
// (0), ends (1), is redirected (2) or the camera teleports (3).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libs/camera/CKD_Camera.h"

class CKD_AbsXmlElement;

namespace ORV {
class CAnimation;
class CAnimationManager;
class CAnimator;
class CAnimatorManager;
class CCamera;
class CObject3d;
}  // namespace ORV

namespace cameralib {

class CKD_AnimatedCamera : public CKD_Camera {
 public:
  static constexpr int kNodeNameSize = 16;
  static constexpr int kLinkNameSize = 48;
  static constexpr int kMaxLinkTag = 31;
  // Nodes and links read from one graph at most.
  static constexpr size_t kMaxNodes = 256;
  static constexpr size_t kMaxLinks = 512;
  enum EEvent : int { EVENT_WALK_STARTED = 0, EVENT_WALK_ENDED = 1, EVENT_REDIRECTED = 2, EVENT_TELEPORTED = 3 };

  struct SKD_Params : CKD_Camera::SKD_Params {
    float m_fAspectRatio = 4.0f / 3.0f;
    int32_t m_iEasing = 0;
  };
  struct CKD_Node {
    char m_szName[kNodeNameSize] = {};
    float m_fDegFocal = 45.0f;
    uint64_t m_uNameHash = 0;
    float m_fTargetDist = 3.0f;
  };
  struct SKD_Link {
    char m_szName[kLinkNameSize] = {};
    int m_iFrom = -1;  // node indices
    int m_iTo = -1;
    ORV::CObject3d* m_pObject = nullptr;
    float m_fStart = 0.0f;
    float m_fEnd = 0.0f;
    float m_fSpeedFactor = 1.0f;
  };

  CKD_AnimatedCamera();
  ~CKD_AnimatedCamera() override;

  void Update(SKD_CameraData& d) override;
  virtual void OnAnimationEvent(int) {}

  bool LoadFromXML(const char* file, const char* scene);
  void BindResources(ORV::CAnimationManager* animations, ORV::CAnimatorManager* animators);
  void ReleaseResources();
  void BindCamera(ORV::CCamera* camera);
  void Unbind();
  bool BeginWalkTo(const CKD_Node* node);
  bool TeleportTo(const CKD_Node* node);
  const CKD_Node* FindNode(const char16_t* name) const;
  const CKD_Node* FindNode(const char* name) const;
  bool HasActiveNode() const;
  const CKD_Node* FinishWalk();

  const CKD_Node* GetCurrentNode() const { return NodeAt(m_iCurrent); }
  const CKD_Node* GetDestination() const { return NodeAt(m_iDestination); }
  const CKD_Node* GetDefaultNode() const { return NodeAt(m_iDefault); }
  const std::vector<CKD_Node>& GetNodes() const { return m_oNodes; }
  const std::vector<SKD_Link>& GetLinks() const { return m_oLinks; }
  const std::string& GetAnimationName() const { return m_sAnimation; }
  float GetLinkTime() const { return m_fLinkTime; }
  bool IsReverse() const { return m_bReverse; }
  void SetFocusSink(SKD_DofParams* sink) { m_pFocusSink = sink; }

  // The easing curves, x clamped to 0..1.
  static float Ease(int kind, float x);

 private:
  const CKD_Node* NodeAt(int i) const {
    return i >= 0 && static_cast<size_t>(i) < m_oNodes.size() ? &m_oNodes[static_cast<size_t>(i)] : nullptr;
  }
  int IndexOf(const CKD_Node* node) const;
  void SetLink(int link, bool reverse);
  void PlaceAnimator(float time);
  void ReadNodes(CKD_AbsXmlElement* parent, int depth);
  int EasingKind() const;

  std::string m_sAnimation;
  float m_fGlobalDegFocal = 45.0f;
  float m_fNear = 0.05f;
  float m_fFar = 80.0f;
  float m_fGlobalSpeedFactor = 1.0f;
  std::vector<CKD_Node> m_oNodes;
  int m_iDefault = -1;
  int m_iCurrent = -1;
  int m_iDestination = -1;
  ORV::CAnimation* m_pAnimation = nullptr;
  ORV::CAnimator* m_pAnimator = nullptr;
  std::vector<SKD_Link> m_oLinks;
  int m_iLink = -1;
  ORV::CCamera* m_pCamera = nullptr;
  float m_fLinkTime = 0.0f;
  bool m_bReverse = false;
  SKD_DofParams* m_pFocusSink = nullptr;
};

}  // namespace cameralib
