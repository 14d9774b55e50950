// CVariant: a typed value (int, double, owned narrow text, owned buffer or
// an IObject) that commands take as parameters; the parameters of one
// command form a chain through m_poNextParam. Released variables go back to
// the variable manager they came from. The game installs no manager, so a
// variable is normally a plain member or a local and Release is not used.
#pragma once

#include <cstdint>

class IObject;
class CVariantMng;

class CVariant {
 public:
  enum EType : uint8_t {
    eType_Empty = 0,
    eType_Text = 1,    // owned narrow text
    eType_Int = 2,
    eType_Double = 3,
    eType_Buffer = 6,  // owned buffer
    eType_Object = 7,  // IObject, released when owned
  };

  CVariant() = default;
  virtual ~CVariant();
  CVariant(const CVariant&) = delete;
  CVariant& operator=(const CVariant&) = delete;

  // The parameter index steps along the chain from first; null (reported)
  // past its end.
  static CVariant* GetParam(CVariant* first, int index);

  EType GetType() const { return static_cast<EType>(m_uType); }
  // The int for an int, otherwise the double converted (0 for other types).
  int GetInt() const;
  double GetDouble() const;
  // The text for a text value, otherwise null.
  const char* GetText() const;
  void* GetPointer() const { return m_uType >= eType_Buffer ? m_uValue.p : nullptr; }

  void SetInt(int value);
  void SetDouble(double value);
  // Copies text into a block of the engine allocator; false when refused.
  bool SetText(const char* text);
  // Takes the buffer (a block of EngineNewArray) or the object; owned ones
  // are freed or released by Clear.
  void SetBuffer(void* first, bool owned);
  void SetObject(IObject* object, bool owned);

  // Frees an owned value and empties the variable.
  void Clear();
  // Releases the rest of the chain, clears this variable and gives it back
  // to its manager (reported when there is none).
  void Release();

  CVariant* m_poNextParam = nullptr;

 private:
  friend class CVariantMng;
  union {
    int32_t i;
    double d;
    void* p;
  } m_uValue{};
  uint8_t m_bOwnsValue = 0;
  uint8_t m_uType = eType_Empty;
  CVariantMng* _poVarList = nullptr;
  CVariant* m_poPrev = nullptr;  // links of the manager's free list
  CVariant* m_poNext = nullptr;
};
