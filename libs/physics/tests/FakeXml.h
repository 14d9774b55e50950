// In-memory XML documents for the parameter-file tests: a tiny parser of
// elements and text (no attributes) and a ParamDocSource over them.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libs/physics/ParameterSet.h"

namespace fakexml {

// A node owns its children; next is a plain pointer to the following sibling, which the shared
// parent owns.
struct Node {
  std::string name;
  std::string text;
  bool hasText = false;
  std::vector<std::unique_ptr<Node>> children;
  Node* next = nullptr;
};

// Reads one element and leaves p just behind it, which is how the recursive call hands the
// position back. Returns null if the next thing after white space is not a tag. Input must be well
// formed: the closing tag's name is not compared.
inline std::unique_ptr<Node> Parse(const char*& p) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p != '<') return nullptr;
  ++p;
  auto node = std::make_unique<Node>();
  while (*p && *p != '>' && *p != '/') node->name += *p++;
  if (*p == '/') {  // <empty/>
    p += 2;
    return node;
  }
  ++p;
  for (;;) {
    // q looks ahead past white space, so blanks between tags do not become text; real text is
    // still copied from p, with its leading blanks.
    const char* q = p;
    while (std::isspace(static_cast<unsigned char>(*q))) ++q;
    if (q[0] == '<' && q[1] == '/') {
      while (*q && *q != '>') ++q;
      p = q + 1;
      break;
    }
    if (*q == '<') {
      p = q;
      auto child = Parse(p);
      // The link is made before the move, while child still holds the node. Moving the pointer, or
      // growing the vector, leaves the node's address unchanged.
      if (!node->children.empty()) node->children.back()->next = child.get();
      node->children.push_back(std::move(child));
    } else {
      while (*p && *p != '<') node->text += *p++;
      node->hasText = true;
    }
  }
  return node;
}

class Source : public Physics::ParamDocSource {
 public:
  // Adding a path again replaces its document and frees the old nodes, so handles to them must no
  // longer be used.
  void Add(const std::string& path, const char* xml) {
    const char* p = xml;
    docs_[Key(path)] = Parse(p);
  }
  int opens = 0;

  void* OpenDocument(const char* path) override {
    auto it = docs_.find(Key(path));
    if (it == docs_.end()) return nullptr;
    ++opens;
    // The handle is the root node itself, still owned by docs_; closing therefore has nothing to
    // free.
    return it->second.get();
  }
  bool LoadDocument(void* doc) override { return doc != nullptr; }
  void CloseDocument(void*) override {}
  const void* GetRoot(void* doc) override { return doc; }
  int GetChildCount(const void* e) override { return static_cast<int>(N(e)->children.size()); }
  const void* GetFirstChild(const void* e) override {
    return N(e)->children.empty() ? nullptr : N(e)->children[0].get();
  }
  const void* GetNextSibling(const void* e) override { return N(e)->next; }
  bool GetName(const void* e, char* out, size_t cap) override {
    // The capacity must cover the terminator: a name of four letters needs five bytes. On failure
    // out is untouched.
    if (N(e)->name.size() + 1 > cap) return false;
    std::memcpy(out, N(e)->name.c_str(), N(e)->name.size() + 1);
    return true;
  }
  int32_t GetInt(const void* e) override { return N(e)->hasText ? std::atoi(N(e)->text.c_str()) : 0; }
  float GetFloat(const void* e) override {
    return N(e)->hasText ? static_cast<float>(std::strtod(N(e)->text.c_str(), nullptr)) : 0.0f;
  }

 private:
  static const Node* N(const void* e) { return static_cast<const Node*>(e); }
  // Lookups ignore case and slash direction: Data\Bike.XML becomes data/bike.xml.
  static std::string Key(const std::string& path) {
    std::string k = path;
    for (char& c : k) c = (c == '\\') ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
  }
  std::map<std::string, std::unique_ptr<Node>> docs_;
};

// Installs a source for the lifetime of a test.
struct ScopedSource {
  Source src;
  ScopedSource() { Physics::SetParamDocSource(&src); }
  // Runs before src is destroyed, so the library is not left holding a dangling source.
  ~ScopedSource() { Physics::SetParamDocSource(nullptr); }
};

}  // namespace fakexml
