// A walk over a JPEG file's segments that checks every Huffman table
// (DHT) before the decoder sees it. The decoder builds each table into
// fixed arrays of 256 symbols and trusts the sixteen code counts; a table
// whose counts add up to more than 256, or that runs past its segment or
// the file, would be written past those arrays.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pl::gfx::detail {

// True when every DHT segment of the file is whole and each of its tables
// has a valid class and slot and at most 256 symbols.
bool JpegHuffmanTablesValid(const uint8_t* data, size_t size);

}  // namespace pl::gfx::detail
