// The headers every test program's sources share, precompiled once for all
// of them in the ci build (orv_test_program in cmake/Orv.cmake). Only
// outside headers belong here: a header of the project would make every
// test program rebuild when it changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
