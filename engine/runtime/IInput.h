// ORV::IInput: an input device object the input manager lists (the
// keyboard, the mouse). The devices' state lives in the input device layer
// (DX9InputManager.h); these objects only open and close their device.
#pragma once

#include "orv/Object.h"
#include "orv/OrvExport.h"

namespace ORV {

class CDX9InputManager;

class ORV_API IInput : public Object {
 public:
  virtual void Update() = 0;
  virtual bool Terminate() = 0;
  virtual void Retrieve() = 0;
  virtual bool Initialize() = 0;
  virtual bool IsActive() const = 0;
};

}  // namespace ORV
