// Materials of every class as Direct3D memory-image pairs: each written by
// the image writer and loaded back through CDX9Archive saves as the same
// stream record and resource pack as the original, holds its effect and
// draws the same passes; effect materials outside a Direct3D image and
// damaged images are refused without fault.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "MaterialTestSupport.h"
#include "MemoryOutputStream.h"
#include "engine/render/DX9Archive.h"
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
#include "orv/TypeRegistry.h"

namespace ORV {
namespace {

using Bytes = std::vector<uint8_t>;

// The class's default effect, so that the image carries one.
template <class T>
void MaterialImageEffect(CMaterial& m) {
  // Particle classes are loaded with a creation mode as a second argument, the others by name
  // alone. The test depends on T, so the branch not taken is discarded at compile time and need
  // not compile for that class. The reference casts throw std::bad_cast if the material is not a
  // T.
  if constexpr (std::is_base_of<CParticleMaterialCore, T>::value)
    EXPECT_TRUE(dynamic_cast<T&>(m).LoadEffect(TString<char>(T::kDefaultEffect), eCreateEffectMode_Shared));
  else
    EXPECT_TRUE(dynamic_cast<T&>(m).LoadEffect(TString<char>(T::kDefaultEffect)));
}

// Factory for a class registered by the fixture; the allocator argument is ignored. The cast to T*
// comes before the conversion to void*, because a void* carries no type: whoever turns it back
// must get the address of the T, which can differ from that of a base.
template <class T>
void* MaterialImageCreate(IAllocator*) {
  return static_cast<T*>(T::Create());
}

// Holds both ends of the round trip. WritePair puts the two halves of an image into the test
// folder, LoadPair reads them back, and StreamForm turns either material into bytes that can be
// compared, which serves as the equality test for state the other checks do not look at.
class MaterialImageTest : public MaterialTest {
 protected:
  static void SetUpTestSuite() {
    MaterialTest::SetUpTestSuite();
    RegisterTextureArchiveTypes();
    RegisterRenderImageClasses();
    // Two classes without records of their own in the engine's registry
    // are compared through records registered here.
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.Register(MakeCountedTypeInfo<CHeatDistorsionEffectMaterial>(
        ClassId::CHeatDistorsionEffectMaterial, 1, &MaterialImageCreate<CHeatDistorsionEffectMaterial>));
    registry.Register(MakeCountedTypeInfo<CNGParticleEffectMaterial>(
        ClassId::CNGParticleEffectMaterial, 1, &MaterialImageCreate<CNGParticleEffectMaterial>));
  }
  void SetUp() override {
    MaterialTest::SetUp();
    for (const char* stem : {"GENERIC", "GENERICLIGHTING", "SKINNINGLIGHTING", "SPHEREENV", "DUALPASS",
                             "HEATDISTORTION", "GENERICPARTICLE", "NGPARTICLE"})
      CopyProjectEffect(stem);
    // The tests ask for this effect as NGImage.fxobj, so the stem and that name must go on
    // matching apart from letter case. It must also keep a technique named "Other", which the
    // first test selects.
    WriteEffect("NGIMAGE", kTwoTechniqueEffect);
  }

