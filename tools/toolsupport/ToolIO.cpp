/*
 * Reads whole files into memory, writes outputs by way of scratch files, and parses bounded
 * numbers from text. COutputs queues contents in memory through Add; Commit then writes and syncs
 * a ".tmp" file beside each target before it replaces the first target. Discard, which the
 * destructor also runs, closes and deletes scratch files that are still open. Functions that can
 * fail return false, and those that take an error string fill it with a message.
 */
#include "tools/toolsupport/ToolIO.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pl/file.h"

namespace toolio {

namespace {

std::string Why(int error) { return error ? std::strerror(error) : "write failed"; }

std::string ScratchOf(const std::string& path) { return path + ".tmp"; }

}  // namespace

bool ReadSource(const std::string& path, std::string* bytes, std::string* error) {
  bytes->clear();
  pl::FileStatus status;
  if (!pl::GetFileStatus(path.c_str(), &status)) {
    *error = "cannot read " + path + ": no such file";
    return false;
  }
  if (!status.isRegular) {
    *error = "cannot read " + path + ": not a regular file";
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot read " + path + ": " + Why(errno);
    return false;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
  // fread returns 0 both at end of file and on error, so the stream's flag has to be read before
  // fclose. After a failed read, *bytes still holds whatever arrived earlier.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    *error = "cannot read " + path + ": read error";
    return false;
  }
  return true;
}

COutputs::~COutputs() { Discard(); }

void COutputs::Add(const std::string& path, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // A file written twice in one run keeps its last contents.
  for (SOutput& o : m_outputs)
    if (o.path == path) {
      o.bytes.assign(p, p + size);
      return;
    }
  SOutput o;
  o.path = path;
  // Handles take paths as the system sees them.
  pl::ResolvePath(path.c_str(), &o.target);
  if (o.target.empty()) o.target = path;
  o.bytes.assign(p, p + size);
  m_outputs.push_back(std::move(o));
}

// An open handle marks a scratch file that still needs deleting. Entries stay in m_outputs, so the
// path reference held by Commit's fail stays valid.
void COutputs::Discard() {
  for (SOutput& o : m_outputs) {
    if (o.handle == pl::kNoHandle) continue;
    pl::HandleClose(o.handle);
    o.handle = pl::kNoHandle;
    pl::FileDelete(ScratchOf(o.target).c_str());
  }
}

bool COutputs::Commit(std::string* error) {
  auto fail = [&](const std::string& path, int code) {
    *error = "cannot write " + path + ": " + Why(code);
    Discard();
    return false;
  };
  // Every scratch file first: a failure here leaves every old output.
  for (SOutput& o : m_outputs) {
    const std::string scratch = ScratchOf(o.target);
    int code = 0;
    o.handle = pl::HandleOpen(scratch.c_str(), pl::HandleMode::OpenOrCreate, &code);
    if (o.handle == pl::kNoHandle) return fail(o.path, code);
    // OpenOrCreate can open an existing, longer scratch file, whose old tail would otherwise
    // survive past the new bytes.
    if (!pl::HandleTruncate(o.handle, 0, &code)) return fail(o.path, code);
    for (size_t at = 0; at < o.bytes.size();) {
      // The length is passed as 32 bits, so large outputs go in pieces: 2.5 GiB becomes writes of
      // 1, 1 and 0.5 GiB.
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(o.bytes.size() - at, 1u << 30));
      if (!pl::HandleWriteAt(o.handle, at, o.bytes.data() + at, n, &code)) return fail(o.path, code);
      at += n;
    }
    if (!pl::HandleSync(o.handle, &code)) return fail(o.path, code);
  }
  for (SOutput& o : m_outputs) {
    const std::string scratch = ScratchOf(o.target);
    int code = 0;
    const bool landed = pl::CommitReplacement(o.handle, scratch.c_str(), o.target.c_str(), nullptr, &code);
    pl::HandleClose(o.handle);
    o.handle = pl::kNoHandle;
    if (!landed) {
      // The handle is already reset, so Discard will skip this entry; it only cleans up the
      // outputs not yet reached.
      pl::FileDelete(scratch.c_str());
      return fail(o.path, code);
    }
  }
  m_outputs.clear();
  return true;
}

bool WriteOutput(const std::string& path, const void* data, size_t size, std::string* error) {
  COutputs outputs;
  outputs.Add(path, data, size);
  return outputs.Commit(error);
}

bool ParseInt(const std::string& text, long long min, long long max, long long* out) {
  // strtoll skips leading whitespace, so it is refused here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // On overflow strtoll returns a clamped limit that could pass the range test, hence the errno
  // check. Text such as "12x" fails because end stops at the x.
  if (errno == ERANGE || !end || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

bool ParseNumber(const std::string& text, double min, double max, double* out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // NaN would pass both range comparisons, and "1e999" becomes infinity; isfinite rejects both.
  if (!end || *end || !std::isfinite(v) || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace toolio
