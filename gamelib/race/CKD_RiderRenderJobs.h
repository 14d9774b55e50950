// The rider's render jobs as race rendering makes them: the rider model's
// matrix from the rider's body matrix, the helmet set on the head bone
// with the head correction, and the skin palette the rider compiles his
// pose into (the rider is given the job's palette to compile into).
#pragma once

#include "gamelib/vehicles/rider/IKD_RiderHost.h"

class CKD_RiderComponent;
namespace ORV {
class ThreadSync;
}

// A new job (engine allocator) for the rider, or null when the kind has no
// job or the rider lacks the models it needs. The caller registers it with
// the thread manager.
ORV::ThreadSync* CreateRiderRenderJob(eKD_RiderJob kind, CKD_RiderComponent& rider);
