/*
 * Holds a vertex declaration's elements without their end marker and adds the marker when a caller
 * copies them out.
 */
#include "declaration.h"

#include <algorithm>

#include "device_core.h"

namespace pl::gfx::detail {

DeclarationImpl::DeclarationImpl(DeviceCore* device, std::vector<VertexElement> e) : elements(std::move(e)) {
  core.device = device;
  device->Register(core);
}
DeclarationImpl::~DeclarationImpl() { core.device->Unregister(core, ResourceType::Surface); }
Result DeclarationImpl::GetDeclaration(VertexElement* out, uint32_t* count) {
  if (!count) return kErrInvalidCall;
  // With a null out only the count is reported; three elements need room for four entries.
  if (out) {
    std::copy(elements.begin(), elements.end(), out);
    out[elements.size()] = kDeclEnd;
  }
  *count = static_cast<uint32_t>(elements.size() + 1);
  return kOk;
}

}  // namespace pl::gfx::detail
