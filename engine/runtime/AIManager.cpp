/*
 * Defaults the working directory and allocates AIs; Create is static and registers nothing with a
 * manager.
 */
#include "engine/runtime/AIManager.h"

#include "orv/Memory.h"

namespace ORV {

CAIManager::CAIManager() : m_sWorkingDirectory("./") {}
CAIManager::~CAIManager() {}

CAIBase* CAIManager::Create() { return GMemNew<CAIBase>(gmem, __FILE__, __LINE__, __func__); }

}  // namespace ORV
