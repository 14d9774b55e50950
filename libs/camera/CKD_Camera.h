// CKD_Camera: the camera base. A camera is built from a parameter record
// (owned by its loader, which must outlive it), owns up to 32 behaviours
// made from the record's behaviour records, keeps four after-effect
// configurations (one per after-effect context) and knows the set it
// belongs to. Its own per-frame work writes the record's clip distances,
// resets the display flags and copies the context's after-effect settings
// into the frame's sinks; each concrete camera then writes the view.
#pragma once

#include <cstdint>

#include "libs/camera/CKD_AfterEffectsConfig.h"
#include "libs/camera/CKD_Behaviour.h"
#include "libs/camera/CKD_CameraLibObj.h"

namespace cameralib {

struct SKD_CameraData;
class CKD_CameraSet;

// What a set asks of GetTransition when its current child changes.
struct SKD_TransitionRequest {
  float m_fDuration = 2.0f;
  uint8_t m_bTwoWay = 0;  // ask the reverse question too
  int32_t m_iMode = 1;    // 0 linear, 1 horizontal arc, 2 spherical arc
  int32_t m_iSpare = 1;
};

class CKD_Camera : public CKD_CameraLibObj {
 public:
  static constexpr int kMaxBehaviours = 32;
  static constexpr int kNameSize = 128;
  static constexpr int kAfxNameSize = 64;
  static constexpr int kContexts = 4;

  enum EMode : int32_t {
    MODE_NONE = 0,
    MODE_TV = 1,
    MODE_REAR_NEAR = 2,
    MODE_REAR_FAR = 3,
    MODE_INSIDE = 4,
    MODE_RIDER_FELL = 5,
    MODE_COUNT = 6,
  };

  // The parameter head every camera record starts with. Behaviour records
  // are an array of pointers with its count (the loader's storage).
  struct SKD_Params {
    SKD_Params();
    // Stores the name's hash and a copy of the name; a name that does not
    // fit (with its terminator) in the field is cut to 127 characters and
    // reported.
    void SetName(const char* name);
    // The first behaviour record of that class id, or null.
    const CKD_Behaviour::SKD_Params* FindBehaviourParams(uint32_t classId) const;

    uint32_t m_uiClassId = 0;
    float m_fNearPlane = 0.1f;
    float m_fFarPlane = 3000.0f;
    char m_szCameraName[kNameSize] = {};
    uint32_t m_uiNameHash = 0;
    char m_szAfxVirtualCameraName[kAfxNameSize] = {};
    uint32_t uiBehaviourCount = 0;
    CKD_Behaviour::SKD_Params** m_oBehaviours = nullptr;
  };

  CKD_Camera();
  ~CKD_Camera() override;

  virtual void Update(SKD_CameraData& d);
  virtual void Activate(SKD_CameraData& d);
  virtual void Deactivate(SKD_CameraData& d);
  virtual void ApplyBehaviours(SKD_CameraData& d);
  virtual CKD_Camera* FindChildByHash(uint32_t) { return nullptr; }
  virtual CKD_Camera* FindChild(const char*) { return nullptr; }
  virtual int32_t GetMode() const { return MODE_NONE; }
  virtual void SetData(SKD_CameraData*) {}
  virtual void ResolveReferences(CKD_Camera*) {}
  virtual bool IsSet() const { return false; }
  // (Re)creates the behaviours from the parameter record.
  virtual void Build();
  // Asks the parent set; no transition without one.
  virtual bool GetTransition(CKD_Camera* from, CKD_Camera* to, SKD_TransitionRequest& request);

  uint32_t GetClassId() const { return m_pParams ? m_pParams->m_uiClassId : 0; }
  const SKD_Params* GetParams() const { return m_pParams; }
  void SetParams(const SKD_Params* params) { m_pParams = params; }
  // The record's name ("" without a record).
  const char* GetName() const { return m_pParams ? m_pParams->m_szCameraName : ""; }
  uint32_t GetNameHash() const { return m_pParams ? m_pParams->m_uiNameHash : 0; }

  // False (and the behaviour not taken) when the list is full or null.
  bool AddBehaviour(CKD_Behaviour* behaviour);
  int GetBehaviourCount() const { return m_iBehaviours; }
  CKD_Behaviour* GetBehaviour(int i) const { return i >= 0 && i < m_iBehaviours ? m_apBehaviours[i] : nullptr; }
  void DestroyBehaviours();

  // The configuration of a context (an out-of-range context reads 0).
  CKD_AfterEffectsConfig& GetAfterEffects(uint32_t context) { return m_aoAfx[context < kContexts ? context : 0]; }

  CKD_CameraSet* GetParent() const { return m_pParent; }
  void SetParent(CKD_CameraSet* parent) { m_pParent = parent; }

 protected:
  const SKD_Params* m_pParams = nullptr;
  int m_iBehaviours = 0;
  CKD_Behaviour* m_apBehaviours[kMaxBehaviours] = {};
  CKD_AfterEffectsConfig m_aoAfx[kContexts];
  CKD_CameraSet* m_pParent = nullptr;
};

// Copies a name into a fixed field of `size` bytes, always terminated;
// true when it had to be cut.
bool CopyBoundedName(char* field, int size, const char* name);

}  // namespace cameralib
