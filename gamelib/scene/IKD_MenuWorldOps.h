// IKD_MenuWorldOps: what the front-end scenes ask of their menu world:
// the render pipeline and environment of a scene, its named render scenes,
// its sun light, switching it on and off, clearing it, and its place among
// the engine's rendered worlds. CKD_MenuWorldOps does it for a render
// library world (the game's menu world) and keeps a plain engine world
// (tests, tools) to its enable flags. Race rendering may install its own.
#pragma once

#include <cstdint>

namespace ORV {
class CWorld;
}

class IKD_MenuWorldOps {
 public:
  virtual ~IKD_MenuWorldOps() = default;
  // The world joins (true) or leaves the rendered worlds.
  virtual void SetRendered(ORV::CWorld* world, bool rendered) = 0;
  virtual void CopyRenderValues(ORV::CWorld* world, const uint32_t values[3]) = 0;
  virtual void InitFromXML(ORV::CWorld* world, const char* pipeline, const char* environment) = 0;
  virtual void CreateScene(ORV::CWorld* world, const char* type, const char* name) = 0;
  virtual void SetupSunLight(ORV::CWorld* world, const char* name) = 0;
  virtual void SetEnabledAll(ORV::CWorld* world, int32_t state) = 0;
  virtual void ClearWorld(ORV::CWorld* world) = 0;
  // Whether a clear asked for has not reached the world yet (it happens at
  // the next synchronisation; a scene built before then would go with it).
  virtual bool IsClearPending(ORV::CWorld*) { return false; }
};

class CKD_MenuWorldOps : public IKD_MenuWorldOps {
 public:
  void SetRendered(ORV::CWorld* world, bool rendered) override;
  void CopyRenderValues(ORV::CWorld* world, const uint32_t values[3]) override;
  void InitFromXML(ORV::CWorld* world, const char* pipeline, const char* environment) override;
  void CreateScene(ORV::CWorld* world, const char* type, const char* name) override;
  void SetupSunLight(ORV::CWorld* world, const char* name) override;
  void SetEnabledAll(ORV::CWorld* world, int32_t state) override;
  void ClearWorld(ORV::CWorld* world) override;
  bool IsClearPending(ORV::CWorld* world) override;
};
