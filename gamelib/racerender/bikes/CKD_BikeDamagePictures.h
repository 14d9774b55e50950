// CKD_BikeDamagePictures: the damaged look of the human rider's bike. At
// the race start it gathers the texture slots of the bike's and the
// rider's materials into a swap list and loads a damaged picture for every
// texture whose name it knows ("Bikes\<model>\Pictures\Damage_<name>.dds",
// "Rider\Pictures\Damage_<name>.dds"); a contact faster than the damage
// speed marks the damage pending; the pictures go in the next time the
// bike fades and come out again when the race restarts the bikes or the
// pit box shows the bike.
//
// The swaps write material slots the render thread draws with: given the
// world's command thread they happen at the synchronisation point.
#pragma once

#include <cstdint>
#include <memory>

class CMaterialResourceList;
struct SKD_ColliData;
namespace ORV {
class CObject3d;
class ITexture;
}  // namespace ORV
namespace RenderLib {
class CRenderLibThread;
}

class CKD_BikeDamagePictures {
 public:
  // The 34 bike names (completed "name@model") and 5 rider formats
  // (formatted with the rider's texture number) that have damaged pictures.
  enum { kBikeNames = 34, kRiderNames = 5, kNames = kBikeNames + kRiderNames };
  static const char* const kBikeTextureNames[kBikeNames];
  static const char* const kRiderTextureFormats[kRiderNames];

  CKD_BikeDamagePictures();
  ~CKD_BikeDamagePictures();
  CKD_BikeDamagePictures(const CKD_BikeDamagePictures&) = delete;
  CKD_BikeDamagePictures& operator=(const CKD_BikeDamagePictures&) = delete;

  // A new list over the objects (nulls skipped), with the model's
  // qualifier and the rider's texture number (negative: no rider
  // pictures); damageSpeed in m/s. Textures whose damaged picture does not
  // load stay as they are.
  void Setup(ORV::CObject3d* const* objects, unsigned count, const char* model, int32_t riderNumber, float damageSpeed,
             RenderLib::CRenderLibThread* thread);
  // A step's contacts: at least two, one of them at least as fast as the
  // damage speed, make the damage pending (unless the pictures are in).
  void Check(const SKD_ColliData* contacts, int32_t count);
  void Show();
  void Clear();
  void Release();

  bool HasList() const { return m_pList != nullptr; }
  bool IsPending() const { return m_bPending; }
  bool IsShown() const;
  unsigned GetSwapCount() const;
  CMaterialResourceList* GetList() const { return m_pList.get(); }

  // The damaged picture's path of a table entry, or false past the table.
  static bool PicturePath(int32_t entry, const char* model, int32_t riderNumber, char* out, unsigned size);

 private:
  std::unique_ptr<CMaterialResourceList> m_pList;
  float m_fDamageSpeed2 = 0.0f;
  bool m_bPending = false;
};
