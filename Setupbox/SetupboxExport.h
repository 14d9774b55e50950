/*
 * Gives the library's exported functions their visibility through the platform layer's macro.
 */
#pragma once

#include "pl/export.h"

#define SBX_API PL_VISIBLE
