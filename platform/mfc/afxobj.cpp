/*
 * Implements run-time class checks, message-map lookup for command targets and the bounds rules of
 * CStringArray. Run-time classes chain through m_pBaseClass up to CObject's, whose base is null,
 * and IsKindOf walks that chain. Message maps chain the same way through pfnGetBaseMap up to
 * CCmdTarget's empty root map. OnCmdMsg and FindMessageEntry both search the object's own map
 * before its bases, so a derived entry hides a base entry with the same key. CStringArray wraps a
 * vector and throws std::out_of_range for negative indexes and for removals past the end.
 */
#include <stdexcept>

#include "afxcoll.h"
#include "afxmsg.h"

// --- run-time classes ------------------------------------------------------------------------

CObject* CRuntimeClass::CreateObject() const {
  // Classes set up with IMPLEMENT_DYNAMIC have a null factory, so this returns null for them.
  return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // The walk starts at this class itself, so a class counts as derived from itself.
  for (const CRuntimeClass* cls = this; cls; cls = cls->m_pBaseClass)
    if (cls == base) return TRUE;
  return FALSE;
}

CRuntimeClass* CObject::GetThisClass() {
  // No factory and no base: the null base ends every run-time class chain.
  static CRuntimeClass runtimeClass{"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};
  return &runtimeClass;
}

CRuntimeClass* CObject::GetRuntimeClass() const {
  return GetThisClass();
}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}

// --- command targets -----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // A null base-map getter and no entries, so every map walk stops here.
  static const AFX_MSGMAP root{nullptr, {}};
  return &root;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
  return GetThisMessageMap();
}

// Within one map the first matching entry in insertion order wins; the handler gets wParam and
// lParam of 0, and one found in a base map still runs on this object.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY& entry : map->entries)
      if (entry.nMessage == WM_COMMAND && entry.nID == nID &&
          entry.nCode == static_cast<UINT>(nCode)) {
        entry.pfn(this, 0, 0);
        return TRUE;
      }
  return FALSE;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const {
  // The WM_COMMAND check means a lookup for WM_COMMAND always yields null, leaving commands to
  // OnCmdMsg.
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY& entry : map->entries)
      if (entry.nMessage == message && message != WM_COMMAND) return &entry;
  return nullptr;
}

// --- string array --------------------------------------------------------------------------

std::size_t CStringArray::Checked(INT_PTR index) {
  if (index < 0) throw std::out_of_range("CStringArray index");
  return static_cast<std::size_t>(index);
}

void CStringArray::SetSize(INT_PTR newSize, INT_PTR) {
  // A negative size empties the array.
  m_items.resize(newSize < 0 ? 0 : static_cast<std::size_t>(newSize));
}

INT_PTR CStringArray::Add(LPCTSTR text) {
  m_items.emplace_back(text);
  // The new element's index, size minus one.
  return GetUpperBound();
}

INT_PTR CStringArray::Add(const CString& text) {
  m_items.push_back(text);
  return GetUpperBound();
}

void CStringArray::InsertAt(INT_PTR index, LPCTSTR text, INT_PTR count) {
  const std::size_t at = Checked(index);
  // An index past the end pads with empty strings first: size 2 and InsertAt(5, "x", 1) grows to 5
  // and then inserts, giving size 6.
  if (at > m_items.size()) m_items.resize(at);
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at),
                 count < 0 ? 0 : static_cast<std::size_t>(count), CString(text));
}

void CStringArray::RemoveAt(INT_PTR index, INT_PTR count) {
  const std::size_t at = Checked(index);
  const std::size_t n = count < 0 ? 0 : static_cast<std::size_t>(count);
  // For size 3, RemoveAt(2, 2) needs elements 2 and 3, and 4 > 3 throws; a count of zero or less
  // removes nothing.
  if (at + n > m_items.size()) throw std::out_of_range("CStringArray::RemoveAt");
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(at),
                m_items.begin() + static_cast<std::ptrdiff_t>(at + n));
}
