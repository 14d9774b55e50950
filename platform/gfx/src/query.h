// Occlusion and event queries; the backend answers them. Internal.
#pragma once

#include <cstdint>

#include "pl/gfx/device.h"
#include "resource.h"

namespace pl::gfx::detail {

class QueryImpl final : public Counted<IQuery> {
 public:
  QueryImpl(DeviceCore* device, QueryType type);
  ~QueryImpl() override;
  QueryType GetType() override { return type; }
  uint32_t GetDataSize() override { return type == QueryType::Occlusion ? 4 : 4; }
  Result Issue(uint32_t flags) override;
  Result GetData(void* data, uint32_t size, uint32_t flags) override;
  ResourceCore core;
  QueryType type;
  enum class Phase { Idle, Begun, Ended } phase = Phase::Idle;
  uint32_t result = 0;  // the recording backend's answer (settable by tests)
};

}  // namespace pl::gfx::detail
