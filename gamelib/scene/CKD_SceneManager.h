// CKD_SceneManager: dresses a world with the content of an XML scene file:
// static models, animated models with their animation lists, material
// texture overrides, visibility, random placement roots and a camera
// focal. It reads the file once into trees of scene objects, then binds
// them to a world's objects by name (loading missing model files), places
// them and applies the overrides. The grid scene and the crowd derive from
// it.
//
// The file is outside input: names are cut at 255 characters, models nest
// at most kMaxDepth deep and a file holds at most kMaxModels models; what
// lies beyond is reported and left out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/genericlib/IObject.h"

class CKD_AbsXmlElement;
class CKD_SceneAnimatedObject;
class CKD_SceneStaticObject;
class CRaceResourceHelper;
namespace ORV {
class CKD_RandomObjectPlacer;
class CWorld;
}  // namespace ORV

class CKD_SceneManager : public IObject {
 public:
  enum { kMaxDepth = 16, kMaxModels = 4096 };

  CKD_SceneManager();
  ~CKD_SceneManager() override;

  virtual bool Load(const char* fileName);
  virtual bool AddToWorld(ORV::CWorld* world);
  virtual bool AttachStaticObjects(ORV::CWorld* world);
  virtual bool AttachAnimatedObjects(ORV::CWorld* world);
  virtual bool PlaceStaticObjects(ORV::CWorld* world);
  virtual bool PlaceAnimatedObjects(ORV::CWorld* world);
  virtual bool ReadModelNames(CKD_AbsXmlElement* element, CKD_SceneStaticObject* object);
  virtual bool ReadAnimationsList(CKD_AbsXmlElement* element, CKD_SceneAnimatedObject* object);
  virtual bool ReadProperties(CKD_AbsXmlElement* element, CKD_SceneStaticObject* object);
  virtual bool ReadAnimatedModel(CKD_AbsXmlElement* element, CKD_SceneAnimatedObject* object);
  virtual bool ReadStaticModel(CKD_AbsXmlElement* element, CKD_SceneStaticObject* object);

  CKD_SceneAnimatedObject* FindAnimatedObject(const char* name) const;
  void StopAnimations();
  void UpdateAnimations(float dt);
  void DeleteAnimatedObjects();
  void DeleteStaticObjects();

  // The helper the objects load through (the process's one by default).
  void SetResources(CRaceResourceHelper* resources) { m_pResources = resources; }
  // Placement draws from this seed after each reset (tests); 0: the clock.
  void SetPlacerSeed(int32_t seed) { m_iPlacerSeed = seed; }

  const std::string& GetName() const { return m_name; }
  float GetCameraFocal() const { return m_cameraFocal; }
  ORV::CKD_RandomObjectPlacer* GetPlacer() const { return m_placer.get(); }
  unsigned GetStaticCount() const { return static_cast<unsigned>(m_staticObjects.size()); }
  unsigned GetAnimatedCount() const { return static_cast<unsigned>(m_animatedObjects.size()); }
  CKD_SceneStaticObject* GetStatic(unsigned i) const { return m_staticObjects[i]; }
  CKD_SceneAnimatedObject* GetAnimated(unsigned i) const { return m_animatedObjects[i]; }

 protected:
  void DeletePlacer();
  CRaceResourceHelper& Resources() const;

 private:
  bool ReadModel(CKD_AbsXmlElement* element, CKD_SceneStaticObject* object, bool animated, int depth);
  bool PlaceObjects(ORV::CWorld* world, CKD_SceneStaticObject* const* objects, size_t count);

  std::vector<CKD_SceneStaticObject*> m_staticObjects;
  std::vector<CKD_SceneAnimatedObject*> m_animatedObjects;
  std::string m_name;
  std::unique_ptr<ORV::CKD_RandomObjectPlacer> m_placer;
  float m_cameraFocal = 0.0f;
  CRaceResourceHelper* m_pResources = nullptr;
  int32_t m_iPlacerSeed = 0;
  int32_t m_iModelsRead = 0;
};
