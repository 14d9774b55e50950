// CKD_HermiteCurveGraph: a named graph of curve points read from text: each
// node has a position, a tangent, a normal and up to 32 typed values named
// by the graph's dictionary, and nodes are joined by directed adjacencies.
// The race reads a track's starting-grid graph from it (the first two nodes
// mark the start line, the others are the grid slots), the play manager the
// checkpoints of the guidance text. The text is written by
// WriteHermiteCurveGraph beside the reader.
#pragma once

#include <cstdint>
#include <string>

#include "orv/GVector.h"

class CEnFile;

class CKD_HermiteCurvePoint {
 public:
  virtual ~CKD_HermiteCurvePoint() = default;
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vTangent{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vNormal{0.0f, 1.0f, 0.0f};
};

enum EKD_CurveValueType : uint16_t { kCurveBool = 0, kCurveInt = 1, kCurveFloat = 2 };

// "Float" 2, "Bool" 0, any other word 1 (case-insensitive).
uint16_t KD_CurveValueTypeFromName(const char* word);
const char* KD_CurveValueTypeName(uint16_t type);

class CKD_HermiteCurveGraphNodeData {
 public:
  static constexpr int kSlots = 32;
  virtual ~CKD_HermiteCurveGraphNodeData() = default;
  void SetBool(int i, bool v);
  void SetInt(int i, int32_t v);
  void SetFloat(int i, float v);
  // Sets the slot's type, keeping its 32 bits.
  void SetType(int i, uint16_t type);
  uint16_t GetType(int i) const { return (i >= 0 && i < kSlots) ? m_aTypes[i] : static_cast<uint16_t>(kCurveFloat); }
  uint32_t GetBits(int i) const { return (i >= 0 && i < kSlots) ? m_aValues[i] : 0; }
  bool GetBool(int i) const { return GetBits(i) != 0; }
  int32_t GetInt(int i) const { return static_cast<int32_t>(GetBits(i)); }
  float GetFloat(int i) const;

 private:
  uint32_t m_aValues[kSlots] = {};
  uint16_t m_aTypes[kSlots] = {kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat,
                               kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat,
                               kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat,
                               kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat,
                               kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat, kCurveFloat,
                               kCurveFloat, kCurveFloat};
};

class CKD_HermiteCurveGraphNodeDataNameDictionary {
 public:
  static constexpr int kEntries = 32;
  static constexpr int kNameChars = 255;
  virtual ~CKD_HermiteCurveGraphNodeDataNameDictionary() = default;
  void SetCount(int n) {
    if (n >= 0 && n < kEntries) m_iCount = n;
  }
  int GetCount() const { return m_iCount; }
  void SetName(int i, const char* name);
  void SetType(int i, uint16_t type) {
    if (i >= 0 && i < kEntries) m_aEntries[i].type = type;
  }
  uint16_t GetType(int i) const { return (i >= 0 && i < kEntries) ? m_aEntries[i].type : 0; }
  const char* GetName(int i) const { return (i >= 0 && i < kEntries) ? m_aEntries[i].name : ""; }
  // The first of the first count entries named so (any case), or -1.
  int Find(const char* name) const;
  void SetGraphName(const char* name);

 private:
  struct Entry {
    uint16_t type = 0;
    char name[kNameChars + 1] = {};
  };
  int m_iCount = 0;
  Entry m_aEntries[kEntries];
  char m_szGraphName[kNameChars + 1] = {};
};

class CKD_HermiteCurveGraphNode;

class CKD_HermiteCurveGraphAdjacency {
 public:
  virtual ~CKD_HermiteCurveGraphAdjacency() = default;
  CKD_HermiteCurveGraphNode* m_pFrom = nullptr;
  CKD_HermiteCurveGraphNode* m_pTo = nullptr;
};

class CKD_HermiteCurveGraphNode : public CKD_HermiteCurvePoint {
 public:
  static constexpr int kMaxAdjacencies = 20;
  ~CKD_HermiteCurveGraphNode() override;
  // False for itself, a node already joined or a full list (either end).
  bool AddAdjacency(CKD_HermiteCurveGraphNode* to);
  int GetOutCount() const { return m_iOut; }
  int GetInCount() const { return m_iIn; }
  CKD_HermiteCurveGraphNode* GetOut(int i) const { return (i >= 0 && i < m_iOut) ? m_apOut[i]->m_pTo : nullptr; }
  CKD_HermiteCurveGraphNodeData m_oData;

 private:
  CKD_HermiteCurveGraphAdjacency* m_apOut[kMaxAdjacencies] = {};
  CKD_HermiteCurveGraphAdjacency* m_apIn[kMaxAdjacencies] = {};
  int m_iOut = 0;
  int m_iIn = 0;
};

class CKD_HermiteCurveGraph {
 public:
  static constexpr int kMaxNodes = 300;
  static constexpr int kNameChars = 511;

  CKD_HermiteCurveGraph();
  virtual ~CKD_HermiteCurveGraph();
  CKD_HermiteCurveGraph(const CKD_HermiteCurveGraph&) = delete;
  CKD_HermiteCurveGraph& operator=(const CKD_HermiteCurveGraph&) = delete;

  // Reads one graph from the file's position; false at the end of the file
  // before a graph began. Numbers that are missing read as 0.
  bool Load(CEnFile& file);
  // Loads graph after graph until one is named so (any case); false when
  // the file ends first (the graph is then cleared).
  bool LoadNamed(CEnFile& file, const char* name);
  // Opens a game file and finds the named graph in it (null name: the first).
  bool LoadFromFile(const char* path, const char* name);

  void SetName(const char* name);
  const char* GetName() const { return m_szName; }
  int GetNodeCount() const { return m_iNodes; }
  CKD_HermiteCurveGraphNode* GetNode(int i) const { return (i >= 0 && i < m_iNodes) ? m_apNodes[i] : nullptr; }
  // Takes ownership of a node from GMemNew; false (and not taken) for a node already in the graph
  // or a full graph.
  bool AddNode(CKD_HermiteCurveGraphNode* node);
  void Clear();
  CKD_HermiteCurveGraphNodeDataNameDictionary& Dictionary() { return *m_pDictionary; }
  const CKD_HermiteCurveGraphNodeDataNameDictionary& Dictionary() const { return *m_pDictionary; }

 private:
  char m_szName[kNameChars + 1] = {};
  CKD_HermiteCurveGraphNodeDataNameDictionary* m_pDictionary = nullptr;
  CKD_HermiteCurveGraphNode* m_apNodes[kMaxNodes] = {};
  int m_iNodes = 0;
};

// The text of a graph in the typed dictionary form, as Load reads it.
std::string WriteHermiteCurveGraph(const CKD_HermiteCurveGraph& graph);
