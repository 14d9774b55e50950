/*
 * Turns the quads held by a mark manager into a draw call. Init chooses the manager for the kind,
 * fills the index buffer and sends the first vertices; LoadLook then picks the material by that
 * kind, so it belongs after Init. Render copies the manager's current buffer into the vertex
 * buffer before it draws, tries the material, and falls back to plain vertex colours if that draws
 * nothing. Both ways of drawing are given the same cached vertex declaration.
 */
#include "gamelib/racerender/marks/CKD_MarkDrawable.h"

#include <string>

#include "engine/render/GenericEffectMaterial.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "engine/scene/BoundingSphere.h"
#include "engine/scene/World.h"
#include "gamelib/racerender/worlds/RaceAidDrawing.h"
#include "gamelib/racerender/worlds/RaceSharedOps.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"
#include "orv/Report.h"

namespace ORV {

namespace {

// Used for the reports; LoadPicture itself is given the bare file name.
constexpr const char* kPictureFolder = "Gfx\\CarEffects\\Pictures\\";

// The world's 2-D texture of that name, or null.
const ITexture* WorldTexture(const CWorld* world, const char* name) {
  // The result is borrowed from the world's manager: the caller hands it on without releasing it.
  // The class test keeps out a texture of another type with the same name hash.
  if (!world) return nullptr;
  const uint64_t key = Hash64(name);
  const CTextureManager& textures = world->GetTextureManager();
  for (unsigned i = 0; i < textures.GetSize(); ++i) {
    const ITexture* t = textures.GetAt(i);
    if (t && t->GetClassId() == ClassId::CDX9Texture2d && t->GetId().GetNameHash() == key) return t;
  }
  return nullptr;
}

ITexture* LoadPicture(const char* file) { return RaceShared::LoadCarEffectPicture(file); }

// The skid mark: the generic material's textured vertex-colour technique.
CMaterial* MakeSkidMaterial(const CWorld* world) {
  CMaterial* material = CMaterialManager::Create(ClassId::CGenericEffectMaterial, MATERIAL_PIPELINE_GENERIC);
  auto* generic = dynamic_cast<CGenericEffectMaterial*>(material);
  // A null material also gives a null cast, so this covers both a failed creation and a wrong
  // type; just the second has something to release.
  if (!generic) {
    if (material) material->Release();
    Report("CKD_MarkDrawable: the skid mark's material could not be made\n");
    return nullptr;
  }
  generic->SelectTechniqueByName(TString<char>("TexturedVertexColor"));
  if (!generic->LoadEffect(TString<char>("Generic.fx"))) {
    Report("CKD_MarkDrawable: effect Generic.fx not found\n");
    material->Release();
    return nullptr;
  }
  if (const ITexture* own = WorldTexture(world, "CarSkid")) {
    generic->SetTexture(own, 0);
    return material;
  }
  ITexture* picture = LoadPicture("CarSkid.tga");
  if (!picture) {
    Report("CKD_MarkDrawable: picture %sCarSkid.tga not found\n", kPictureFolder);
    // If this one is missing too, the material is still returned, with no texture set.
    picture = LoadPicture("fire.dds");
  }
  if (picture) {
    generic->SetTexture(picture, 0);
    picture->Release();
  }
  return material;
}

// Furrows and stamps: the "SkidFurrow" effect with the scene's own
// material's pictures and values, or with the picture and its normal map.
CMaterial* MakeSurfaceMaterial(const CWorld* world, const char* sceneMaterial, const char* picture) {
  CMaterial* material = CMaterialManager::Create(ClassId::NGEffectMaterial, MATERIAL_PIPELINE_GENERIC);
  auto* effect = dynamic_cast<NGEffectMaterial*>(material);
  if (!effect || !effect->LoadEffect(TString<char>("SkidFurrow"), SInitEffectParams(), 0)) {
    Report("CKD_MarkDrawable: effect SkidFurrow not found\n");
    if (material) material->Release();
    return nullptr;
  }
  effect->SelectTechniqueByName("MainTechnique_2_0");
  const int own = world ? RaceShared::FindMaterialIndexByName(world->GetMaterialManager(), sceneMaterial) : -1;
  // A negative index or a material of another class leads on to the picture files below.
  if (const auto* scene = own >= 0 ? dynamic_cast<const INGMaterial*>(world->GetMaterialManager().GetAt(own)) : nullptr) {
    for (eMaterialResource r : {MR_Pass0_Texture, MR_NormalMapTexture, MR_NormalmapATexture})
      effect->SetResource(r, scene->GetResource(r));
    effect->CopyMatchingParams(*scene);
    return material;
  }
  for (eMaterialResource r : {MR_Pass0_Texture, MR_NormalMapTexture, MR_NormalmapATexture})
    effect->SetResource(r, nullptr);
  const std::string names[2] = {std::string(picture) + ".dds", std::string(picture) + "_n.dds"};
  ITexture* pictures[2] = {LoadPicture(names[0].c_str()), LoadPicture(names[1].c_str())};
  for (unsigned i = 0; i < 2; ++i)
    if (!pictures[i]) Report("CKD_MarkDrawable: picture %s%s not found\n", kPictureFolder, names[i].c_str());
  effect->SetResource(MR_Pass0_Texture, pictures[0]);
  effect->SetResource(MR_NormalMapTexture, pictures[1]);
  // The one normal map fills two slots, yet was loaded once and so is released once below.
  effect->SetResource(MR_NormalmapATexture, pictures[1]);
  for (ITexture* t : pictures)
    if (t) t->Release();
  return material;
}

}  // namespace

CKD_MarkDrawable::CKD_MarkDrawable() {
  SetName(TString<char>("Marks"));
  SetObjectCategory(this, "OverlayDynamic");
}

CKD_MarkDrawable::~CKD_MarkDrawable() {
  if (m_pMaterial) m_pMaterial->Release();
  if (m_pVertices) m_pVertices->Release();
  if (m_pIndices) m_pIndices->Release();
  if (m_pDeclaration) m_pDeclaration->Release();
}

bool CKD_MarkDrawable::Init(eKind kind, unsigned size) {
  // Cleared first, so that each early return below leaves Render drawing nothing. A refused size
  // returns before the old buffers are released.
  m_bReady = false;
  m_eKind = kind;
  const bool made = kind == kStamps ? m_oStamps.Init(size) : m_oRing.Init(size, kind == kFurrow);
  if (!made) return false;
  const ORV_MarkRing& marks = Marks();
  if (m_pVertices) m_pVertices->Release();
  if (m_pIndices) m_pIndices->Release();
  m_pVertices = CVertexBufferManager::Create(CDX9VertexBufferUVCNXYZ::kClassId, marks.GetVertexCount(), nullptr,
                                             MEMPOOL_MANAGED);
  const std::vector<uint16_t>& indices = marks.GetIndices();
  m_pIndices = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, static_cast<unsigned>(indices.size()),
                                           MEMPOOL_MANAGED);
  // The lock comes last in the test, so a failed return does not leave the index buffer locked.
  if (!m_pVertices || !m_pIndices || !m_pIndices->Lock(BUFFERLOCK_WRITE)) return false;
  for (unsigned i = 0; i < indices.size(); ++i) m_pIndices->SetIndex(i, indices[i]);
  m_pIndices->Unlock();
  // The marks lie wherever the bike rode: never culled.
  SetLocalBoundingSphere(CBoundingSphere(GVector3(0.0f, 0.0f, 0.0f), 1000000.0f));
  SetLocalMatrix(GMatrix(IdentityFlag));
  // The first upload also shows that the vertex buffer can be locked before the drawable counts as
  // ready.
  m_bReady = Upload();
  return m_bReady;
}

