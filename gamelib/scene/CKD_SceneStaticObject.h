// CKD_SceneStaticObject: one model of a scene file. It stands for an
// engine object of a world, found by its physical name (its file is loaded
// into the world when the name is missing), is placed on a null object or
// on a random child of a placement root, takes texture overrides on its
// materials and may be hidden. Scene objects form trees: a model's nested
// models are its children, and their engine objects hang under its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORV {
class CObject3d;
class CWorld;
class ITexture;
}  // namespace ORV
class CRaceResourceHelper;

class CKD_SceneStaticObject {
 public:
  struct SMaterialOverride {
    std::string material, defaultTexture, normalTexture, maskTexture;
    uint32_t rows = 0, columns = 0;
  };

  CKD_SceneStaticObject();
  virtual ~CKD_SceneStaticObject();
  CKD_SceneStaticObject(const CKD_SceneStaticObject&) = delete;
  CKD_SceneStaticObject& operator=(const CKD_SceneStaticObject&) = delete;

  // This object or the first of its subtree whose name matches, ignoring
  // letter case.
  virtual CKD_SceneStaticObject* FindByName(const char* name);
  // Binds the engine object (loading its file when needed) and the
  // children's; true when this one is bound.
  virtual bool Attach(ORV::CWorld* world);
  virtual void Detach();

  // Null leaves the value as it was.
  void SetName(const char* name);
  void SetPhysicalName(const char* name);
  void SetModelPosition(const char* name);
  void SetFileName(const char* name);
  const char* GetName() const { return m_name.c_str(); }
  const char* GetPhysicalName() const { return m_hasPhysical ? m_physicalName.c_str() : nullptr; }
  const char* GetModelPosition() const { return m_hasPosition ? m_modelPosition.c_str() : nullptr; }
  const char* GetFileName() const { return m_hasFile ? m_fileName.c_str() : nullptr; }

  void AddChild(CKD_SceneStaticObject* child);
  unsigned GetChildCount() const { return static_cast<unsigned>(m_children.size()); }
  CKD_SceneStaticObject* GetChild(unsigned i) const { return m_children[i]; }
  CKD_SceneStaticObject* GetParent() const { return m_parent; }

  // Kept only when some string or count is given.
  void AddMaterialOverride(const char* material, const char* defaultTexture, const char* normalTexture,
                           const char* maskTexture, uint32_t rows, uint32_t columns);
  const std::vector<SMaterialOverride>& GetMaterialOverrides() const { return m_overrides; }
  void SetVisible(bool visible, bool recursive);
  bool IsVisible() const { return m_visible; }
  bool ApplyVisibility();
  void SetFillPercent(int32_t percent) { m_fillPercent = percent; }
  int32_t GetFillPercent() const { return m_fillPercent; }

  // The model (or only its textures) into the world, under a handle this
  // object releases when it goes.
  bool LoadFileIntoWorld(const char* fileName, ORV::CWorld* world, bool texturesOnly);
  // On the placement child once, else on the model-position null object;
  // then the texture overrides; then the children.
  bool Place(ORV::CWorld* world);
  // The placement child the next Place uses (one reference; null clears).
  void SetPlacement(ORV::CObject3d* placement);
  bool ApplyMaterialOverride(const char* material, const ORV::ITexture* defaultTexture,
                             const ORV::ITexture* normalTexture, const ORV::ITexture* maskTexture);

  ORV::CObject3d* GetObject() const { return m_object; }
  // The helper that loads files (the process's one by default).
  void SetResources(CRaceResourceHelper* resources);

 protected:
  CRaceResourceHelper& Resources() const;

  std::string m_name, m_physicalName, m_modelPosition, m_fileName;
  bool m_hasPhysical = false, m_hasPosition = false, m_hasFile = false;
  ORV::CObject3d* m_object = nullptr;
  ORV::CObject3d* m_placement = nullptr;
  CKD_SceneStaticObject* m_parent = nullptr;
  std::vector<SMaterialOverride> m_overrides;
  bool m_visible = true;
  int32_t m_fillPercent = 0;
  std::vector<int32_t> m_loadedFiles;
  std::vector<CKD_SceneStaticObject*> m_children;
  CRaceResourceHelper* m_pResources = nullptr;
};
