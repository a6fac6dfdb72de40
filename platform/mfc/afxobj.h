// The root of the class library: objects with run-time classes and dynamic creation. Exports:
//   CObject, CRuntimeClass, CArchive
//   DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC, DECLARE_DYNCREATE / IMPLEMENT_DYNCREATE, RUNTIME_CLASS
#pragma once

#include "afxstr.h"

class CObject;

// A class's name, size, base and factory. CreateObject is null for a class without dynamic
// creation. A constructor that throws frees the object's memory and the failure goes on to
// the caller of CreateObject.
struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;

  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
 public:
  virtual ~CObject() = default;
  static CRuntimeClass* GetThisClass();
  virtual CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* cls) const;

 protected:
  CObject() = default;
};

// Serialisation's archive; the programs' documents store nothing.
class CArchive {
 public:
  explicit CArchive(BOOL storing) : m_bStoring(storing) {}
  BOOL IsStoring() const { return m_bStoring; }
  BOOL IsLoading() const { return !m_bStoring; }

 private:
  BOOL m_bStoring;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)     \
 public:                                \
  static CRuntimeClass* GetThisClass(); \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, factory)                          \
  CRuntimeClass* class_name::GetThisClass() {                                                     \
    static CRuntimeClass runtimeClass{#class_name, static_cast<int>(sizeof(class_name)), factory, \
                                      base_class_name::GetThisClass()};                           \
    return &runtimeClass;                                                                         \
  }                                                                                               \
  CRuntimeClass* class_name::GetRuntimeClass() const {                                            \
    return class_name::GetThisClass();                                                            \
  }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
  CObject* class_name::CreateObject() {                  \
    return new class_name;                               \
  }                                                      \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, &class_name::CreateObject)
