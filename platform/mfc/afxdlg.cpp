/*
 * Runs modal dialogs from the program's dialog templates on Qt. DoModal builds a QDialog from the
 * template on the GUI thread, wraps it in a framework window attached to the CDialog, creates the
 * items, calls OnInitDialog and then runs the Qt event loop until EndDialog or the user closes it.
 * Closing requests arrive as the IDCANCEL command, which the message map routes to OnCancel, while
 * IDOK goes to OnOK. The result passes from EndDialog to DoModal through m_nModalResult.
 */
#include "afxdlg.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

#include "afxapp.h"
#include "afxqt.h"
#include "afxwindow.h"
#include "win32/dialogs.h"
#include "win32/gui_thread.h"

namespace {

// Esc and the close box come to the dialog as the IDCANCEL command, as on Windows; Enter
// presses the default push button (Qt's default-button rule).
class DialogWidget : public QDialog {
 public:
  using QDialog::QDialog;
  // The dialog's window handle, set in DoModal once the framework window exists, so reject can
  // address the command to it.
  HWND handle = nullptr;

  // Instead of closing, Qt's reject sends IDCANCEL through the message map, so OnCancel or an
  // override decides whether the dialog closes.
  void reject() override {
    ::SendMessageA(handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
};

}  // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_pParentWnd(parent), m_nIDTemplate(templateId) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  return win32::OnGuiThread([&]() -> INT_PTR {
    const afx::DialogTemplate* dialog = afx::FindDialog(m_nIDTemplate);
    // An object that already has a window is not shown a second time; like a missing template this
    // returns -1.
    if (dialog == nullptr || GetWindowObject() != nullptr) return -1;
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    QWidget* ownerWidget = owner ? owner->GetWidget() : nullptr;
    // The Qt parent is the owner's top-level window, so the dialog stays over the whole owner
    // frame even when the owner is a child control.
    auto* widget = new DialogWidget(ownerWidget ? ownerWidget->window() : nullptr,
                                    afx::TopLevelFlags(dialog->style | WS_CAPTION) | Qt::Dialog);
    widget->setWindowTitle(afx::ToQString(dialog->caption));
    widget->setFont(afx::DialogFont(*dialog));
    auto window = std::make_unique<afx::Window>(widget, 0, dialog->style, dialog->exStyle,
                                                dialog->caption, false);
    widget->handle = window->Handle();
    if (owner) window->LinkParent(owner->GetWindowObject());
    afx::Window* created = window.release();
    AttachCreated(created);
    const QSize items = afx::BuildDialogItems(created, *dialog);
    // The size is fixed to the built items, widened when needed so the caption fits in the title
    // bar.
    widget->setFixedSize(items.expandedTo(QSize(win32::WindowWidthForTitle(dialog->caption), 0)));
    widget->setModal(true);
    // Reset before OnInitDialog so an EndDialog made there, or later, is told apart from a close
    // that never called it.
    m_nModalResult = -1;
    // As on Windows, the focus starts in the first tab stop unless OnInitDialog placed it.
    if (OnInitDialog()) {
      for (const auto& child : created->Children())
        if ((child->Style() & WS_TABSTOP) && child->Shown() && child->Enabled()) {
          child->Widget()->setFocus(Qt::TabFocusReason);
          break;
        }
    }
    // The colours are refreshed after OnInitDialog so its changes to the controls appear before
    // the dialog is shown.
    created->RefreshColours(true);
    const int result = widget->exec();
    // exec's own code counts only when EndDialog never stored a result.
    if (m_nModalResult == -1) m_nModalResult = result;
    // The window is destroyed before returning, so the same object can run DoModal again.
    DestroyWindow();
    return m_nModalResult;
  });
}

void CDialog::EndDialog(int result) {
  win32::OnGuiThread([&] {
    // The result is stored before done() so DoModal returns it instead of the code Qt hands back
    // to exec.
    m_nModalResult = result;
    if (auto* dialog = qobject_cast<QDialog*>(GetWidget())) dialog->done(result);
  });
}

void CDialog::MapDialogRect(LPRECT rect) const {
  const afx::DialogTemplate* dialog = afx::FindDialog(m_nIDTemplate);
  // A null rect or an unknown template leaves the rectangle as it was.
  if (!rect || !dialog) return;
  *rect = afx::DialogUnitsToPixels(*rect,
                                   afx::DialogFontBaseUnits(dialog->fontName, dialog->pointSize));
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange leaves the dialog open, with focus already moved by Fail.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}
