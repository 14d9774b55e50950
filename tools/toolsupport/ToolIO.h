// What every data tool shares, so that each says the same about a bad
// argument or a failed write and exits 1:
// - sources are regular files read whole (a folder, a missing file or a
//   failed read is an error, never an empty source);
// - outputs go to scratch files beside them and replace the old files only
//   once every output of the run is written whole, so that a failed write
//   (a full disk) leaves the old outputs as they were, pairs still
//   matching;
// - numbers in arguments are read whole, finite and within their range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace toolio {

// The whole of the regular file at path; false with "cannot read PATH:
// why" in *error.
bool ReadSource(const std::string& path, std::string* bytes, std::string* error);

// The outputs of one run, replaced together by Commit.
class COutputs {
 public:
  COutputs() = default;
  COutputs(const COutputs&) = delete;
  COutputs& operator=(const COutputs&) = delete;
  ~COutputs();

  void Add(const std::string& path, const void* data, size_t size);
  void Add(const std::string& path, const std::string& bytes) { Add(path, bytes.data(), bytes.size()); }
  void Add(const std::string& path, const std::vector<uint8_t>& bytes) { Add(path, bytes.data(), bytes.size()); }
  // Writes every scratch file, then lands them all; false with "cannot
  // write PATH: why" in *error, the old files untouched and no scratch file
  // left when a write failed.
  bool Commit(std::string* error);

 private:
  struct SOutput {
    std::string path;    // as the user gave it
    std::string target;  // as the system sees it
    std::vector<uint8_t> bytes;
    int handle = -1;
  };
  void Discard();
  std::vector<SOutput> m_outputs;
};

// One output written the same way.
bool WriteOutput(const std::string& path, const void* data, size_t size, std::string* error);
inline bool WriteOutput(const std::string& path, const std::string& bytes, std::string* error) {
  return WriteOutput(path, bytes.data(), bytes.size(), error);
}
inline bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  return WriteOutput(path, bytes.data(), bytes.size(), error);
}

// A whole decimal integer within [min, max]; false for anything else
// (empty, trailing characters, out of range).
bool ParseInt(const std::string& text, long long min, long long max, long long* out);
// A whole finite decimal number within [min, max] (no NaN, no infinity).
bool ParseNumber(const std::string& text, double min, double max, double* out);

}  // namespace toolio
