#include "libs/genericlib/EngineDelete.h"

namespace GenericLib {

void EngineDelete(void* block) { ORV::GMemFreeObjectBlock(block); }

void EngineDeleteArray(void* first) { ORV::GMemArrayFree(first); }

}  // namespace GenericLib
