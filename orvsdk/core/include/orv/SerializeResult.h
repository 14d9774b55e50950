// The answer of a type's stream-archive Load and Save.
#pragma once

#include <cstdint>

namespace ORV {

struct SerializeResult {
  uint32_t classId;     // class or type id of the answering type
  uint32_t code;        // 0 success, 1 unsupported stream version, 2 failure
  const char* message;  // null, or a static text
};

}  // namespace ORV
