/*
 * Stores a named property in the collection an object carries as user data, attaching a new
 * collection when it has none.
 */
#include "engine/scene/ObjectProperties.h"

#include "engine/scene/Object3d.h"
#include "orv/ClassIds.h"
#include "orv/GVariant.h"
#include "orv/PropertyCollection.h"
#include "orv/UserData.h"

namespace ORV {

bool SetObjPropertyByName(CObject3d& object, const char* name, const GVariant& value) {
  if (!name) return false;
  PropertyCollection* properties = nullptr;
  if (Object* data = object.GetUserData()) {
    // The static_cast below relies on this class id check.
    if (data->GetClassId() != ClassId::PropertyCollection) return false;
    properties = static_cast<PropertyCollection*>(data);
  } else {
    UserData* made = CUserDataRegistry::Create(ClassId::PropertyCollection);
    properties = dynamic_cast<PropertyCollection*>(made);
    if (!properties) {
      // An object of another type still carries a reference that must be dropped before giving up.
      if (made) made->Release();
      return false;
    }
    object.SetUserData(properties);
    properties->Release();  // the object holds it now
  }
  properties->SetProperty(name, value);
  properties->MinimizeCapacity();
  return true;
}

}  // namespace ORV