  // Makes a 2 x 2 texture of one colour and returns it with the creating reference, which the
  // caller has to release. EXPECT is used because gtest's fatal assertions only compile in
  // functions returning void, so after a failed step the code still goes on.
  ITexture* Texture(uint32_t colour, const char* name) {
    auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    EXPECT_EQ(TEXRESULT_SUCCESS,
              t->Initialize(2, 2, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
    SLockedRect r{};
    EXPECT_EQ(TEXRESULT_SUCCESS, t->LockSurface(&r, TEXLOCK_READWRITE, 0, 0));
    // Rows are stepped by the pitch the lock reports, not by 2 * 4 = 8 bytes, since a locked
    // surface may pad its rows. Pixel (1, 1) goes to bits + pitch + 4.
    for (unsigned y = 0; y < 2; ++y)
      for (unsigned x = 0; x < 2; ++x) std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &colour, 4);
    t->UnlockSurface(0, 0);
    t->SetName(name);
    return t;
  }

  // The material's stream record and the resource pack saving it fills.
  std::pair<Bytes, Bytes> StreamForm(const CMaterial* material) {
    auto* pack = static_cast<DX9ResourcePack*>(DX9ResourcePack::Create());
    auto* context = static_cast<DX9EngineStreamContext*>(DX9EngineStreamContext::Create());
    context->Initialize(device_, pack, eENDIANNESS_LITTLE);
    // The context must hold its own reference to the pack from here on: the pack is used again in
    // the second round of the loop, after this one has been given up.
    pack->Release();
    std::pair<Bytes, Bytes> out;
    // The order of the two rounds matters. Saving the material fills the pack through the shared
    // context, and only then is the pack itself saved; the other way round its bytes would lack
    // the material's resources. Each round has its own archive and stream.
    for (int part = 0; part < 2; ++part) {
      Archive archive;
      archive.SetContext(context, kEngineStreamContextId);
      MemoryOutputStream stream;
      EXPECT_EQ(eARCHIVE_OK, archive.BeginSave(stream));
      if (part == 0)
        archive.SaveObject(material, ClassId::CMaterial);
      else
        archive.SaveObject(static_cast<ResourcePackBase*>(pack), ClassId::ResourcePackBase);
      EXPECT_EQ(eARCHIVE_OK, archive.GetLastResult());
      // The save is ended before the bytes are taken, so that the copy is of a finished stream.
      archive.EndSave();
      (part == 0 ? out.first : out.second) = stream.data;
    }
    context->Release();
    return out;
  }

  // Returns false without touching the files or image_ when the image cannot be built, so an
  // earlier pair would still be there to load. LoadPair names only the .bin half, so both halves
  // are kept on one stem: "mat" gives mat.bin and mat.res.
  bool WritePair(const Object* root, const char* stem) {
    CDX9Archive writer("");
    CGrowableArray<uint8_t> image, resources;
    if (!writer.BuildImagePair(root, image, resources)) return false;
    image_.assign(image.begin(), image.end());
    folder_.Write(std::string(stem) + ".bin", image_);
    folder_.Write(std::string(stem) + ".res", Bytes(resources.begin(), resources.end()));
    return true;
  }

  // Returns null when the archive refuses the file. The material is not released by the callers;
  // they give back its storage through the memory object, which therefore has to outlive the last
  // use of the material.
  static CMaterial* LoadPair(const char* stem, CDX9ArchiveMemory& memory) {
    CDX9Archive archive("");
    if (archive.StartLoad(TString<char>(stem) + ".bin", memory) != GARCHIVE_OK) return nullptr;
    CMaterial* material = archive.LoadRootObject<CMaterial>();
    archive.EndLoad();
    return material;
  }

  Bytes image_;
};

// Images keep only the hash of a name.
void MaterialImageHashNames(const CMaterial& material) {
  // The ids are changed in place through const_cast, which brings the original down to what the
  // loaded material can know; otherwise the two records would differ in their names. Slots 0 to 2
  // reach the highest slot number written in the cases below, so a case using a higher one needs a
  // longer loop. The textures are shared, so their names stay dropped for later cases.
  const_cast<CObjectId&>(material.GetId()).SetNameHashOnly(material.GetId().GetNameHash());
  for (unsigned slot = 0; slot < 3; ++slot)
    if (const ITexture* t = material.GetTexture(slot))
      const_cast<CObjectId&>(t->GetId()).SetNameHashOnly(t->GetId().GetNameHash());
}

TEST_F(MaterialImageTest, EveryClassLoadsAsItsStreamForm) {
  ITexture* red = Texture(0xFFFF0000u, "red.dds");
  ITexture* blue = Texture(0xFF0000FFu, "blue.dds");
  struct Case {
    uint32_t classId;
    std::function<void(CMaterial&)> dress;
  };
  const Case cases[] = {
      {ClassId::NGEffectMaterial,
       [&](CMaterial& m) {
         auto& ng = dynamic_cast<NGEffectMaterial&>(m);
         // A fatal assertion in a lambda leaves only the lambda. The loop below would carry on
         // with a half-dressed material, but the test is already marked as failed.
         ASSERT_TRUE(ng.LoadEffect(TString<char>("NGImage.fxobj"), SInitEffectParams(0), eLoadEffectMode_Fresh));
         ng.SetDiffuse(GColor(10, 20, 30, 40), 0);
         ng.SetTexture(red, MR_Pass0_Texture);
         ng.SelectTechniqueByName("Other");
         ng.SetCullMode(CULL_CW, 0);
       }},
      {ClassId::CGenericEffectMaterial,
       [&](CMaterial& m) {
         MaterialImageEffect<CGenericEffectMaterial>(m);
         m.SetTexture(red, 0);
         m.SetSpecular(GColor(1, 2, 3, 4), 0);
         // The four bytes of this value differ, as do the channels of the colour above, so a load
         // that changed their order would change the value.
         m.SetDstBlend(BLEND_ONE, 0x01020304u, 0);
       }},
      {ClassId::CGenericLightingEffectMaterial,
       [&](CMaterial& m) {
         MaterialImageEffect<CGenericLightingEffectMaterial>(m);
         m.SetTexture(blue, 0);
         m.SetDiffuse(GColor(5, 6, 7, 8), 0);
         dynamic_cast<CGenericLightingEffectMaterial&>(m).SetUVShift(0.25f, 0.5f, 0);
         m.SetCullMode(CULL_NONE, 0);
       }},
      {ClassId::CSkinningLightingEffectMaterial,
       [&](CMaterial& m) {
         MaterialImageEffect<CSkinningLightingEffectMaterial>(m);
         m.SetAmbient(GColor(9, 9, 9, 9), 0);
         m.SetTexture(red, 0);
         m.SetSrcBlend(BLEND_ONE, 3, 0);
       }},
      {ClassId::CSphereEnvEffectMaterial,
       [&](CMaterial& m) {
         MaterialImageEffect<CSphereEnvEffectMaterial>(m);
         auto& sphere = dynamic_cast<CSphereEnvEffectMaterial&>(m);
         sphere.SetTexture(blue, 1);
         sphere.SetEnvIntensity(0.25f);
         sphere.SetUseAlphaTextureForEnvIntensity(false);
         sphere.SetDiffuse(GColor(1, 2, 1, 2), 1);
       }},
      {ClassId::CDualPassEffectMaterial,
       [&](CMaterial& m) {
         MaterialImageEffect<CDualPassEffectMaterial>(m);
         m.SetTexture(red, 0);
         m.SetTexture(blue, 1);
         m.SetDiffuse(GColor(1, 1, 1, 1), 1);
         m.SetAmbient(GColor(4, 3, 2, 1), 0);
       }},
      {ClassId::CHeatDistorsionEffectMaterial,
       [&](CMaterial& m) {
         MaterialImageEffect<CHeatDistorsionEffectMaterial>(m);
         auto& heat = dynamic_cast<CHeatDistorsionEffectMaterial&>(m);
         heat.SetMaskTexture(red);
         heat.SetNoise02Texture(blue);
         heat.SetFogMin(0.75f);
         heat.SetScale(GVector2(1, 2));
         heat.SetFogCol(GColor(7, 7, 7, 7));
       }},
      {ClassId::CParticleEffectMaterial,
       [&](CMaterial& m) {
         MaterialImageEffect<CParticleEffectMaterial>(m);
         m.SetTexture(blue, 0);
         m.SetSrcBlend(BLEND_ONE, 7, 0);
       }},
      {ClassId::CNGParticleEffectMaterial,
       [&](CMaterial& m) {
         MaterialImageEffect<CNGParticleEffectMaterial>(m);
         m.SetTexture(red, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.classId);
    CMaterial* original = CMaterialManager::Create(c.classId);
    ASSERT_NE(original, nullptr);
    original->SetName("Body");
    c.dress(*original);
    ASSERT_TRUE(WritePair(original, "mat"));
    CDX9ArchiveMemory memory;
    CMaterial* loaded = LoadPair("mat", memory);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassId(), c.classId);
    EXPECT_NE(loaded->GetEffect(), nullptr);
    // The configuration id does not travel in the image: a loaded material gets one of its own,
    // whereas Copy hands the id on.
    EXPECT_NE(loaded->GetCfgID(), original->GetCfgID());
    EXPECT_EQ(Draw(*loaded), Draw(*original));
    MaterialImageHashNames(*original);
    const auto before = StreamForm(original);
    const auto after = StreamForm(loaded);
    EXPECT_EQ(after.first, before.first) << "record";
    EXPECT_EQ(after.second, before.second) << "resource pack";
    // Comes after the last use of the loaded material, whose storage goes with this call; only the
    // original is released by its count.
    memory.ReleaseMemory();
    original->Release();
  }
  red->Release();
  blue->Release();
}

TEST_F(MaterialImageTest, EffectMaterialsLiveOnlyInDirect3DImages) {
  for (uint32_t classId : {ClassId::CGenericLightingEffectMaterial, ClassId::NGEffectMaterial}) {
    CMaterial* material = CMaterialManager::Create(classId);
    CGrowableArray<uint8_t> file;
    // The plain archive must turn these down by their class: no effect has been loaded into either
    // material, so there is no effect data that could cause the refusal.
    GArchive writer("");
    EXPECT_FALSE(writer.BuildImage(material, file)) << std::hex << classId;
    material->Release();
  }
}

TEST_F(MaterialImageTest, DamagedImagesNeverCrash) {
  auto* ng = dynamic_cast<NGEffectMaterial*>(CMaterialManager::Create(ClassId::NGEffectMaterial));
  ASSERT_TRUE(ng->LoadEffect(TString<char>("NGImage.fxobj"), SInitEffectParams(0), eLoadEffectMode_Fresh));
  ITexture* red = Texture(0xFFFF0000u, "red.dds");
  ng->SetTexture(red, MR_Pass0_Texture);
  ASSERT_TRUE(WritePair(ng, "mat"));
  ng->Release();
  red->Release();
  const Bytes image = image_;
  // Nothing is expected of the result, because a changed byte may fall in a plain value such as a
  // colour and still load. Getting through every position without a fault is the test. XOR with a
  // non-zero value changes the byte whatever it holds: 0x00 becomes 0xA5 and 0xFF becomes 0x5A.
  for (size_t at = 0; at < image.size(); ++at) {
    Bytes bad = image;
    bad[at] ^= 0xA5;
    folder_.Write("mat.bin", bad);
    CDX9ArchiveMemory memory;
    LoadPair("mat", memory);
    memory.ReleaseMemory();
  }
  // Unlike a changed byte, a missing tail must be refused at each length. For an image of 100
  // bytes the cuts run from 1 to 99, so neither the empty file nor the whole one is tried. The
  // memory is released after a refused load too.
  for (size_t cut = 1; cut < image.size(); ++cut) {
    folder_.Write("mat.bin", Bytes(image.begin(), image.begin() + static_cast<long>(cut)));
    CDX9ArchiveMemory memory;
    EXPECT_EQ(LoadPair("mat", memory), nullptr) << cut;
    memory.ReleaseMemory();
  }
}

}  // namespace
}  // namespace ORV
