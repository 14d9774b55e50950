// Object categories: the "ORV_Category" text property a scene object
// carries in its property collection decides the render sections and
// material groups it joins. An object keeps its first category: setting a
// different one is reported and refused. The property is found by the
// hash of its name, computed once.
#pragma once

#include <cstdint>

namespace ORV {
class CObject3d;
class GVariant;
}  // namespace ORV

// The hash of "ORV_Category".
uint64_t ObjectCategoryKey();
// False for a null object, a collection that cannot be made, or another
// category already set (compared without case; the same one answers true).
bool SetObjectCategory(ORV::CObject3d* object, const char* category);
// Adds or replaces any property; false for a null object or name, or when
// no collection can be made.
bool SetObjectProperty(ORV::CObject3d* object, const char* name, const ORV::GVariant& value);
bool HasObjectCategory(const ORV::CObject3d* object, const char* category);
// True when the category equals any non-null name of the list.
bool HasAnyObjectCategory(const ORV::CObject3d* object, const char* const* categories, unsigned count);
