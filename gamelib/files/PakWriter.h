// Writing and listing ".pak" bundles (layout in PakArchive.h): used by the
// "pak" tool and by tests to build their fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SPakWriterChild {
  std::string m_sName;  // the name the game opens it by ("Data\Menu\logo.dds")
  std::vector<uint8_t> m_aData;
};

// The bundle in memory. False with a message when a name is empty, too long
// for the game's paths, or given twice (without regard to case).
bool BuildPak(const std::vector<SPakWriterChild>& children, std::vector<uint8_t>* out, std::string* error);
bool WritePak(const std::string& path, const std::vector<SPakWriterChild>& children, std::string* error);

struct SPakListEntry {
  std::string m_sName;
  uint32_t m_uSize;
  uint32_t m_uOffset;  // of its contents in the bundle
};
// The children of a bundle image; false with the reader's message when the
// header is damaged.
bool ListPak(const std::vector<uint8_t>& image, std::vector<SPakListEntry>* entries, std::string* error);

// Every regular file under root/folder becomes a child named by its path
// relative to root with "\" separators, in sorted order.
bool CollectPakFolder(const std::string& root, const std::string& folder, std::vector<SPakWriterChild>* children,
                      std::string* error);
