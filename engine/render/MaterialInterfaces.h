// The interfaces of the fixed-layout effect materials, each adding its
// class's own settings to ORV::CMaterial; scene objects and game code
// configure materials through them. Their stream records hold only their
// base's record (the heat-distortion interface also its settings).
#pragma once

#include "engine/render/IDualPassMaterial.h"
#include "engine/render/IGenericMaterial.h"
#include "engine/render/IHeatDistorsionMaterial.h"
#include "engine/render/IParticleMaterial.h"
#include "engine/render/ISphereEnvMaterial.h"
