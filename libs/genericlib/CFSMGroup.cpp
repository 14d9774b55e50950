/*
 * Answers a group's event lookup by passing the name unchanged to FindTransitionRecord.
 */
#include "libs/genericlib/CFSMGroup.h"

const SKD_FSMTransition* CFSMGroup::FindTransition(const char* event) { return FindTransitionRecord(event); }
