// The menu background draws in the menu player's 2D world: its drawables
// are the player's (libs/plyxplayer/IDrawable2D.h), drawn once per menu
// frame on the render side in the order of layers and sort keys.
#pragma once

#include "libs/plyxplayer/IDrawable2D.h"
