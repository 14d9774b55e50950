/*
 * Ties a shader to its device: construction registers its core, and destruction unregisters it, so
 * the device must outlive it.
 */
#include "shader_object.h"

#include "device_core.h"

namespace pl::gfx::detail {

ShaderImpl::ShaderImpl(DeviceCore* device, ShaderCode c) : code(std::move(c)) {
  core.device = device;
  device->Register(core);
}
ShaderImpl::~ShaderImpl() { core.device->Unregister(core, ResourceType::Surface); }

}  // namespace pl::gfx::detail
