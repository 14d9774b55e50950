// The numbers the XML object model shares: the manager's mode bits, the
// document modes, node types as libxml2 numbers them (and as binary caches
// store them), path and scratch sizes.
#pragma once

#include <cstdint>

// Manager mode word bits.
constexpr uint32_t kXmlModeParseSource = 1;     // parse the XML text first, cache as fall-back
constexpr uint32_t kXmlModeCallerBuffers = 8;   // binary buffers belong to the caller

// Document modes.
constexpr uint32_t kXmlDocClosed = 0;
constexpr uint32_t kXmlDocRead = 1;
constexpr uint32_t kXmlDocWrite = 2;

// Node types as libxml2 numbers them (and as binary caches store them).
constexpr uint32_t kXmlNodeElement = 1;
constexpr uint32_t kXmlNodeText = 3;
constexpr uint32_t kXmlNodeComment = 8;

constexpr unsigned kXmlPathSize = 260;
constexpr unsigned kXmlScratchBytes = 4160;
constexpr unsigned kXmlScratchUnits = 2080;
constexpr uint32_t kXmlDefaultImageCapacity = 3145728;
