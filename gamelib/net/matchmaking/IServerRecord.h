// NET::IServerRecord: one entry of the online service's server list as the
// matchmaker reads it: the advertised keys of a hosted session and the
// addresses under which its host can be reached. The online-service
// client owns the records; they stay valid until the next browse.
#pragma once

#include <cstdint>

namespace NET {

class IServerRecord {
 public:
  virtual ~IServerRecord() = default;
  virtual bool HasKey(const char* key) const = 0;
  virtual const char* GetStringValue(const char* key, const char* fallback) const = 0;
  virtual int32_t GetIntValue(const char* key, int32_t fallback) const = 0;
  virtual float GetFloatValue(const char* key, float fallback) const = 0;
  // Addresses in host order.
  virtual bool HasPrivateAddress() const = 0;
  virtual uint32_t GetPrivateAddress() const = 0;
  virtual uint16_t GetPrivatePort() const = 0;
  virtual uint32_t GetPublicAddress() const = 0;
  virtual uint16_t GetPublicPort() const = 0;
  virtual bool IsDirectlyQueryable() const = 0;
};

}  // namespace NET
