// Files and paths with case-insensitive name resolution.
//
// Data names come from a case-insensitive world with "\" separators. Each
// component is matched against the directory tree: the exact name first
// (one stat), then a case-insensitive scan of the directory.
#include "pl/file.h"

#include <dirent.h>
#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace pl {

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Finds the entry of dir whose name equals name ignoring case; the exact
// name wins, then the first case-insensitive match in name order.
bool FindEntry(const std::string& dir, const std::string& name, std::string* found) {
  std::string probe = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  if (Exists(probe)) {
    *found = name;
    return true;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      if (!any || std::strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
      any = true;
    }
  }
  closedir(d);
  return any;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string Resolved(const char* path) {
  std::string out;
  ResolvePath(path, &out);
  return out;
}

}  // namespace

bool ResolvePath(const char* path, std::string* resolved) {
  std::string p = path ? path : "";
  for (char& c : p)
    if (c == '\\') c = '/';
  if (resolved) *resolved = p;
  if (p.empty()) return false;

  std::string out;
  size_t pos = 0;
  if (p[0] == '/') {
    out = "/";
    while (pos < p.size() && p[pos] == '/') ++pos;
  }
  bool exists = true;
  while (pos < p.size()) {
    size_t end = p.find('/', pos);
    if (end == std::string::npos) end = p.size();
    std::string comp = p.substr(pos, end - pos);
    std::string actual;
    if (comp.empty() || comp == "." || comp == ".." || !FindEntry(out, comp, &actual)) {
      if (!comp.empty() && comp != "." && comp != "..") {
        // Missing from here on: keep the rest as given.
        exists = false;
        out = Join(out, p.substr(pos));
        break;
      }
      actual = comp;
    }
    out = Join(out, actual);
    pos = end;
    if (pos < p.size()) {
      // Keep one separator, and a trailing one when the name has it.
      ++pos;
      while (pos < p.size() && p[pos] == '/') ++pos;
      if (pos == p.size()) out += '/';
    }
  }
  if (resolved) *resolved = out;
  return exists && Exists(out);
}

FILE* FileOpen(const char* path, const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  // Normalise the mode: lower case, "t" dropped, "+" after the "b".
  char kind = 0;
  bool plus = false, binary = false;
  for (const char* m = mode; *m; ++m) {
    char c = static_cast<char>(*m >= 'A' && *m <= 'Z' ? *m - 'A' + 'a' : *m);
    if ((c == 'r' || c == 'w' || c == 'a') && !kind && m == mode) {
      kind = c;
    } else if (c == '+' && !plus) {
      plus = true;
    } else if (c == 'b' && !binary) {
      binary = true;
    } else if (c == 't' && !binary) {
      binary = true;  // text and binary are the same here
    } else {
      errno = EINVAL;
      return nullptr;
    }
  }
  if (!kind) {
    errno = EINVAL;
    return nullptr;
  }
  char stdMode[4] = {kind, 0, 0, 0};
  if (plus) stdMode[1] = '+';

  std::string real;
  struct stat st;
  if (ResolvePath(path, &real) && stat(real.c_str(), &st) == 0) {
    // A directory is not a file, even where the C library would open one.
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return nullptr;
    }
    if ((kind != 'r' || plus) && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
      chmod(real.c_str(), (st.st_mode & 07777) | S_IWUSR);
  }
  return fopen(real.c_str(), stdMode);
}

int FileClose(FILE* file) { return file ? fclose(file) : EOF; }

int FileSeek(FILE* file, int64_t offset, int origin) {
  if (!file) return -1;
  int whence;
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: errno = EINVAL; return -1;
  }
  return fseeko(file, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int64_t FileTell(FILE* file) { return file ? static_cast<int64_t>(ftello(file)) : -1; }

int64_t FileLength(FILE* file) {
  if (!file) return -1;
  fflush(file);
  struct stat st;
  if (fstat(fileno(file), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileTruncate(FILE* file, int64_t length) {
  if (!file || length < 0) return false;
  if (fflush(file) != 0) return false;
  return ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
}

bool FileExists(const char* path) {
  std::string real;
  if (!ResolvePath(path, &real)) return false;
  struct stat st;
  return stat(real.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const char* path) {
  std::string real;
  if (!ResolvePath(path, &real)) return false;
  struct stat st;
  return stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileDelete(const char* path) {
  std::string real;
  if (!ResolvePath(path, &real)) return false;
  return unlink(real.c_str()) == 0;
}

bool FileRename(const char* from, const char* to) {
  std::string realFrom;
  if (!ResolvePath(from, &realFrom)) return false;
  return rename(realFrom.c_str(), Resolved(to).c_str()) == 0;
}

bool MakeDirectories(const char* path) {
  std::string real;
  if (ResolvePath(path, &real)) return DirectoryExists(real.c_str());
  if (real.empty()) return false;
  // Create level by level; existing levels already carry their real case.
  for (size_t pos = 1; pos <= real.size(); ++pos) {
    if (pos == real.size() || real[pos] == '/') {
      if (real[pos - 1] == '/') continue;
      std::string level = real.substr(0, pos);
      if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  return stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveDirectory(const char* path) {
  std::string real;
  if (!ResolvePath(path, &real)) return false;
  return rmdir(real.c_str()) == 0;
}

bool SetReadOnly(const char* path, bool readOnly) {
  std::string real;
  if (!ResolvePath(path, &real)) return false;
  struct stat st;
  if (stat(real.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return chmod(real.c_str(), mode) == 0;
}

bool GetCurrentDir(std::string* out) {
  if (!out) return false;
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return false;
  *out = cwd;
  free(cwd);
  return true;
}

bool SetCurrentDir(const char* path) {
  std::string real;
  if (!ResolvePath(path, &real)) return false;
  return chdir(real.c_str()) == 0;
}

std::string UserHome() {
  const char* home = getenv("HOME");
  if (home && home[0] == '/') return home;
  // Without $HOME (a service, a cleared environment) the password database
  // names the user's home; a relative one would land in the program folder.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}

std::string UserDataHome() {
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  std::string out = UserHome();
  if (out.empty()) return out;
  if (out.back() != '/') out += '/';
  return out + ".local/share";
}

}  // namespace pl
