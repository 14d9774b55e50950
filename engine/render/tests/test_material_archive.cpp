// Material records in "GARCHIVE" archives: every class round-trips under an
// engine stream context, its effect and textures found again through the
// resource pack saved beside it; damaged records fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MemoryOutputStream.h"
#include "MaterialTestSupport.h"
#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/DualPassEffectMaterial.h"
#include "engine/render/GenericEffectMaterial.h"
#include "engine/render/GenericLightingEffectMaterial.h"
#include "engine/render/HeatDistorsionEffectMaterial.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/NGParticleEffectMaterial.h"
#include "engine/render/ParticleEffectMaterial.h"
#include "engine/render/SkinningLightingEffectMaterial.h"
#include "engine/render/SphereEnvEffectMaterial.h"
#include "engine/render/TextureArchive.h"
#include "orv/Archive.h"
#include "orv/Stream.h"
#include "orv/TypeRegistry.h"

namespace ORV {
namespace {

using Bytes = std::vector<uint8_t>;

// A test saves materials into one byte block and the resource pack into another, then loads the
// pack first so that the materials can find their effects and textures in it. The context ties the
// two together: it holds the pack, and both archives carry it. Contexts, textures and materials
// are counted by reference, and the tests release what the helpers hand out.
class MaterialArchive : public MaterialTest {
 protected:
  static void SetUpTestSuite() {
    MaterialTest::SetUpTestSuite();
    // The pack's archive holds textures, so their types have to be registered before any pack is
    // saved or loaded.
    RegisterTextureArchiveTypes();
    // The heat-distortion and volumetric particle materials have no entry of
    // their own in the engine's registry; their records are written here
    // under their class ids to check them.
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.Register(MakeCountedTypeInfo<CHeatDistorsionEffectMaterial>(
        ClassId::CHeatDistorsionEffectMaterial, 1, &CreateFor<CHeatDistorsionEffectMaterial>));
    registry.Register(MakeCountedTypeInfo<CNGParticleEffectMaterial>(ClassId::CNGParticleEffectMaterial, 1,
                                                                     &CreateFor<CNGParticleEffectMaterial>));
  }
  template <class T>
  static void* CreateFor(IAllocator*) {
    // The cast to T* comes before the conversion to void*, so the registry receives the address of
    // the T object itself, even if Create returns a pointer to a base class.
    return static_cast<T*>(T::Create());
  }
  void SetUp() override {
    MaterialTest::SetUp();
    // The effect files are put in place before the test body runs, since materials look for them
    // both when made and when loaded.
    for (const char* stem : {"GENERIC", "GENERICLIGHTING", "SKINNINGLIGHTING", "SPHEREENV", "DUALPASS",
                             "HEATDISTORTION", "GENERICPARTICLE", "NGPARTICLE"})
      CopyProjectEffect(stem);
    // Tests load this one as "NGArchive.fxobj"; one of them writes it again with more parameters.
    WriteEffect("NGARCHIVE", kTwoTechniqueEffect);
  }

