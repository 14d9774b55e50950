/*
 * Forwards both ways of freeing to the engine's memory functions.
 */
#include "libs/genericlib/EngineDelete.h"

void EngineDelete(void* block) { ORV::GMemFreeObjectBlock(block); }

void EngineDeleteArray(void* first) { ORV::GMemArrayFree(first); }
