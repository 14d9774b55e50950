// Property collections and the process-wide table of property names.
#include "orv/PropertyCollection.h"

#include "orv/GArchive.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Hash.h"
#include "orv/Manager.h"
#include "orv/Memory.h"
#include "orv/Thread.h"

namespace ORV {

using PropertyName = PropertyCollection::Property::PropertyName;

namespace {

// The table holds one reference on every name in it. Created on first use
// and never destroyed: collections in static objects may release names
// until the library unloads.
struct NameTable {
  NameTable() { lock.Setup(); }
  CMutex lock;
  TManager<PropertyName> names;
};

NameTable* Table() {
  static NameTable* table = GMemNew<NameTable>(gmem, __FILE__, __LINE__, __func__);
  return table;
}

// The shared name object for text, with one reference for the caller.
PropertyName* FindOrCreateName(const TString<char>& text) {
  const uint64_t hash = Hash64(text.c_str());
  NameTable* table = Table();
  if (!table) return GMemNew<PropertyName>(gmem, __FILE__, __LINE__, __func__, hash, text);
  CMutexAutoLock guard(table->lock);
  for (unsigned int i = 0; i < table->names.GetSize(); ++i) {
    PropertyName* name = table->names.GetAt(i);
    if (name->GetHash() == hash) {
      name->AddRef();
      return name;
    }
  }
  PropertyName* name = GMemNew<PropertyName>(gmem, __FILE__, __LINE__, __func__, hash, text);
  if (name) table->names.Add(name);  // the table's reference; the creation one is the caller's
  return name;
}

// Drops the caller's reference; a name that only the table still holds
// leaves the table. Under the lock throughout: a reference can only be
// added without it by a holder of another one, so a count of 2 seen here
// (ours and the table's) cannot grow meanwhile.
void ReleaseName(PropertyName* name) {
  if (!name) return;
  NameTable* table = Table();
  if (!table) {
    name->Release();
    return;
  }
  CMutexAutoLock guard(table->lock);
  if (name->GetRefCounter() == 2 && table->names.Contains(name)) {
    name->Release();
    table->names.RemoveIfContained(name);
  } else {
    name->Release();
  }
}

const GVariant& EmptyValue() {
  static const GVariant empty;
  return empty;
}

}  // namespace

// ---------------------------------------------------------------- records

PropertyCollection::Property::Property() : m_pName(nullptr) { m_value.SetInt32(0); }

PropertyCollection::Property::Property(const Property& other) : m_pName(other.m_pName), m_value(other.m_value) {
  if (m_pName) m_pName->AddRef();
}

PropertyCollection::Property::Property(Property&& other) noexcept : m_pName(other.m_pName) {
  other.m_pName = nullptr;
  m_value = other.m_value;
}

PropertyCollection::Property& PropertyCollection::Property::operator=(const Property& other) {
  if (&other == this) return *this;
  PropertyName* name = other.m_pName;
  if (name) name->AddRef();
  ReleaseName(m_pName);
  m_pName = name;
  m_value = other.m_value;
  return *this;
}

PropertyCollection::Property& PropertyCollection::Property::operator=(Property&& other) noexcept {
  if (&other == this) return *this;
  ReleaseName(m_pName);
  m_pName = other.m_pName;
  other.m_pName = nullptr;
  m_value = other.m_value;
  return *this;
}

PropertyCollection::Property::~Property() { ReleaseName(m_pName); }

// ---------------------------------------------------------------- collection

const bool PropertyCollection::s_bRegistered =
    TRegistry<UserData>::GetInstance() &&
    TRegistry<UserData>::GetInstance()->Register(ClassId::PropertyCollection, &PropertyCollection::CreateUserData);

// The record array starts empty (not as the image holds it).
PropertyCollection::PropertyCollection(GArchive& archive) : UserData(archive) {}

PropertyCollection::~PropertyCollection() {}

PropertyCollection* PropertyCollection::Create() {
  // An object block of the engine allocator (the constructor is protected,
  // so not through GMemNew); its constructor cannot fail.
  IAllocator* allocator = IAllocator::Instance();
  void* block = allocator ? allocator->Alloc(sizeof(PropertyCollection), __FILE__, __LINE__, __func__,
                                             eAllocType_Object)
                          : nullptr;
  return block ? ::new (block) PropertyCollection() : nullptr;
}

UserData* PropertyCollection::CreateUserData() { return Create(); }

void* PropertyCollection::CreateForArchive(IAllocator*) { return Create(); }

// Image: the object part, then at 8 the records (24 bytes each: the name
// as a pointed text at 0, the value at 8). Loading adds the records through
// SetProperty, so names are shared with the live name table.
unsigned PropertyCollection::Serialize(GArchive& archive) {
  UserData::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 20;
  struct ImageProperty {
    TString<char> name;
    GVariant value;
  };
  CGrowableArray<ImageProperty> records;
  const bool loading = archive.IsLoading();
  if (!loading) {
    records.resize(m_properties.size());
    for (unsigned i = 0; i < m_properties.size(); ++i) {
      const char* text = m_properties[i].GetNameText();
      records[i].name = text ? text : "";
      records[i].value = m_properties[i].GetValue();
    }
  }
  archive.Array(8, records, 24, [loading](GArchive& a, ImageProperty& record) {
    a.PointedBlock(0, !loading, 12, [&](GArchive& b) { b.String(0, record.name); });
    a.Blank(4);
    a.Member(8, record.value);
  });
  if (loading && !archive.WalkFailed()) {
    m_properties.clear();
    for (ImageProperty& record : records) SetProperty(record.name.c_str(), record.value);
  }
  return 20;
}

void PropertyCollection::Copy(Object& target) const {
  PropertyCollection* other = dynamic_cast<PropertyCollection*>(&target);
  if (other && other != this) other->m_properties = m_properties;
}

unsigned int PropertyCollection::GetNumSharedNames() {
  NameTable* table = Table();
  if (!table) return 0;
  CMutexAutoLock guard(table->lock);
  return table->names.GetSize();
}

uint64_t PropertyCollection::GetHashByName(const char* name) { return Hash64(name ? name : ""); }

int PropertyCollection::GetIndexByHash(uint64_t hash) const {
  unsigned int first = 0, count = m_properties.size();
  while (count > 0) {
    const unsigned int half = count / 2;
    if (m_properties[first + half].GetHash() < hash) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (first < m_properties.size() && m_properties[first].GetHash() == hash) return static_cast<int>(first);
  return -1;
}

uint64_t PropertyCollection::GetHashByIndex(unsigned int index) const {
  return index < m_properties.size() ? m_properties[index].GetHash() : 0;
}

const char* PropertyCollection::GetNameByIndex(unsigned int index) const {
  return index < m_properties.size() ? m_properties[index].GetNameText() : nullptr;
}

const GVariant& PropertyCollection::GetValueByIndex(unsigned int index) const {
  return index < m_properties.size() ? m_properties[index].m_value : EmptyValue();
}

const GVariant& PropertyCollection::GetValueByHash(uint64_t hash) const {
  const int index = GetIndexByHash(hash);
  return index >= 0 ? m_properties[static_cast<unsigned int>(index)].m_value : EmptyValue();
}

const PropertyCollection::Property* PropertyCollection::FindByIndex(unsigned int index) const {
  return index < m_properties.size() ? &m_properties[index] : nullptr;
}

void PropertyCollection::SetProperty(const char* name, const GVariant& value) {
  Property record;
  record.m_pName = FindOrCreateName(TString<char>(name ? name : ""));
  record.m_value = value;
  const uint64_t hash = record.GetHash();

  unsigned int first = 0, count = m_properties.size();
  while (count > 0) {
    const unsigned int half = count / 2;
    if (m_properties[first + half].GetHash() < hash) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (first < m_properties.size() &&
      (m_properties[first].GetHash() == hash || m_properties[first].m_pName == nullptr)) {
    m_properties[first].m_value = value;  // its name object stays
    return;
  }
  m_properties.insert(m_properties.begin() + first, record);
}

SerializeResult PropertyCollection::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const UserData*>(this), ClassId::UserData);
  stream << static_cast<uint32_t>(m_properties.size());
  for (unsigned int i = 0; i < m_properties.size() && stream.CanContinue(); ++i) {
    const Property& record = m_properties[i];
    stream << record.m_value;
    stream << static_cast<uint8_t>(record.m_pName ? 1 : 0);
    if (record.m_pName) stream << record.m_pName->GetText();
  }
  return SerializeResult{ClassId::PropertyCollection, 0, nullptr};
}

SerializeResult PropertyCollection::Load(ArchiveStream& stream, unsigned int version) {
  const SerializeResult done{ClassId::PropertyCollection, 0, nullptr};
  if (version < 2) return done;
  stream.GetOwner()->LoadInterface(static_cast<UserData*>(this), ClassId::UserData, Archive::eINTERFACE_BASE);

  uint32_t count = 0;
  stream >> count;
  if (!stream.CanContinue()) return done;
  // Records held before are dropped: the collection becomes what was stored.
  m_properties.clear();
  // A record takes at least its value's type code and the name flag.
  if (!stream.CheckCount(count, 5)) return done;
  const unsigned int step = stream.AllocationStep(count, static_cast<unsigned int>(sizeof(Property)));
  unsigned int loaded = 0;
  while (loaded < count && stream.CanContinue()) {
    const unsigned int next = count - loaded > step ? loaded + step : count;
    if (!m_properties.resize(next)) {
      stream.SetError(eARCHIVE_LOAD_FAILED);
      break;
    }
    // Records are taken in file order, not re-sorted.
    for (; loaded < next && stream.CanContinue(); ++loaded) {
      Property& record = m_properties[loaded];
      stream >> record.m_value;
      uint8_t hasName = 0;
      stream >> hasName;
      if (hasName != 1) continue;
      TString<char> name;
      stream >> name;
      if (stream.CanContinue()) record.m_pName = FindOrCreateName(name);
    }
  }
  if (!stream.CanContinue()) m_properties.clear();
  return done;
}

template <>
void RegisterType<PropertyCollection>() {
  TypeRegistry::Instance().Register(MakeCountedTypeInfo<PropertyCollection>(
      ClassId::PropertyCollection, 2, &PropertyCollection::CreateForArchive));
}

}  // namespace ORV