  // Returns a context that the caller releases. The pack handed out is borrowed: it is kept by the
  // context and must not be used after the context is gone.
  DX9EngineStreamContext* NewContext(DX9ResourcePack** pack) {
    *pack = static_cast<DX9ResourcePack*>(DX9ResourcePack::Create());
    auto* context = static_cast<DX9EngineStreamContext*>(DX9EngineStreamContext::Create());
    context->Initialize(device_, *pack, eENDIANNESS_LITTLE);
    (*pack)->Release();  // the context holds it
    return context;
  }
  // Makes a 2 by 2 texture filled with a single colour, so that reading one texel is enough to
  // tell which texture came back. The caller releases it.
  ITexture* Texture(uint32_t colour) {
    auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    EXPECT_EQ(TEXRESULT_SUCCESS,
              t->Initialize(2, 2, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
    SLockedRect r{};
    EXPECT_EQ(TEXRESULT_SUCCESS, t->LockSurface(&r, TEXLOCK_READWRITE, 0, 0));
    // Rows are stepped by the pitch the lock returned, not by 8 bytes, because a surface may pad
    // its rows.
    for (unsigned y = 0; y < 2; ++y)
      for (unsigned x = 0; x < 2; ++x) std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &colour, 4);
    t->UnlockSurface(0, 0);
    return t;
  }
  // Reads the first texel of the first surface. A missing texture or a failed read gives
  // 0xDEADBEEF, which is none of the colours used here, so the comparison fails with a visible
  // value instead of a crash.
  static uint32_t Texel(const ITexture* t) {
    pl::gfx::Image image;
    if (!t || !t->GetNativeTexture() || pl::gfx::Failed(pl::gfx::ReadTexture(t->GetNativeTexture(), &image)))
      return 0xDEADBEEFu;
    uint32_t v;
    std::memcpy(&v, image.surfaces[0].data.data(), 4);
    return v;
  }

  // The materials' archive, then the pack's archive (saving the materials
  // fills the pack).
  void Save(const std::vector<CMaterial*>& materials, Bytes* records, Bytes* packBytes, bool withContext = true) {
    // Borrowed from the context, which has to live until the pack itself has been written below.
    DX9ResourcePack* pack;
    DX9EngineStreamContext* context = NewContext(&pack);
    {
      Archive archive;
      // Leaving the context out lets a test check that the save then reports an error.
      if (withContext) archive.SetContext(context, kEngineStreamContextId);
      MemoryOutputStream out;
      ASSERT_EQ(eARCHIVE_OK, archive.BeginSave(out));
      for (CMaterial* m : materials) archive.SaveObject(m, ClassId::CMaterial);
      // Taken after the last object and before the save is closed. It is kept for the test to
      // judge, because some tests expect a failure.
      lastSave_ = archive.GetLastResult();
      archive.EndSave();
      *records = out.data;
    }
    // With a null packBytes the pack is not written, for tests that load without its contents.
    if (packBytes) {
      Archive archive;
      archive.SetContext(context, kEngineStreamContextId);
      MemoryOutputStream out;
      ASSERT_EQ(eARCHIVE_OK, archive.BeginSave(out));
      // The pack is written as its base type, but loading names the concrete class.
      archive.SaveObject(static_cast<ResourcePackBase*>(pack), ClassId::ResourcePackBase);
      EXPECT_EQ(eARCHIVE_OK, archive.GetLastResult());
      archive.EndSave();
      *packBytes = out.data;
    }
    context->Release();
  }

  // A context whose pack is loaded from packBytes (when given); the caller
  // releases it.
  DX9EngineStreamContext* LoadPack(const Bytes* packBytes) {
    DX9ResourcePack* pack;
    DX9EngineStreamContext* context = NewContext(&pack);
    // Without bytes the context gets an empty pack, in which no effect or texture can be found.
    if (packBytes) {
      Archive archive;
      archive.SetContext(context, kEngineStreamContextId);
      MemoryInputStream in(packBytes->data(), static_cast<unsigned>(packBytes->size()));
      EXPECT_EQ(eARCHIVE_OK, archive.BeginLoad(in));
      // Fills the pack that already exists instead of creating another one, since the context
      // holds this very object and the materials will search it.
      EXPECT_EQ(eARCHIVE_OK, archive.LoadDynamicExternal(pack, ClassId::DX9ResourcePack, pack));
      archive.EndLoad();
      archive.Clear();
    }
    return context;
  }

  // Loads the materials (each with one reference for the caller).
  eArchiveResult Load(const Bytes& records, DX9EngineStreamContext* context, std::vector<CMaterial*>& out,
                      unsigned count) {
    // The archive is local, so nothing it holds is left for the caller except the references taken
    // below.
    Archive archive;
    archive.SetContext(context, kEngineStreamContextId);
    MemoryInputStream in(records.data(), static_cast<unsigned>(records.size()));
    eArchiveResult r = archive.BeginLoad(in);
    // Stops at the first failure. What was loaded before it stays in out, and the caller has to
    // release it even when the result is an error.
    for (unsigned i = 0; i < count && r == eARCHIVE_OK; ++i) {
      CMaterial* m = nullptr;
      r = archive.LoadObject(m, ClassId::CMaterial);
      // Checked apart from the result, so an object that came back along with an error is still
      // handed over.
      if (m) {
        // The archive lets go of its objects in Clear below; without this reference the pointers
        // in out would dangle.
        m->AddRef();
        out.push_back(m);
      }
    }
    archive.EndLoad();
    archive.Clear();
    return r;
  }
  // Loads against a context made for this call only. It is released before returning, so the
  // materials must keep their effects and textures alive by themselves.
  eArchiveResult Load(const Bytes& records, const Bytes* packBytes, std::vector<CMaterial*>& out, unsigned count) {
    DX9EngineStreamContext* context = LoadPack(packBytes);
    const eArchiveResult r = Load(records, context, out, count);
    context->Release();
    return r;
  }

  // Result of the latest Save. Save uses fatal assertions, which need a function returning void,
  // so the result is passed through this member.
  eArchiveResult lastSave_ = eARCHIVE_OK;
};

TEST_F(MaterialArchive, EveryClassRoundTripsWithItsEffectAndTextures) {
  // Two colours that cannot be mixed up, so a texture restored into the wrong slot or material
  // shows in the texel.
  ITexture* red = Texture(0xFFFF0000u);
  ITexture* blue = Texture(0xFF0000FFu);

  auto* ng = Make<NGEffectMaterial>(ClassId::NGEffectMaterial);
  ASSERT_TRUE(ng->LoadEffect(TString<char>("NGArchive.fxobj"), SInitEffectParams(0), eLoadEffectMode_Fresh));
  ng->SetDiffuse(GColor(10, 20, 30, 40), 0);
  ng->SetTexture(red, MR_Pass0_Texture);
  // The choice is checked after loading by name and by handle; a nonzero handle means the name was
  // found again in the loaded effect.
  ng->SelectTechniqueByName("Other");
  ng->SetCullMode(CULL_CW, 0);
  ng->SetName("Body");
  auto* generic = Make<CGenericEffectMaterial>(ClassId::CGenericEffectMaterial);
  generic->SetTexture(red, 0);
  generic->SetSpecular(GColor(1, 2, 3, 4), 0);
  // A quarter and a half are exact in binary, so the loaded values can be compared for equality.
  generic->SetUVShift(0.25f, 0.5f, 0);
  generic->SelectTechniqueByName(TString<char>("TexturedMaterialUVShift"));
  generic->SetCullMode(CULL_CCW, 0);
  generic->SetDstBlend(BLEND_ONE, 0x01020304u, 0);
  auto* lighting = Make<CGenericLightingEffectMaterial>(ClassId::CGenericLightingEffectMaterial);
  lighting->SetDiffuse(GColor(5, 6, 7, 8), 0);
  auto* skinning = Make<CSkinningLightingEffectMaterial>(ClassId::CSkinningLightingEffectMaterial);
  skinning->SetAmbient(GColor(9, 9, 9, 9), 0);
  auto* sphere = Make<CSphereEnvEffectMaterial>(ClassId::CSphereEnvEffectMaterial);
  // Only slot 1 is filled. Slot 0 must come back as null, not as a neighbour's texture.
  sphere->SetTexture(blue, 1);
  sphere->SetEnvIntensity(0.25f);
  sphere->SetUseAlphaTextureForEnvIntensity(false);
  auto* dual = Make<CDualPassEffectMaterial>(ClassId::CDualPassEffectMaterial);
  dual->SetTexture(blue, 1);
  dual->SetDiffuse(GColor(1, 1, 1, 1), 1);
  auto* heat = Make<CHeatDistorsionEffectMaterial>(ClassId::CHeatDistorsionEffectMaterial);
  heat->SetMaskTexture(red);
  heat->SetNoise02Texture(blue);
  // Set so that its absence after loading means something; the mask and noise textures beside it
  // do come back.
  heat->SetSceneColorTexture(red);
  heat->SetFogMin(0.75f);
  heat->SetScale(GVector2(1, 2));
  auto* particle = Make<CParticleEffectMaterial>(ClassId::CParticleEffectMaterial);
  particle->SetTexture(blue, 0);
  particle->SelectTechniqueByName(TString<char>("Default"));
  particle->SetSrcBlend(BLEND_ONE, 7, 0);
  auto* ngParticle = Make<CNGParticleEffectMaterial>(ClassId::CNGParticleEffectMaterial);
  ngParticle->SetTexture(red, 2);

  // The order here fixes the loaded[n] positions used below: 0 is ng, 4 is sphere, 6 is heat, 8 is
  // ngParticle.
  std::vector<CMaterial*> saved = {ng, generic, lighting, skinning, sphere, dual, heat, particle, ngParticle};
  Bytes records, packBytes;
  Save(saved, &records, &packBytes);
  ASSERT_EQ(eARCHIVE_OK, lastSave_);
  std::vector<CMaterial*> loaded;
  ASSERT_EQ(eARCHIVE_OK, Load(records, &packBytes, loaded, static_cast<unsigned>(saved.size())));
  // Fatal, because the checks below index the list by fixed positions.
  ASSERT_EQ(saved.size(), loaded.size());
  for (unsigned i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(saved[i]->GetClassId(), loaded[i]->GetClassId());
    EXPECT_EQ(saved[i]->GetPipelineType(), loaded[i]->GetPipelineType());
    EXPECT_EQ(saved[i]->GetId().GetNameHash(), loaded[i]->GetId().GetNameHash());
    EXPECT_NE(saved[i]->GetCfgID(), loaded[i]->GetCfgID());  // a load draws a fresh one
    // Holds for the classes whose effect the test never loaded by hand as well.
    EXPECT_NE(nullptr, loaded[i]->GetEffect());
  }
  auto* ng2 = dynamic_cast<NGEffectMaterial*>(loaded[0]);
  EXPECT_EQ(GColor(10, 20, 30, 40), ng2->GetDiffuse(0));
  EXPECT_EQ(0xFFFF0000u, Texel(ng2->GetTexture(MR_Pass0_Texture)));
  EXPECT_STREQ("Other", ng2->GetSelectedTechnique().c_str());
  EXPECT_NE(0u, ng2->GetSelectedTechniqueHandle());
  EXPECT_EQ(CULL_CW, ng2->GetCullMode(0));
  EXPECT_STREQ("Body", ng2->DebugGetName().c_str());
  // Drawing shows that effect, technique and parameters work together after the load, beyond
  // comparing equal one by one.
  EXPECT_EQ(1, Draw(*ng2));
  auto* generic2 = dynamic_cast<CGenericEffectMaterial*>(loaded[1]);
  EXPECT_EQ(0xFFFF0000u, Texel(generic2->GetTexture(0)));
  EXPECT_EQ(GColor(1, 2, 3, 4), generic2->GetSpecular(0));
  float u = 0, v = 0;
  generic2->GetUVShift(u, v, 0);
  EXPECT_EQ(0.25f, u);
  EXPECT_EQ(0.5f, v);
  EXPECT_EQ(CULL_CCW, generic2->GetCullMode(0));
  EXPECT_EQ(BLEND_ONE, generic2->GetDstBlend(0));
  EXPECT_EQ(0x01020304u, generic2->GetDstBlendFactor(0));
  EXPECT_STREQ("TexturedMaterialUVShift", generic2->GetSelectedTechnique().c_str());
  EXPECT_EQ(GColor(5, 6, 7, 8), loaded[2]->GetDiffuse(0));
  EXPECT_EQ(GColor(9, 9, 9, 9), loaded[3]->GetAmbient(0));
  auto* sphere2 = dynamic_cast<CSphereEnvEffectMaterial*>(loaded[4]);
  EXPECT_EQ(0xFF0000FFu, Texel(sphere2->GetTexture(1)));
  EXPECT_EQ(nullptr, sphere2->GetTexture(0));
  EXPECT_EQ(0.25f, sphere2->GetEnvIntensity());
  EXPECT_FALSE(sphere2->GetUseAlphaTextureForEnvIntensity());
  EXPECT_EQ(0xFF0000FFu, Texel(loaded[5]->GetTexture(1)));
  EXPECT_EQ(GColor(1, 1, 1, 1), loaded[5]->GetDiffuse(1));
  auto* heat2 = dynamic_cast<CHeatDistorsionEffectMaterial*>(loaded[6]);
  EXPECT_EQ(0xFFFF0000u, Texel(heat2->GetMaskTexture()));
  // This slot was never filled, so an empty texture between two stored ones must stay empty.
  EXPECT_EQ(nullptr, heat2->GetNoise01Texture());
  EXPECT_EQ(0xFF0000FFu, Texel(heat2->GetNoise02Texture()));
  EXPECT_EQ(nullptr, heat2->GetSceneColorTexture());  // scene textures are not stored
  EXPECT_EQ(0.75f, heat2->GetFogMin());
  EXPECT_EQ(2.0f, heat2->GetScale().y);
  // Not set anywhere above: this is the value the material starts with, and it has to survive the
  // round trip.
  EXPECT_EQ(0.005f, heat2->GetStrenght());
  EXPECT_EQ(0xFF0000FFu, Texel(loaded[7]->GetTexture(0)));
  // The factor is stored beside the blend mode, so both arguments of SetSrcBlend come back.
  EXPECT_EQ(7u, loaded[7]->GetSrcBlendFactor(0));
  EXPECT_EQ(0xFFFF0000u, Texel(loaded[8]->GetTexture(2)));

  // Load left one reference on each material for the test. The originals and the two textures
  // carry their own.
  for (CMaterial* m : loaded) m->Release();
  for (CMaterial* m : saved) m->Release();
  red->Release();
  blue->Release();
}

TEST_F(MaterialArchive, WithoutAContextOrAPackEffectTheMaterialDrawsNothing) {
  auto* ng = Make<NGEffectMaterial>(ClassId::NGEffectMaterial);
  ASSERT_TRUE(ng->LoadEffect(TString<char>("NGArchive.fxobj"), SInitEffectParams(0), eLoadEffectMode_Fresh));
  ng->SetDiffuse(GColor(10, 20, 30, 40), 0);
  Bytes records;
  Save({ng}, &records, nullptr, false);
  EXPECT_NE(eARCHIVE_OK, lastSave_);  // "Engine Context NOT found in the Archive."

  // Saved with a context, loaded against a pack that lacks the effect.
  Save({ng}, &records, nullptr);
  ASSERT_EQ(eARCHIVE_OK, lastSave_);
  std::vector<CMaterial*> loaded;
  // The cast picks the overload that takes pack bytes; a bare nullptr would fit the context
  // pointer just as well. Loading succeeds although the pack is empty: an effect that is not found
  // is not an error of the record.
  ASSERT_EQ(eARCHIVE_OK, Load(records, static_cast<const Bytes*>(nullptr), loaded, 1));
  ASSERT_EQ(1u, loaded.size());
  EXPECT_EQ(nullptr, loaded[0]->GetEffect());
  // A material without an effect must be safe to draw and simply draw nothing.
  EXPECT_EQ(0, Draw(*loaded[0]));
  loaded[0]->Release();
  ng->Release();
}

TEST_F(MaterialArchive, AShortParameterBlockIsPaddedForTheEffectItMeets) {
  auto* ng = Make<NGEffectMaterial>(ClassId::NGEffectMaterial);
  ASSERT_TRUE(ng->LoadEffect(TString<char>("NGArchive.fxobj"), SInitEffectParams(0), eLoadEffectMode_Fresh));
  ng->SetDiffuse(GColor(255, 0, 0, 255), 0);
  Bytes records, packBytes;
  // Both archives are written while the effect still has its smaller parameter table, so the
  // stored block is too short for the file written below.
  Save({ng}, &records, &packBytes);
  ASSERT_EQ(eARCHIVE_OK, lastSave_);
  ng->Release();  // the cache lets the effect go

  // The effect file grew two parameters before the world is loaded again.
  WriteEffect("NGARCHIVE", std::string(kTwoTechniqueEffect).replace(std::string(kTwoTechniqueEffect).find("technique"), 0,
                                                           "float g_fFogDensity = 0.5;\nfloat4 g_v4FogColor;\n"));
  std::vector<CMaterial*> loaded;
  ASSERT_EQ(eARCHIVE_OK, Load(records, &packBytes, loaded, 1));
  ASSERT_EQ(1u, loaded.size());
  auto* m = dynamic_cast<NGEffectMaterial*>(loaded[0]);
  ASSERT_NE(nullptr, m->GetEffect());
  // The block has to match the table of the effect that was found, not the size in the record;
  // otherwise reading the added parameters would run past its end.
  EXPECT_EQ(m->GetParamsInfo()->GetInternalParamsRequiredMemUnits(4), m->GetParamBlock().size());
  EXPECT_EQ(GColor(255, 0, 0, 255), m->GetDiffuse(0));
  // The draw also sends the block to the effect, and that is where the next check reads the fog
  // density: 0, although the file declares 0.5.
  EXPECT_EQ(1, Draw(*m));
  // The stored words are read at the new table's offsets; what the stored
  // block does not reach is zero, not the effect's default nor memory past it.
  EXPECT_EQ(0.0f, Floats(m->GetEffect(), "g_fFogDensity", 1)[0]);
  m->Release();
}

TEST_F(MaterialArchive, TheManagerKeepsItsMaterials) {
  CMaterialManager manager;
  auto* a = Make<CGenericEffectMaterial>(ClassId::CGenericEffectMaterial);
  auto* b = Make<CParticleEffectMaterial>(ClassId::CParticleEffectMaterial);
  a->SetName("a");
  b->SetName("b");
  manager.Add(a);
  manager.Add(b);
  // The manager must hold references of its own, since both materials are still saved through it
  // after these releases.
  a->Release();
  b->Release();
  DX9ResourcePack* pack;
  DX9EngineStreamContext* context = NewContext(&pack);
  MemoryOutputStream out;
  {
    // The saving archive is gone before loading starts, so the objects read below come from the
    // bytes alone.
    Archive archive;
    archive.SetContext(context, kEngineStreamContextId);
    ASSERT_EQ(eARCHIVE_OK, archive.BeginSave(out));
    ASSERT_EQ(eARCHIVE_OK, archive.SaveObject(&manager, ClassId::CMaterialManager));
    archive.EndSave();
  }
  Archive archive;
  // The same context serves again. Its pack was filled by the save and is still in memory, so no
  // pack archive has to be loaded.
  archive.SetContext(context, kEngineStreamContextId);
  MemoryInputStream in(out.data.data(), static_cast<unsigned>(out.data.size()));
  ASSERT_EQ(eARCHIVE_OK, archive.BeginLoad(in));
  CMaterialManager* loaded = nullptr;
  ASSERT_EQ(eARCHIVE_OK, archive.LoadObject(loaded, ClassId::CMaterialManager));
  ASSERT_NE(nullptr, loaded);
  // Fatal, because the checks after it read positions 0 and 1.
  ASSERT_EQ(2u, loaded->GetSize());
  EXPECT_STREQ("a", loaded->GetAt(0)->DebugGetName().c_str());
  // The records are read as plain materials, yet the concrete class and the order of adding are
  // kept.
  EXPECT_EQ(ClassId::CParticleEffectMaterial, loaded->GetAt(1)->GetClassId());
  archive.EndLoad();
  // Has to come before the reference count is checked, as the archive's own references would be
  // counted too.
  archive.Clear();
  // Once the archive lets its objects go, the manager holds the only reference.
  EXPECT_EQ(1, loaded->GetAt(0)->GetRefCounter());
  GMemDelete(gmem, loaded);  // a loaded manager belongs to the caller
  context->Release();
}

TEST_F(MaterialArchive, DamagedRecordsFailWithoutOverreading) {
  auto* ng = Make<NGEffectMaterial>(ClassId::NGEffectMaterial);
  ASSERT_TRUE(ng->LoadEffect(TString<char>("NGArchive.fxobj"), SInitEffectParams(0), eLoadEffectMode_Fresh));
  auto* generic = Make<CGenericEffectMaterial>(ClassId::CGenericEffectMaterial);
  auto* particle = Make<CParticleEffectMaterial>(ClassId::CParticleEffectMaterial);
  Bytes records, packBytes;
  // Three classes are saved so that the damage hits different record layouts as well as the
  // borders between records.
  Save({ng, generic, particle}, &records, &packBytes);
  ASSERT_EQ(eARCHIVE_OK, lastSave_);
  // Every truncation and a flipped byte at every position: each load ends
  // (the sanitizers watch the reads), and whatever loads can be drawn.
  DX9EngineStreamContext* context = LoadPack(&packBytes);
  // Starts at 0, an empty input, and ends one byte short of the whole.
  for (size_t cut = 0; cut < records.size(); ++cut) {
    Bytes part(records.begin(), records.begin() + static_cast<long>(cut));
    std::vector<CMaterial*> loaded;
    // The result is ignored on purpose: a cut may fail at the first material or after two good
    // ones, and both are acceptable. Only a bad read or a crash counts.
    Load(part, context, loaded, 3);
    for (CMaterial* m : loaded) {
      // A material read from damaged bytes may carry odd values, so drawing it checks that they do
      // no harm later on.
      Draw(*m);
      m->Release();
    }
  }
  for (size_t at = 0; at < records.size(); ++at) {
    Bytes damaged = records;
    // The mask is not zero, so the byte is sure to change: 0x00 becomes 0xA5 and 0xFF becomes
    // 0x5A. The copy is made anew each time, so only one byte is wrong at once.
    damaged[at] ^= 0xA5;
    std::vector<CMaterial*> loaded;
    Load(damaged, context, loaded, 3);
    for (CMaterial* m : loaded) {
      Draw(*m);
      m->Release();
    }
  }
  // One context with an undamaged pack served all the loads above, so effects could still be found
  // and the damage was confined to the material records.
  context->Release();
  ng->Release();
  generic->Release();
  particle->Release();
}

}  // namespace
}  // namespace ORV
