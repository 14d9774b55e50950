/*
 * Keeps named parameters in named groups and writes them all out as text when the process-wide
 * manager is destroyed. Manager calls find the group first and then hand over to it, and both
 * levels search linearly by exact, case-sensitive name. A failed search in a list yields its end()
 * rather than null, so results are compared with end() before use. Value getters turn a miss into
 * a default GVariant, and setters ignore it. Adding a parameter replaces one of the same name.
 */
#include "orv/ParamManager.h"

#include <cstring>

#include "orv/FileSystem.h"

namespace ORV {
namespace {

// The iterator advances only when nothing was erased, and end() is read again on each pass.
// Stepping on after an erase would skip the second of two neighbouring matches.
template <class Array, class Pred>
bool RemoveIf(Array& array, Pred pred) {
  bool removed = false;
  for (auto* it = array.begin(); it != array.end();) {
    if (pred(*it)) {
      it = array.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed;
}

}  // namespace

// ---------------------------------------------------------------- group

void GParamGroup::AddParam(const GParam& param) {
  // param may be one of this group's own entries, which the removal moves.
  const GParam copy(param);
  // Removing first keeps names unique within the group; a replaced parameter moves to the end of
  // the list.
  RemoveParam(copy.GetParamName().c_str());
  m_aParams.push_back(copy);
}

GParam* GParamGroup::GetParam(const char* name) {
  for (GParam& p : m_aParams)
    if (std::strcmp(p.GetParamName().c_str(), name) == 0) return &p;
  return end();
}

GVariant GParamGroup::GetParamValue(const char* name) {
  GParam* p = GetParam(name);
  return p != end() ? p->GetParamValue() : GVariant();
}

void GParamGroup::SetParamValue(const char* name, const GVariant& value) {
  GParam* p = GetParam(name);
  if (p != end()) p->SetParamValue(value);
}

bool GParamGroup::RemoveParam(const char* name) {
  return RemoveIf(m_aParams, [name](const GParam& p) { return std::strcmp(p.GetParamName().c_str(), name) == 0; });
}

// ---------------------------------------------------------------- manager

ParamManager& ParamManager::GetInstance() {
  static ParamManager manager;
  return manager;
}

ParamManager::ParamManager() { m_oLock.Setup(); }

ParamManager::~ParamManager() { SaveParams("Params.txt"); }

void ParamManager::AddParamGroup(const GParamGroup& group) {
  GParamGroup* existing = GetParamGroup(group.GetParamGroupName().c_str());
  if (existing == end()) {
    m_aGroups.push_back(group);
    return;
  }
  // Merging a group into itself would walk the list it changes; take a copy.
  const GParamGroup source(group);
  // With {a=1, b=2} held and {b=3, c=4} added, the result is {a=1, b=3, c=4}. The existing group
  // keeps its own class id.
  for (const GParam& p : source) existing->AddParam(p);
}

bool ParamManager::AddParam(const char* groupName, const GParam& param) {
  GParamGroup* g = GetParamGroup(groupName);
  if (g == end()) return false;
  g->AddParam(param);
  return true;
}

GParamGroup* ParamManager::GetParamGroup(const char* name) {
  for (GParamGroup& g : m_aGroups)
    if (std::strcmp(g.GetParamGroupName().c_str(), name) == 0) return &g;
  return end();
}

GParamGroup* ParamManager::GetParamGroup(uint32_t classId) {
  for (GParamGroup& g : m_aGroups)
    if (g.GetClassId() == classId) return &g;
  return end();
}

// There are two kinds of miss to tell apart: nullptr for an unknown group, the group's end() for
// an unknown parameter.
GParam* ParamManager::GetParam(const char* groupName, const char* paramName) {
  GParamGroup* g = GetParamGroup(groupName);
  return g == end() ? nullptr : g->GetParam(paramName);
}

GVariant ParamManager::GetParamValue(const char* groupName, const char* paramName) {
  GParamGroup* g = GetParamGroup(groupName);
  return g == end() ? GVariant() : g->GetParamValue(paramName);
}

void ParamManager::SetParamValue(const char* groupName, const char* paramName, const GVariant& value) {
  GParamGroup* g = GetParamGroup(groupName);
  if (g != end()) g->SetParamValue(paramName, value);
}

bool ParamManager::RemoveParamGroup(const char* name) {
  return RemoveIf(m_aGroups,
                  [name](const GParamGroup& g) { return std::strcmp(g.GetParamGroupName().c_str(), name) == 0; });
}

bool ParamManager::RemoveParamGroup(uint32_t classId) {
  return RemoveIf(m_aGroups, [classId](const GParamGroup& g) { return g.GetClassId() == classId; });
}

bool ParamManager::SaveParams(const char* fileName) const {
  // Checked before opening for writing, so with no groups or no current file system an earlier
  // file is left as it is.
  if (m_aGroups.size() == 0 || !GetCurrentFileSystem()) return false;
  GFile* f = ORV::fopen(fileName, GFILEOPENMODE_WRITE);
  if (!f) return false;
  static const char kStars[] = "****************************************";
  for (const GParamGroup& g : m_aGroups) {
    ORV::fprintf(f, "%s\r\n* %s\r\n%s\r\n", kStars, g.GetParamGroupName().c_str(), kStars);
    for (const GParam& p : g)
      ORV::fprintf(f, "%s : %s\r\n", p.GetParamName().c_str(), p.GetParamValue().ToString().c_str());
  }
  ORV::fclose(f);
  return true;
}

}  // namespace ORV
