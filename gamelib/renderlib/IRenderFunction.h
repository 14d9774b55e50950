// RenderLib::IRenderFunction: a named function a scene runs before or after
// its sections, or before or after one section binding. Concrete functions
// register in TRegistry<IRenderFunction> under the Hash32 of their name;
// the world creates them by that id and gives them itself, a user word (the
// binding's section, 0 for a scene's own functions) and the name.
#pragma once

#include <cstdint>

#include "orv/Object.h"
#include "orv/TString.h"

namespace ORV {
class CRenderDevice;
}

namespace RenderLib {

class Base3dWorld;
class CWorldScene;

class IRenderFunction : public ORV::Object {
 public:
  IRenderFunction() = default;
  unsigned GetClassId() const override = 0;
  // Runs the function for a scene (and the binding index it belongs to,
  // -1 for the scene's own).
  virtual void Execute(ORV::CRenderDevice* device, CWorldScene* scene, int32_t binding) = 0;

  void Setup(Base3dWorld* world, uintptr_t userWord, const char* name) {
    m_pWorld = world;
    m_uUserWord = userWord;
    m_sName = name ? name : "";
  }
  const ORV::TString<char>& GetName() const { return m_sName; }
  Base3dWorld* GetWorld() const { return m_pWorld; }
  // Pointer-wide: it holds a section's address.
  uintptr_t GetUserWord() const { return m_uUserWord; }

 private:
  ORV::TString<char> m_sName;
  Base3dWorld* m_pWorld = nullptr;
  uintptr_t m_uUserWord = 0;
};

// The library's marker function between the scene's passes and the after
// effects; it draws nothing itself.
class Class_LastBeforeAfterFX : public IRenderFunction {
 public:
  unsigned GetClassId() const override;
  void Execute(ORV::CRenderDevice*, CWorldScene*, int32_t) override {}
};

}  // namespace RenderLib
