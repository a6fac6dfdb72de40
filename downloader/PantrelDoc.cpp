/*
 * An empty document that only lets the single-document template create and reset it; it saves and
 * loads nothing.
 */
#include "PantrelDoc.h"

IMPLEMENT_DYNCREATE(CPantrelDoc, CDocument)

// clang-format off
BEGIN_MESSAGE_MAP(CPantrelDoc, CDocument)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()
// clang-format on

CPantrelDoc::CPantrelDoc() = default;

CPantrelDoc::~CPantrelDoc() = default;

BOOL CPantrelDoc::OnNewDocument() {
  return CDocument::OnNewDocument();
}

// The document stores nothing.
void CPantrelDoc::Serialize(CArchive&) {}

void CPantrelDoc::OnHelp() {}
