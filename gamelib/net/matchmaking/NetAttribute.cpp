/*
 * Stores one typed value and manages the memory behind its string form. Setters first release the
 * old contents and then write the new type and value. Text ends up in one of three places: inside
 * the object, in a counted heap block, or in memory the caller owns. Copies share the heap block
 * by raising its count, and Release lowers it again.
 */
#include "gamelib/net/matchmaking/NetAttribute.h"

#include <cstdlib>
#include <cstring>

namespace NET {

namespace {
// The count is a plain integer without atomics, so attributes that share a block must not be
// copied or destroyed on several threads at once.
uint32_t& SharedCountOf(uint8_t* block) { return *reinterpret_cast<uint32_t*>(block); }
}  // namespace

NetAttribute::NetAttribute(const NetAttribute& other) { AdoptFrom(other); }

NetAttribute& NetAttribute::operator=(const NetAttribute& other) {
  if (this == &other) return *this;
  Release();
  AdoptFrom(other);
  return *this;
}

NetAttribute::~NetAttribute() { Release(); }

void NetAttribute::AdoptFrom(const NetAttribute& other) {
  m_type = other.m_type;
  m_external = other.m_external;
  m_length = other.m_length;
  m_value = other.m_value;
  m_shared = other.m_shared;
  if (m_shared) ++SharedCountOf(m_shared);
  if (other.m_string == other.m_value.text) {
    m_string = m_value.text;  // inline text: point at our own copy
  } else {
    m_string = other.m_string;
  }
}

void NetAttribute::Release() {
  // The last holder frees the block; an external string has no block and is merely forgotten.
  if (m_shared && --SharedCountOf(m_shared) == 0) std::free(m_shared);
  m_shared = nullptr;
  m_string = nullptr;
  m_external = false;
  m_length = 0;
}

void NetAttribute::SetInt(int32_t v) {
  Release();
  m_value = {};
  m_type = INT32;
  m_value.i32 = v;
}

void NetAttribute::SetInt64(int64_t v) {
  Release();
  m_value = {};
  m_type = INT64;
  m_value.i64 = v;
}

void NetAttribute::SetFloat(float v) {
  Release();
  m_value = {};
  m_type = FLOAT;
  m_value.f = v;
}

void NetAttribute::SetValue32(uint32_t v) {
  Release();
  m_value = {};
  m_type = VALUE32;
  m_value.u32 = v;
}

void NetAttribute::SetString(const char* text, bool external) {
  if (!text) text = "";
  if (external && m_type == STRING && m_external && m_string == text) return;
  Release();
  m_value = {};
  m_type = STRING;
  const size_t length = std::strlen(text);
  m_length = static_cast<uint32_t>(length);
  if (external) {
    m_external = true;
    m_string = text;
    return;
  }
  // The terminator counts: 14 characters need 15 bytes and stay inline, 15 characters need 16 and
  // get a heap block of 20 bytes with its count.
  if (length + 1 > INLINE_BYTES) {
    m_shared = static_cast<uint8_t*>(std::malloc(length + 1 + 4));
    if (!m_shared) {
      // Without memory the attribute becomes INVALID rather than an empty string.
      Clear();
      return;
    }
    SharedCountOf(m_shared) = 1;
    std::memcpy(m_shared + 4, text, length + 1);
    m_string = reinterpret_cast<const char*>(m_shared + 4);
  } else {
    std::memcpy(m_value.text, text, length + 1);
    m_string = m_value.text;
  }
}

void NetAttribute::Clear() {
  Release();
  m_value = {};
  m_type = INVALID;
}

uint32_t NetAttribute::GetSharedCount() const { return m_shared ? SharedCountOf(m_shared) : 0; }

bool NetAttribute::Equals(const NetAttribute& o) const {
  if (m_type != o.m_type) return false;
  switch (m_type) {
    case INT32:
      return m_value.i32 == o.m_value.i32;
    case INT64:
      return m_value.i64 == o.m_value.i64;
    case FLOAT:
      return m_value.f == o.m_value.f;
    case STRING:
      // Comparing the lengths first keeps memcmp inside both texts.
      return m_length == o.m_length && std::memcmp(GetString(), o.GetString(), m_length) == 0;
    default:
      return false;
  }
}

}  // namespace NET
