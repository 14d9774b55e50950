// CKD_BehaviourFactory: builds a behaviour from its parameter record by the
// record's class id; one per process, reached through Get().
#pragma once

#include "libs/camera/CKD_Behaviour.h"

namespace cameralib {

class CKD_BehaviourFactory {
 public:
  CKD_BehaviourFactory() = default;
  virtual ~CKD_BehaviourFactory();
  CKD_BehaviourFactory(const CKD_BehaviourFactory&) = delete;
  CKD_BehaviourFactory& operator=(const CKD_BehaviourFactory&) = delete;

  // The behaviour (its record set), or null with "Unknown Behaviour Type".
  virtual CKD_Behaviour* Create(const CKD_Behaviour::SKD_Params* params);
  // Tolerates null.
  virtual void Destroy(CKD_Behaviour* behaviour);

  static CKD_BehaviourFactory& Get();
  static void Install(CKD_BehaviourFactory* factory);
};

}  // namespace cameralib
