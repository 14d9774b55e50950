/*
 * Reads and writes a scene object's category and compares it with given names. The setter and both
 * queries share one lookup by hashed name and one comparison, so they agree on what counts as the
 * same category. A null object, a missing property and a property that holds no string all count
 * as having no category.
 */
#include "gamelib/renderlib/ObjectCategory.h"

#include "engine/scene/Object3d.h"
#include "engine/scene/ObjectProperties.h"
#include "orv/GVariant.h"
#include "orv/PropertyCollection.h"
#include "orv/Report.h"

namespace {

const char kCategoryName[] = "ORV_Category";

// Folds only A to Z, by adding 32: 'S' (83) becomes 's' (115), while other bytes must match
// exactly. Strings of unequal length differ at the shorter one's terminator, so neither is read
// past its end.
bool CategoryEqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// The stored category, or false when the object has none.
bool CategoryStored(const ORV::CObject3d* object, ORV::TString<char>& out) {
  const ORV::GVariant* value = nullptr;
  if (!object || !ORV::GetObjPropertyByHash(*object, ObjectCategoryKey(), value) || !value || !value->IsString())
    return false;
  out = value->GetString();
  return true;
}

}  // namespace

uint64_t ObjectCategoryKey() {
  static const uint64_t key = ORV::PropertyCollection::GetHashByName(kCategoryName);
  return key;
}

bool SetObjectProperty(ORV::CObject3d* object, const char* name, const ORV::GVariant& value) {
  return object && ORV::SetObjPropertyByName(*object, name, value);
}

bool SetObjectCategory(ORV::CObject3d* object, const char* category) {
  if (!object || !category) return false;
  ORV::TString<char> stored;
  // A property that is present but not a string also takes this path, since CategoryStored answers
  // false for it.
  if (!CategoryStored(object, stored)) return SetObjectProperty(object, kCategoryName, ORV::GVariant(category));
  if (CategoryEqualNoCase(stored.c_str(), category)) return true;
  ORV::Report("ORV_Category %s already present. New category %s not added\n", stored.c_str(), category);
  return false;
}

bool HasObjectCategory(const ORV::CObject3d* object, const char* category) {
  ORV::TString<char> stored;
  return category && CategoryStored(object, stored) && CategoryEqualNoCase(stored.c_str(), category);
}

bool HasAnyObjectCategory(const ORV::CObject3d* object, const char* const* categories, unsigned count) {
  if (!object || !categories || count == 0) return false;
  ORV::TString<char> stored;
  if (!CategoryStored(object, stored)) return false;
  for (unsigned i = 0; i < count; ++i)
    if (categories[i] && CategoryEqualNoCase(stored.c_str(), categories[i])) return true;
  return false;
}