bool CKD_MarkDrawable::LoadLook(const CWorld* world) {
  // Each branch below overwrites the released pointer, with null on failure, so the destructor
  // cannot release the old material a second time.
  if (m_pMaterial) m_pMaterial->Release();
  switch (m_eKind) {
    case kSkid: m_pMaterial = MakeSkidMaterial(world); break;
    case kFurrow: m_pMaterial = MakeSurfaceMaterial(world, "Furrow_Sand", "Furrow"); break;
    default: m_pMaterial = MakeSurfaceMaterial(world, "Furrow_Stamp", "stamp"); break;
  }
  return m_pMaterial != nullptr;
}

bool CKD_MarkDrawable::Upload() const {
  if (!m_pVertices || !m_pVertices->Lock(BUFFERLOCK_WRITE)) return false;
  const ORV_MarkRing& marks = Marks();
  const unsigned buffer = marks.GetCurrentBuffer();
  for (unsigned i = 0; i < marks.GetVertexCount(); ++i) {
    const GVector3 p = marks.GetPosition(buffer, i);
    const uint32_t c = marks.GetColour(buffer, i);
    const GVector2 uv = marks.GetUV(buffer, i);
    m_pVertices->SetXYZ(i, p.x, p.y, p.z);
    m_pVertices->SetU0V0(i, uv.x, uv.y);
    m_pVertices->SetN(i, 0.0f, 1.0f, 0.0f);
    // The colour is packed as alpha, red, green, blue from the top byte: 0x80FF0000 becomes red 1,
    // green 0, blue 0 and alpha 128/255, about 0.5.
    m_pVertices->SetC(i, static_cast<float>((c >> 16) & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                      static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>(c >> 24) / 255.0f);
  }
  m_pVertices->Unlock();
  return true;
}

void CKD_MarkDrawable::Render(const CRenderDeviceStateContext& context, const CCamera*, uint32_t) const {
  // The tests run from left to right, so a hidden or unready drawable skips the copy; m_uDrawn
  // then keeps the count of the last draw.
  if (!m_bReady || IsHidden() || !Upload()) return;
  const unsigned indices = static_cast<unsigned>(Marks().GetIndices().size());
  const bool strip = m_eKind != kStamps;
  // A strip adds a triangle with each index after the first two, a list takes three for each: 12
  // indices make 10 or 4.
  const unsigned primitives = strip ? indices - 2 : indices / 3;
  // A material that cannot begin (its effect lost) leaves the untextured
  // drawing below.
  if (m_pMaterial && DrawWithMaterial(context, primitives)) {
    m_uDrawn = primitives;
    return;
  }
  if (RaceAidDrawing::DrawIndexed(context, m_pVertices, m_pIndices, &m_pDeclaration,
                                  strip ? MESHPRIMITIVE_TRIANGLESTRIP : MESHPRIMITIVE_TRIANGLELIST,
                                  Marks().GetVertexCount(), primitives, 0xFFFFFFFFu))
    m_uDrawn = primitives;
}

bool CKD_MarkDrawable::DrawWithMaterial(const CRenderDeviceStateContext& context, unsigned primitives) const {
  CRenderDevice* device = context.GetRenderDevice();
  if (!device) return false;
  // Made once and kept for later frames. A failure returns before the render states and transform
  // are touched, and Render takes its other path.
  if (!m_pDeclaration) {
    CGrowableArray<IVertexBuffer*> layout;
    layout.push_back(m_pVertices);
    CVertexDeclaration* made = nullptr;
    if (device->CreateVertexDeclaration(layout, nullptr, m_pIndices, made) != RENDERDEVICE_SUCCESS) return false;
    m_pDeclaration = made;
  }
  // Blended over the ground, both faces, leaving the depth as the track
  // wrote it (the furrows' effect sets the same in its pass).
  CRenderDeviceStateContext states(device);
  // Render state values travel as pointers, so small integers are cast to that type; the nullptr
  // below is the value 0.
  auto word = [](uintptr_t v) { return reinterpret_cast<void*>(v); };
  states.SetRenderState(RS_ALPHABLENDENABLE, word(1), 0);
  states.SetRenderState(RS_SRCBLEND, word(BLEND_SRCALPHA), 0);
  states.SetRenderState(RS_DESTBLEND, word(BLEND_INVSRCALPHA), 0);
  states.SetRenderState(RS_CULLMODE, word(0), 0);
  states.SetRenderState(RS_ZWRITEENABLE, nullptr, 0);
  // Saved to be put back after drawing: the marks need the identity transform, while the caller's
  // must still hold for whatever is drawn next.
  const GMatrix world = device->GetTransform(TRANSFORM_WORLD);
  device->SetTransform(TRANSFORM_WORLD, GMatrix(IdentityFlag));
  CGrowableArray<IVertexBuffer*> streams;
  streams.push_back(m_pVertices);
  device->SetVertexBuffers(streams);
  device->SetIndexBuffer(m_pIndices);
  device->SetInstanceBuffer(nullptr, 0, 1, 1);
  device->SetVertexDeclaration(m_pDeclaration);
  const eMeshPrimitiveType type = m_eKind == kStamps ? MESHPRIMITIVE_TRIANGLELIST : MESHPRIMITIVE_TRIANGLESTRIP;
  const int passes = m_pMaterial->BeginMaterial(states);
  // A negative count is turned to 0 before the cast; as a 32-bit unsigned, -1 would be 4294967295
  // passes.
  for (unsigned pass = 0; pass < static_cast<unsigned>(passes > 0 ? passes : 0); ++pass) {
    m_pMaterial->BeginPass(pass, states);
    device->DrawIndexedPrimitive(type, 0, 0, Marks().GetVertexCount(), 0, primitives);
    m_pMaterial->EndPass();
  }
  m_pMaterial->EndMaterial(states);
  // Reached with no passes too, so the transform is restored before Render draws the untextured
  // way.
  device->SetTransform(TRANSFORM_WORLD, world);
  states.CloseContext();
  return passes > 0;
}

}  // namespace ORV
