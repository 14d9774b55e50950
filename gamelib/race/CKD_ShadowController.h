// CKD_ShadowController: the process-wide shadow job. It holds the shadow
// parameter records the race and the menus hand to the shadow-map section:
// a default record, a second one, the starting-grid record, and a double
// buffer indexed by the job's write and read indices. The update side
// writes the write-slot record; at every synchronisation the job copies
// the read slot (what the update side just finished) into the new write
// slot, so each frame starts from the latest values.
//
// It is made on first use with a thread manager, which owns it from then
// on; until then GetInstance() answers null and the view manager's shadow
// step does nothing. The TV range rule of the view manager lives here too.
#pragma once

#include "engine/runtime/ThreadSync.h"
#include "gamelib/renderlib/SceneEnvSettings.h"

namespace ORV {
class CMaterialManager;
class CThreadManager;
}  // namespace ORV

struct SKD_ShadowRange {
  float m_fNear = 0.2f;
  float m_fAdjustedNear = 0.2f;
  float m_fAdjustedFar = 0.0f;
};

class CKD_ShadowController : public ORV::SyncPointJob {
 public:
  using ShadowParams = RenderLib::SceneEnvSettings::SShadowParams;

  // The controller when one exists, else null.
  static CKD_ShadowController* GetInstance();
  // The controller, made and registered with the thread manager on first
  // use (null only when memory is short).
  static CKD_ShadowController* GetInstance(ORV::CThreadManager& manager);

  // The shadow range of a TV view: a camera at distance b from the bike
  // with a field of view of fovDegrees.
  static SKD_ShadowRange TvRange(float b, float fovDegrees);

  CKD_ShadowController(uint32_t firstBuffer, uint32_t secondBuffer);
  ~CKD_ShadowController() override;

  bool SynchronizeMT() override;

  // Update side: the record this frame fills; render side: the one it reads.
  ShadowParams& GetWriteParams() { return m_aoBuffer[m_uFirstBuffer & 1]; }
  const ShadowParams& GetReadParams() const { return m_aoBuffer[m_uSecondBuffer & 1]; }
  ShadowParams& GetDefaultParams() { return m_oDefault; }
  ShadowParams& GetSecondParams() { return m_oSecond; }
  ShadowParams& GetGridParams() { return m_oGrid; }

  // Writes the write slot's depth-slope bias (start and end depth bias) as
  // "g_v2DepthSlopeBias" into every effect material of the manager.
  void ApplyDepthSlopeBias(ORV::CMaterialManager& materials) const;

 private:
  ShadowParams m_oDefault;
  ShadowParams m_oSecond;
  ShadowParams m_oGrid;
  ShadowParams m_aoBuffer[2];
};
