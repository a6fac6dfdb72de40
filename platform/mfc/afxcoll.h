// The class library's collections. Exports: CStringArray
#pragma once

#include <vector>

#include "afxobj.h"

using INT_PTR = std::intptr_t;

class CStringArray : public CObject {
 public:
  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  BOOL IsEmpty() const { return m_items.empty(); }
  // New entries are empty strings; growBy is accepted for the usual signature.
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1);
  void RemoveAll() { m_items.clear(); }

  // Indexes outside 0..GetUpperBound() throw std::out_of_range.
  const CString& GetAt(INT_PTR index) const { return m_items.at(Checked(index)); }
  CString& ElementAt(INT_PTR index) { return m_items.at(Checked(index)); }
  void SetAt(INT_PTR index, LPCTSTR text) { ElementAt(index) = text; }
  const CString& operator[](INT_PTR index) const { return GetAt(index); }
  CString& operator[](INT_PTR index) { return ElementAt(index); }

  INT_PTR Add(LPCTSTR text);
  INT_PTR Add(const CString& text);
  // Index past the end grows the array first, as the class library does.
  void InsertAt(INT_PTR index, LPCTSTR text, INT_PTR count = 1);
  void RemoveAt(INT_PTR index, INT_PTR count = 1);

 private:
  static std::size_t Checked(INT_PTR index);
  std::vector<CString> m_items;
};
