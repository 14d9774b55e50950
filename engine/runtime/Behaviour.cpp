/*
 * Builds an empty record and, on destruction, gives back the behaviour object and then the module.
 */
#include "engine/runtime/Behaviour.h"

#include "engine/runtime/BehaviourModule.h"

namespace ORV {

CBehaviour::CBehaviour()
    : m_pInterface(nullptr), m_pfnCreate(nullptr), m_pfnDestroy(nullptr), m_pModule(nullptr) {}

CBehaviour::~CBehaviour() {
  if (m_pModule) {
    // The destroy function is code inside the module, so it must run before the share is released,
    // which may unload it.
    if (m_pInterface && m_pfnDestroy) m_pfnDestroy(&m_pInterface);
    m_pInterface = nullptr;
    ReleaseModuleShare(m_pModule);
    m_pModule = nullptr;
  }
}

}  // namespace ORV
