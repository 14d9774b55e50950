// A vertex declaration: the elements of the vertex streams. Internal.
#pragma once

#include <vector>

#include "pl/gfx/device.h"
#include "resource.h"

namespace pl::gfx::detail {

class DeclarationImpl final : public Counted<IVertexDeclaration> {
 public:
  DeclarationImpl(DeviceCore* device, std::vector<VertexElement> elements);
  ~DeclarationImpl() override;
  Result GetDeclaration(VertexElement* elements, uint32_t* count) override;
  uint32_t GetSerial() override { return core.serial; }
  ResourceCore core;
  std::vector<VertexElement> elements;  // without the end marker
};

}  // namespace pl::gfx::detail
