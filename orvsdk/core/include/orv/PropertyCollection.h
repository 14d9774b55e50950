// Property collections: named typed values kept in the order of their
// names' 64-bit hashes, the engine's one kind of user data.
//
// Property names are shared process-wide through a table of name objects,
// so that many collections holding the same property name hold one name
// object between them. Names are compared by hash only: two different names
// with equal Hash64 address the same record. A collection itself is not
// locked (one thread at a time); the name table is.
#pragma once

#include <cstdint>

#include "orv/ClassIds.h"
#include "orv/GVariant.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"
#include "orv/TypeRegistry.h"
#include "orv/UserData.h"

namespace ORV {

class ORV_API PropertyCollection : public UserData {
 public:
  class ORV_API Property {
   public:
    // A shared property name: its hash and its text.
    class ORV_API PropertyName : public Object {
     public:
      PropertyName(uint64_t hash, const TString<char>& text) : m_uHash(hash), m_sName(text) {}
      unsigned GetClassId() const override { return ClassId::PropertyCollection_Property_PropertyName; }
      uint64_t GetHash() const { return m_uHash; }
      const TString<char>& GetText() const { return m_sName; }

     private:
      uint64_t m_uHash;
      TString<char> m_sName;
    };

    // A cleared record: no name, the value int32 0.
    Property();
    // The same name object (one more reference) and a copy of the value.
    Property(const Property& other);
    Property(Property&& other) noexcept;
    Property& operator=(const Property& other);
    Property& operator=(Property&& other) noexcept;
    ~Property();

    PropertyName* GetName() const { return m_pName; }
    // 0 without a name.
    uint64_t GetHash() const { return m_pName ? m_pName->GetHash() : 0; }
    // Null without a name.
    const char* GetNameText() const { return m_pName ? m_pName->GetText().c_str() : nullptr; }
    const GVariant& GetValue() const { return m_value; }
    GVariant& GetValue() { return m_value; }

   private:
    friend class PropertyCollection;
    PropertyName* m_pName;
    GVariant m_value;
  };

  // Memory-image construction: no records.
  explicit PropertyCollection(GArchive& archive);
  ~PropertyCollection() override;

  unsigned Serialize(GArchive& archive) override;
  void Dump() const override {}
  unsigned GetClassId() const override { return ClassId::PropertyCollection; }
  // target (a collection) gets a copy of the records, sharing their names.
  void Copy(Object& target) const override;
  void Instance(Object& target) const override { Copy(target); }

  // Adds the property, or replaces the value of the record with the same
  // name hash. A null name counts as "".
  void SetProperty(const char* name, const GVariant& value);

  static uint64_t GetHashByName(const char* name);
  // -1 when absent.
  int GetIndexByHash(uint64_t hash) const;
  int GetIndexByName(const char* name) const { return GetIndexByHash(GetHashByName(name)); }
  // 0 without a name (or out of range).
  uint64_t GetHashByIndex(unsigned int index) const;
  // Null without a name (or out of range).
  const char* GetNameByIndex(unsigned int index) const;
  // An absent record or index gives a shared empty value.
  const GVariant& GetValueByIndex(unsigned int index) const;
  const GVariant& GetValueByHash(uint64_t hash) const;
  const GVariant& GetValueByName(const char* name) const { return GetValueByHash(GetHashByName(name)); }
  unsigned int GetNumProperties() const { return m_properties.size(); }
  // The record at index (name, then value); null out of range.
  const Property* FindByIndex(unsigned int index) const;
  Property* FindByIndex(unsigned int index) {
    return index < m_properties.size() ? &m_properties[index] : nullptr;
  }
  void MinimizeCapacity() { m_properties.MinimizeCapacity(); }
  // Number of name objects in the process-wide name table (diagnostics).
  static unsigned int GetNumSharedNames();

  // Stream archive: the UserData base record, then the records (count; per
  // record the value, a name flag and the name). Version 2 and later.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

 protected:
  PropertyCollection() {}

 private:
  friend void RegisterType<PropertyCollection>();
  // A new collection through the engine allocator, or null.
  static PropertyCollection* Create();
  static UserData* CreateUserData();
  static void* CreateForArchive(IAllocator*);
  static const bool s_bRegistered;

  CGrowableArray<Property> m_properties;
};

}  // namespace ORV
