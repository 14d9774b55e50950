// The fuzz regression driver: every fuzz target of a component, built with
// the test build's sanitizers instead of libFuzzer, run once over each
// input it keeps (its seed corpus, fuzz/corpus/<target>; the reproducers of
// mended faults, fuzz/regress/<target>; and the seeds its writer makes now,
// when it has one). A reader that regresses crashes, hangs or trips a
// sanitizer here in the ordinary test run.
//
//   <component>_fuzz_regress TARGET:FUZZFOLDER...      run the named targets
//   <component>_fuzz_regress --write-seeds TARGET DIR  write a target's seeds
//
// Each target's entry points are renamed when its source is compiled for
// this driver, and a small generated file registers them by name.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvfuzzregress {

using OneInput = int (*)(const uint8_t*, size_t);
using Initialize = int (*)(int*, char***);

struct Target {
  const char* name;
  OneInput run;
  Initialize init;  // null: the target writes no seeds
};

std::vector<Target>& Registry() {
  static std::vector<Target> s_targets;
  return s_targets;
}

bool Register(const char* name, OneInput run, Initialize init) {
  Registry().push_back({name, run, init});
  return true;
}

}  // namespace orvfuzzregress

namespace {

using orvfuzzregress::Target;

const Target* Find(const std::string& name) {
  for (const Target& t : orvfuzzregress::Registry())
    if (name == t.name) return &t;
  return nullptr;
}

// The regular files of a folder, sorted; none when it does not exist.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  DIR* d = opendir(folder.c_str());
  if (!d) return files;
  while (dirent* e = readdir(d)) {
    const std::string path = folder + "/" + e->d_name;
    struct stat st;
    if (e->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The input in a block of exactly its size, so that a read past its end is
// caught by the address sanitizer.
void RunOne(const Target& t, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  t.run(exact.get(), bytes.size());
}

// Runs the target's seed writer in a child (it ends its process when done)
// with its seeds going to dir; true when it wrote them.
bool WriteSeeds(const Target& t, const std::string& dir) {
  if (!t.init) return false;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // Writers may leave scratch files where they run: a hidden folder of
    // the seed folder, removed with it.
    const std::string work = dir + "/.work";
    if (mkdir(work.c_str(), 0700) != 0 || chdir(work.c_str()) != 0) _exit(2);
    setenv("ORV_FUZZ_SEEDS", dir.c_str(), 1);
    int argc = 1;
    char name[] = "fuzz_regress";
    char* argv[] = {name, nullptr};
    char** pargv = argv;
    t.init(&argc, &pargv);
    _exit(2);  // a writer that returns wrote nothing
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RemoveTree(const std::string& dir) {
  nftw(
      dir.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

int Usage() {
  std::fprintf(stderr,
               "usage: fuzz_regress TARGET:FUZZFOLDER...\n"
               "       fuzz_regress --write-seeds TARGET DIR\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "--write-seeds") == 0) {
    if (argc != 4) return Usage();
    const Target* t = Find(argv[2]);
    if (!t) {
      std::fprintf(stderr, "fuzz_regress: no target %s here\n", argv[2]);
      return 1;
    }
    if (!t->init) {
      std::fprintf(stderr, "fuzz_regress: %s has no seed writer\n", argv[2]);
      return 1;
    }
    return WriteSeeds(*t, argv[3]) ? 0 : 1;
  }
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t colon = arg.find(':');
    const Target* t = colon == std::string::npos ? nullptr : Find(arg.substr(0, colon));
    if (!t) {
      std::fprintf(stderr, "fuzz_regress: no target for %s\n", arg.c_str());
      ++failures;
      continue;
    }
    const std::string folder = arg.substr(colon + 1);
    if (t->init) {
      int initArgc = 1;
      char name[] = "fuzz_regress";
      char* initArgv[] = {name, nullptr};
      char** pargv = initArgv;
      t->init(&initArgc, &pargv);
    }
    std::vector<std::string> inputs = FilesIn(folder + "/corpus/" + t->name);
    const size_t corpus = inputs.size();
    const std::vector<std::string> regress = FilesIn(folder + "/regress/" + t->name);
    inputs.insert(inputs.end(), regress.begin(), regress.end());
    std::string scratch;
    size_t written = 0;
    if (t->init) {
      char pattern[] = "/tmp/fuzz_regress_XXXXXX";
      if (mkdtemp(pattern)) {
        scratch = pattern;
        if (WriteSeeds(*t, scratch)) {
          const std::vector<std::string> seeds = FilesIn(scratch);
          written = seeds.size();
          inputs.insert(inputs.end(), seeds.begin(), seeds.end());
        } else {
          std::fprintf(stderr, "fuzz_regress: %s: its seed writer failed\n", t->name);
          ++failures;
        }
      }
    }
    std::vector<uint8_t> bytes;
    RunOne(*t, bytes);  // the empty input, as the fuzzer starts with it
    for (const std::string& path : inputs) {
      if (!ReadFile(path, &bytes)) {
        std::fprintf(stderr, "fuzz_regress: cannot read %s\n", path.c_str());
        ++failures;
        continue;
      }
      RunOne(*t, bytes);
    }
    if (!scratch.empty()) RemoveTree(scratch);
    std::printf("%s: %zu corpus, %zu reproducers, %zu written seeds\n", t->name, corpus, regress.size(), written);
    // A target without seeds still runs its empty input; it is said, so
    // that it gets a seed writer.
    if (inputs.empty()) std::printf("%s: no seeds yet: only the empty input ran\n", t->name);
  }
  return failures ? 1 : 0;
}
