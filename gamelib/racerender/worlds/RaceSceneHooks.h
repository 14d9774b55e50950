// The race scenes' render hooks: the functions the race pipeline names
// before and after a scene or a section binding. The world's scenes make
// them by name from the render-function registry. "PreWholeRender" clears
// the race scene's targets before anything is drawn; the other three have
// nothing to do and report success.
#pragma once

#include "gamelib/renderlib/IRenderFunction.h"

namespace RaceRender {

class Class_PreStaticRender : public RenderLib::IRenderFunction {
 public:
  static uint32_t Id();
  unsigned GetClassId() const override { return Id(); }
  int32_t Execute(ORV::CRenderDevice*, ORV::CCamera*, float, float) override { return 1; }
};

class Class_PostStaticRender : public RenderLib::IRenderFunction {
 public:
  static uint32_t Id();
  unsigned GetClassId() const override { return Id(); }
  int32_t Execute(ORV::CRenderDevice*, ORV::CCamera*, float, float) override { return 1; }
};

class Class_PreWholeRender : public RenderLib::IRenderFunction {
 public:
  static uint32_t Id();
  unsigned GetClassId() const override { return Id(); }
  // Clears the race world's scene targets (a world of another class is
  // left alone).
  int32_t Execute(ORV::CRenderDevice* device, ORV::CCamera*, float, float) override;
};

class Class_PostWholeRender : public RenderLib::IRenderFunction {
 public:
  static uint32_t Id();
  unsigned GetClassId() const override { return Id(); }
  int32_t Execute(ORV::CRenderDevice*, ORV::CCamera*, float, float) override { return 1; }
};

}  // namespace RaceRender
