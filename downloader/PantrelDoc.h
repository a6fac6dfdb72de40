// The document: holds nothing; everything lives in the form view.
#pragma once

#include <afx.h>

class CPantrelDoc : public CDocument {
 protected:
  CPantrelDoc();
  DECLARE_DYNCREATE(CPantrelDoc)

 public:
  ~CPantrelDoc() override;
  BOOL OnNewDocument() override;
  void Serialize(CArchive& ar) override;

 protected:
  afx_msg void OnHelp();

  DECLARE_MESSAGE_MAP()
};
