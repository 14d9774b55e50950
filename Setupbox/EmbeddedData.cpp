#include "Setupbox/EmbeddedData.h"

namespace embedded {
extern const unsigned char StringTablesXml[];
extern const unsigned long StringTablesXml_size;
}  // namespace embedded

namespace sbx {

EmbeddedBytes StringTablesDocument() { return {embedded::StringTablesXml, embedded::StringTablesXml_size}; }

}  // namespace sbx
