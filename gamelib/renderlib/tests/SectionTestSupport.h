// Scene objects for the section tests on the recording device: effect
// materials loaded from the project's effect files (copied into the
// fixture's scratch data folder), meshes of one triangle, models holding
// them, and render items over them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/render/IndexBuffer.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/SceneRegistration.h"
#include "orv/ClassIds.h"

namespace RenderLib {

// Builds effect materials, one-triangle meshes, models and a camera for section tests, and keeps
// their references in one list. SetUp prepares the resource cache, registers the classes and
// copies the effect files before a test asks for a material. The factory methods pass what they
// create through Own, so a test borrows the returned pointers and must not release them. TearDown
// unbinds the device and then releases the list before the base fixture goes.
class SectionObjectsTest : public ORV::ResourceCacheTest {
 protected:
  void SetUp() override {
#ifdef RENDERLIB_SOURCE_DIR
    // The final 1 replaces a value already set in the environment.
    setenv("ORV_SOURCE_DIR", RENDERLIB_SOURCE_DIR, 1);
#endif
    ORV::ResourceCacheTest::SetUp();
    ORV::RegisterMaterialClasses();
    ORV::RegisterSceneClasses();
    CopyEffect("GENERIC", "Media/Shaders/GENERIC.FXOBJ");
    CopyEffect("GENERICLIGHTING", "Media/Shaders/GENERICLIGHTING.FXOBJ");
    CopyEffect("BLURRING", "Media/Shaders/BLURRING.FXOBJ");
  }
  void TearDown() override {
    // The device's buffers and palette are unbound first, so it is not left pointing at objects
    // released below.
    device_->SetVertexBuffers(ORV::CGrowableArray<ORV::IVertexBuffer*>());
    device_->SetIndexBuffer(nullptr);
    device_->SetSkinMatrixPalette(nullptr);
    // One reference is given back per entry, in order of creation.
    for (ORV::Object* o : owned_) o->Release();
    owned_.clear();
    ORV::ResourceCacheTest::TearDown();
  }
  template <class T>
  T* Own(T* object) {
    // Null is not stored, so TearDown can call Release on each entry unchecked.
    if (object) owned_.push_back(object);
    return object;
  }
  // An effect material of the file ("Generic.fx") in the technique.
  ORV::NGEffectMaterial* Effect(const char* file, const char* technique) {
    auto* m = dynamic_cast<ORV::NGEffectMaterial*>(ORV::CMaterialManager::Create(ORV::ClassId::NGEffectMaterial));
    EXPECT_NE(nullptr, m);
    // EXPECT records the failure but carries on, so the null has to be caught here.
    if (!m) return nullptr;
    // Owned before loading, so a material whose effect fails to load is still released.
    Own(m);
    EXPECT_TRUE(m->LoadEffect(ORV::TString<char>(file), ORV::SInitEffectParams(), 0)) << file;
    m->SelectTechniqueByName(technique);
    return m;
  }
  // A material that is no effect material.
  ORV::CMaterial* Plain() { return Own(ORV::CMaterialManager::Create(ORV::ClassId::CGenericEffectMaterial)); }
  // Makes a right triangle in the z = 0 plane with corners (0,0,0), (1,0,0) and (0,1,0), indexed
  // 0, 1, 2. A null material leaves the mesh without one.
  ORV::CMesh* Mesh(ORV::CMaterial* material) {
    ORV::CMesh* mesh = Own(ORV::CMeshManager::Create());
    mesh->SetType(ORV::MESHPRIMITIVE_TRIANGLELIST);
    ORV::IVertexBuffer* vertices =
        ORV::CVertexBufferManager::Create(ORV::CDX9VertexBufferXYZ::kClassId, 3, nullptr, ORV::MEMPOOL_MANAGED);
    ORV::IIndexBuffer* indices = ORV::CIndexBufferManager::Create(ORV::CDX9IndexBuffer16::kClassId, 3, ORV::MEMPOOL_MANAGED);
    if (vertices->Lock(ORV::BUFFERLOCK_WRITE)) {
      vertices->SetXYZ(0, 0, 0, 0);
      vertices->SetXYZ(1, 1, 0, 0);
      vertices->SetXYZ(2, 0, 1, 0);
      vertices->Unlock();
    }
    if (indices->Lock(ORV::BUFFERLOCK_WRITE)) {
      for (unsigned i = 0; i < 3; ++i) indices->SetIndex(i, i);
      indices->Unlock();
    }
    mesh->AddVertexBuffer(vertices);
    mesh->AddIndexBuffer(indices);
    // The local references are dropped after both buffers are attached; from here the mesh keeps
    // them alive.
    vertices->Release();
    indices->Release();
    // The sphere is derived from the vertices, so this follows filling and attaching them.
    mesh->RecomputeBoundingSphere();
    if (material) mesh->AddMaterial(material);
    return mesh;
  }
  // The default position, 10 units along +z, is in front of the camera made by Camera() and
  // between its planes at 0.1 and 1000.
  ORV::CModel3d* Model(std::vector<ORV::CMesh*> meshes, ORV::GVector3 at = ORV::GVector3(0, 0, 10)) {
    auto* model = static_cast<ORV::CModel3d*>(Own(ORV::CModel3d::Create()));
    for (ORV::CMesh* mesh : meshes) model->AddMesh(mesh, true);
    model->SetTranslation(at);
    return model;
  }
  // A camera at the origin looking along +z.
  ORV::CCamera* Camera() {
    auto* camera = static_cast<ORV::CCamera*>(Own(ORV::CCamera::Create()));
    camera->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
    camera->SetProjPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
    camera->SetViewport(0, 0, 64, 48);
    return camera;
  }

  std::vector<ORV::Object*> owned_;
};

}  // namespace RenderLib
