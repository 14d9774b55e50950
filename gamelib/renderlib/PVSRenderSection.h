// RenderLib::PVSRenderSection and EnvmapPVSRenderSection: the passes of a
// track's static scenery. They take the world's source world (a PVS world)
// and hold the span of its object set between its first and last "Static"
// object. Each frame the PVS kind asks the source world, on the world's
// task scheduler, which of them the camera's sector sees; the answer turns
// into the section's own visibility flags at the next synchronisation and
// is used when the scene gives no flags of its own. The environment-map
// kind runs no query: its scene gives it flags per cube face.
#pragma once

#include "gamelib/renderlib/DefaultRenderSection.h"
#include "orv/GrowableArray.h"

namespace ORV {
class CPVSWorld;
}

namespace RenderLib {

class PVSRenderSection : public DefaultRenderSection {
 public:
  static constexpr uint32_t kClassId = ClassId::PVSRenderSection;
  PVSRenderSection() = default;
  ~PVSRenderSection() override;
  unsigned GetClassId() const override { return kClassId; }
  int32_t Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) override;
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;
  int32_t Update(ORV::CCamera* camera, float time, float elapsed) override;
  void Synchronize() override;
  // Holds the PVS world and takes its whole object set, or the span of
  // the named category when a name is given.
  virtual void SetPVSWorld(ORV::CPVSWorld* world, const char* category);

  bool IsInitialized() const { return m_bInitialized; }
  int32_t GetFirst() const { return m_iFirst; }
  int32_t GetLast() const { return m_iLast; }
  const std::vector<uint32_t>& GetVisibilityFlags() const { return m_oFlags; }

  // First and last object of the world's set whose category is name (-1
  // when none).
  static void FindCategoryRange(const ORV::CWorld* world, const char* name, int32_t& first, int32_t& last);

 protected:
  explicit PVSRenderSection(bool computeVisibility) : m_bComputeVisibility(computeVisibility) {}
  bool AdmitsStaticOnlyFromSource() const override { return true; }

 private:
  static void VisibilityTask(void* section);
  void RunVisibility();

  ORV::CGrowableArray<uint32_t> m_oVisible;
  ORV::CPVSWorld* m_pPVSWorld = nullptr;
  ORV::CCamera* m_pQueryCamera = nullptr;
  int32_t m_iFirst = -1;
  int32_t m_iLast = -1;
  std::vector<uint32_t> m_oFlags;
  bool m_bInitialized = false;
  bool m_bComputeVisibility = true;
};

class EnvmapPVSRenderSection : public PVSRenderSection {
 public:
  static constexpr uint32_t kClassId = ClassId::EnvmapPVSRenderSection;
  EnvmapPVSRenderSection() : PVSRenderSection(false) {}
  unsigned GetClassId() const override { return kClassId; }
};

}  // namespace RenderLib
