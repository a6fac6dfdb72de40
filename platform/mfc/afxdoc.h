// Documents, views, frames and the document template. Exports:
//   CDocument, CView, CScrollView, CFormView, CPrintInfo, CFrameWnd
//   CDocTemplate, CSingleDocTemplate
#pragma once

#include "afxwnd.h"

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument();
  ~CDocument() override;

  virtual BOOL OnNewDocument();          // empties the document; TRUE
  virtual void Serialize(CArchive& ar);  // stores and loads nothing
  virtual void DeleteContents() {}
  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCTSTR title);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  CView* GetFirstView() const { return m_pView; }
  void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
  BOOL IsModified() const { return m_bModified; }

 private:
  friend class CView;
  friend class CFrameWnd;
  friend class CDocTemplate;
  friend class CSingleDocTemplate;

  CString m_strTitle;
  CDocTemplate* m_pDocTemplate = nullptr;
  CView* m_pView = nullptr;
  BOOL m_bModified = FALSE;

  DECLARE_MESSAGE_MAP()
};

// What printing hands the view; the programs print empty pages.
struct CPrintInfo {
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  BOOL m_bPreview = FALSE;
  BOOL m_bDirect = FALSE;
  BOOL m_bContinuePrinting = TRUE;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  ~CView() override;
  CDocument* GetDocument() const { return m_pDocument; }

  // Commands routed to the view first, then its document.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra = nullptr, void* pHandlerInfo = nullptr) override;

  virtual void OnInitialUpdate();  // the first update, once the view's window exists
  virtual void OnDraw(CDC* dc);

  afx_msg void OnFilePrint();  // runs the printing members on a context that draws nothing
  afx_msg void OnFilePrintPreview();

 protected:
  CView();
  virtual BOOL OnPreparePrinting(CPrintInfo* info);
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
  virtual void OnPrint(CDC* dc, CPrintInfo* info);
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
  // TRUE: printing goes on (there is no printer dialog).
  BOOL DoPreparePrinting(CPrintInfo* info);
  void PostNcDestroy() override;  // the view deletes itself with its window

  CDocument* m_pDocument = nullptr;

 private:
  friend class CDocument;
  friend class CFrameWnd;

  DECLARE_MESSAGE_MAP()
};

class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
 public:
  // Sizes the parent frame so that its client area holds the view's whole size. Shrink only:
  // each side only gets smaller, and what does not fit stays behind the scroll bars.
  void ResizeParentToFit(BOOL shrinkOnly = TRUE);
  CSize GetTotalSize() const { return m_totalSize; }

 protected:
  CScrollView() = default;
  CSize m_totalSize;

  DECLARE_MESSAGE_MAP()
};

// A view whose child controls come from a dialog template. In a frame it scrolls: scroll bars
// appear while the frame is smaller than the form, and a control that takes the focus is
// scrolled into view.
class CFormView : public CScrollView {
  DECLARE_DYNAMIC(CFormView)
 public:
  BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
              UINT id, CCreateContext* context = nullptr) override;
  void OnInitialUpdate() override;  // exchanges the members into the controls
  void OnDraw(CDC*) override {}

 protected:
  explicit CFormView(UINT templateId);
  UINT m_nIDTemplate;

  DECLARE_MESSAGE_MAP()
};

// The main window: title, menu, accelerators and icon of its resource number, and one view.
// A new frame takes the screen's work area, from which a view may shrink it.
class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // Fills the style: WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE. Clearing WS_MAXIMIZEBOX (or
  // WS_MINIMIZEBOX, WS_SYSMENU, WS_THICKFRAME) takes that part from the window.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* parent = nullptr, CCreateContext* context = nullptr);
  virtual void RecalcLayout(BOOL notify = TRUE);
  void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view) { m_pViewActive = view; }
  CDocument* GetActiveDocument() const;
  BOOL DestroyWindow() override;  // the view goes with it

  // Commands: the active view (and its document), the frame, then the application.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra = nullptr, void* pHandlerInfo = nullptr) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);  // creates the view of the creation context
  virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
  void PostNcDestroy() override;  // the frame deletes itself

 private:
  CView* m_pViewActive = nullptr;
  UINT m_nIDResource = 0;

  DECLARE_MESSAGE_MAP()
};

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  ~CDocTemplate() override;
  // With no path: a new document in a new frame and view, which gets its initial update.
  // Null when a part could not be created (nothing of it is left).
  virtual CDocument* OpenDocumentFile(LPCTSTR pathName, BOOL makeVisible = TRUE) = 0;
  // One of the parts of resource string resourceId: 0 window title, 1 document name,
  // 2 new-file name, 3 filter name, 4 filter extension, 5 file-type id, 6 file-type name.
  BOOL GetDocString(CString& text, int index) const;
  UINT GetResourceId() const { return m_nIDResource; }

 protected:
  CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
               CRuntimeClass* viewClass);

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                     CRuntimeClass* viewClass);
  ~CSingleDocTemplate() override;
  CDocument* OpenDocumentFile(LPCTSTR pathName, BOOL makeVisible = TRUE) override;
  CDocument* GetDocument() const { return m_pOnlyDoc; }

 private:
  CDocument* m_pOnlyDoc = nullptr;
};
