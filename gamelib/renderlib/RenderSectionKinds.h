// The render section kinds the world registers at its start-up, each
// answering its class id.
#pragma once

#include "gamelib/renderlib/BlitTextureToViewportRenderSection.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/DefaultRenderSection.h"
#include "gamelib/renderlib/GlowsRenderSection.h"
#include "gamelib/renderlib/NoFlagRenderSection.h"
#include "gamelib/renderlib/ParticleRenderSection.h"
#include "gamelib/renderlib/PVSRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "gamelib/renderlib/ShadowRenderSection.h"
#include "gamelib/renderlib/SkyboxRenderSection.h"
