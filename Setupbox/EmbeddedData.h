// The data the settings library carries inside itself: the string tables
// and the dialog's art. The build compiles them in from data/Setupbox.
#pragma once

#include <cstddef>

namespace sbx {

struct EmbeddedBytes {
  const unsigned char* data;
  size_t size;
};

EmbeddedBytes StringTablesDocument();

}  // namespace sbx
