/*
 * Scene-object creation is forwarded to the registry; lists live in the base.
 */
#include "engine/anim/ParticleSystemsManager.h"

#include "engine/scene/Objects3dManager.h"

namespace ORV {

CObject3d* CParticleSystemsManager::Create(unsigned int classId) { return CObjects3dManager::Create(classId); }

}  // namespace ORV
