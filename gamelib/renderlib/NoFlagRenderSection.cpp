/*
 * Draws its objects one by one, without a plug-in list, using a constant blend factor that changes
 * from frame to frame.
 */
#include "gamelib/renderlib/NoFlagRenderSection.h"

#include "engine/scene/Object3d.h"

namespace RenderLib {

int32_t NoFlagRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>*,
                                    float, float) {
  if (!IsRenderEnabled() || HaveObjectsChanged()) return 1;
  // After 250 comes 255 % 255 = 0. The level advances even without a device.
  m_uBlinkLevel = (m_uBlinkLevel + 5) % 255;
  if (!device) return 1;
  ORV::CRenderDeviceStateContext states(device);
  auto word = [](uintptr_t v) { return reinterpret_cast<void*>(v); };
  // Repeats the level in all four bytes: 5 becomes 0x05050505.
  states.SetRenderState(ORV::RS_BLENDFACTOR, word(m_uBlinkLevel * 0x01010101u), 0);
  states.SetRenderState(ORV::RS_ALPHABLENDENABLE, word(1), 0);
  states.SetRenderState(ORV::RS_SRCBLEND, word(ORV::BLEND_BLENDFACTOR), 0);
  states.SetRenderState(ORV::RS_DESTBLEND, word(ORV::BLEND_INVBLENDFACTOR), 0);
  for (unsigned i = 0; i < GetObjects().GetSize(); ++i) GetObjects().GetAt(i)->Render(states, camera, 0);
  states.CloseContext();
  return 1;
}

}  // namespace RenderLib
