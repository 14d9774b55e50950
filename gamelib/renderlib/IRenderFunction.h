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
class CCamera;
class CRenderDevice;
}  // namespace ORV

namespace RenderLib {

class Base3dWorld;

class IRenderFunction : public ORV::Object {
 public:
  IRenderFunction() = default;
  unsigned GetClassId() const override = 0;
  // Render thread, with the scene's render camera; 1 on success.
  virtual int32_t Execute(ORV::CRenderDevice* device, ORV::CCamera* camera, float time, float elapsed) = 0;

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

// The function pipelines call just before their after effects: it resolves
// what the scene has drawn so far (colour targets and depth) so that the
// effects can read it.
class Class_LastBeforeAfterFX : public IRenderFunction {
 public:
  static constexpr uint32_t kResolveMask = 0x10007;
  unsigned GetClassId() const override;
  int32_t Execute(ORV::CRenderDevice* device, ORV::CCamera* camera, float time, float elapsed) override;
};

}  // namespace RenderLib
