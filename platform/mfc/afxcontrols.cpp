// The kinds of dialog item: their Qt widgets, their messages and their notifications.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <functional>

#include "afxcmn.h"
#include "afxgdiobjects.h"
#include "afxqt.h"
#include "afxwindow.h"
#include "win32/progress_bar_widget.h"

namespace afx {

namespace {

// Runs a change that Qt would report as the user's without reporting it.
class Quietly {
 public:
  // Saves the flag and sets it; the destructor restores the saved value rather than false, so
  // nested Quietly scopes on one flag unwind correctly.
  explicit Quietly(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~Quietly() { flag_ = before_; }

 private:
  bool& flag_;
  bool before_;
};

// A null pointer reads as an empty string.
std::string TextArgument(LPARAM lParam) {
  const auto* text = reinterpret_cast<LPCSTR>(lParam);
  return text ? text : "";
}

// Copies an item into the caller's buffer (which the caller sized with the length message).
LRESULT CopyItem(const QString& item, LPARAM lParam) {
  const std::string text = FromQString(item);
  if (auto* buffer = reinterpret_cast<LPSTR>(lParam)) {
    // The terminating zero is copied too, so the buffer needs length + 1 bytes; a null buffer only
    // yields the length.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  }
  // The length is in bytes of the converted text, without the terminating zero.
  return static_cast<LRESULT>(text.size());
}

// A label's text without the mnemonic marks: "&&" is one '&', a single '&' goes.
QString WithoutMnemonics(const std::string& text) {
  QString shown;
  const QString source = ToQString(text);
  for (qsizetype i = 0; i < source.size(); ++i) {
    // A '&' skips to the next character, which is always kept: "&&" gives "&" and "&File" gives
    // "File". A trailing '&' stays, since nothing follows it.
    if (source[i] == '&' && i + 1 < source.size()) ++i;
    shown += source[i];
  }
  return shown;
}

int CompareItems(const QString& a, const QString& b) {
  // Case-insensitive, so sorting and exact finds treat "Abc" and "abc" as equal.
  return QString::compare(a, b, Qt::CaseInsensitive);
}

// Index of the first item at or after start + 1, wrapping round, that the test accepts.
template <class Test>
int FindFrom(int count, int startAfter, Test accepts) {
  if (count == 0) return -1;
  // A start outside the list begins at 0; otherwise the search begins just after it and wraps.
  // With count 5 and startAfter 3 it checks 4, 0, 1, 2, 3.
  const int first = startAfter < 0 || startAfter >= count ? 0 : startAfter + 1;
  for (int n = 0; n < count; ++n) {
    const int index = (first + n) % count;
    if (accepts(index)) return index;
  }
  return -1;
}

// Where a sorted list puts a new item: before the first item that sorts after it.
template <class ItemText>
int SortedPlace(int count, ItemText itemText, const QString& text) {
  // Only a strictly greater item stops the search, so equal items go after existing ones: adding
  // "b" to a, b, c inserts at 2.
  for (int i = 0; i < count; ++i)
    if (CompareItems(itemText(i), text) > 0) return i;
  return count;
}

// Calls back when the widget loses the focus, as long as the watch lives: its owner ends it
// before the widget goes (a widget that has the focus loses it when deleted).
class FocusLossWatch : public QObject {
 public:
  FocusLossWatch(QWidget* widget, std::function<void(Qt::FocusReason)> lost)
      : lost_(std::move(lost)) {
    widget->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    // Returning false lets the widget still receive its focus-out event.
    if (event->type() == QEvent::FocusOut) lost_(static_cast<QFocusEvent*>(event)->reason());
    return false;
  }

 private:
  std::function<void(Qt::FocusReason)> lost_;
};

// --- buttons -------------------------------------------------------------------------------

class ButtonWindow : public Window {
 public:
  std::unique_ptr<CWnd> MakeStandIn() const override { return std::make_unique<CButton>(); }
  ButtonWindow(QWidget* parent, const DialogItem& item)
      : Window(MakeWidget(parent, item), item.id, item.style, item.exStyle, item.text, false) {
    // A group box is not a QAbstractButton, so it gets no click connection.
    if (auto* button = qobject_cast<QAbstractButton*>(Widget()))
      QObject::connect(button, &QAbstractButton::clicked, [this] { Clicked(); });
  }

  bool IsRadioButton() const override {
    return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON;
  }
  UINT CtlColorKind() const override {
    // Push buttons ask the parent for button colours; check boxes, radio buttons and group boxes
    // ask for static colours.
    return Type() == BS_PUSHBUTTON || Type() == BS_DEFPUSHBUTTON ? CTLCOLOR_BTN : CTLCOLOR_STATIC;
  }

  std::string Text() const override {
    if (auto* box = qobject_cast<QGroupBox*>(Widget())) return FromQString(box->title());
    return FromQString(static_cast<QAbstractButton*>(Widget())->text());
  }
  void SetText(const std::string& text) override {
    if (auto* box = qobject_cast<QGroupBox*>(Widget()))
      box->setTitle(ToQString(text));
    else
      static_cast<QAbstractButton*>(Widget())->setText(ToQString(text));
    RefreshColours();
  }

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    auto* button = qobject_cast<QAbstractButton*>(Widget());
    switch (message) {
      case BM_GETCHECK:
        // Anything not checkable, such as push buttons and group boxes, reads as unchecked.
        return button && button->isCheckable() && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
      case BM_SETCHECK:
        // Only BST_CHECKED checks; any other value, BST_INDETERMINATE included, unchecks.
        if (button && button->isCheckable()) button->setChecked(wParam == BST_CHECKED);
        RefreshColours();
        return 0;
      default:
        return Window::DefaultProc(message, wParam, lParam);
    }
  }

 private:
  DWORD Type() const { return Style() & BS_TYPEMASK; }

  static QWidget* MakeWidget(QWidget* parent, const DialogItem& item) {
    const QString text = ToQString(item.text);
    // Manual and automatic check-box and three-state types all become a QCheckBox; which of them
    // may change their own state is settled in Clicked.
    switch (item.style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return new QCheckBox(text, parent);
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: {
        auto* radio = new QRadioButton(text, parent);
        radio->setAutoExclusive(false);  // the group is the dialog's, and may have none on
        return radio;
      }
      case BS_GROUPBOX: {
        auto* box = new QGroupBox(text, parent);
        // A group box never takes the focus.
        box->setFocusPolicy(Qt::NoFocus);
        return box;
      }
      default: {
        auto* button = new QPushButton(text, parent);
        // Every other type, push buttons included, becomes a QPushButton; only BS_DEFPUSHBUTTON is
        // made the default.
        const bool isDefault = (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        button->setAutoDefault(isDefault);
        button->setDefault(isDefault);
        return button;
      }
    }
  }

  void Clicked() {
    auto* button = static_cast<QAbstractButton*>(Widget());
    if (Type() == BS_CHECKBOX || Type() == BS_RADIOBUTTON || Type() == BS_3STATE) {
      // Qt has already toggled the widget by the time clicked arrives; toggling again restores the
      // previous state for the program's BN_CLICKED handler to decide.
      button->setChecked(!button->isChecked());  // only the automatic kinds check themselves
    } else if (Type() == BS_AUTORADIOBUTTON) {
      // An automatic radio button checks itself and clears the rest of its group.
      button->setChecked(true);
      // The group runs from the last WS_GROUP item at or before this button.
      Window* start = Parent()->Children().front().get();
      for (const auto& sibling : Parent()->Children()) {
        if (sibling->Style() & WS_GROUP) start = sibling.get();
        if (sibling.get() == this) break;
      }
      for (Window* other : RadioGroup(start))
        if (other != this) other->DefaultProc(BM_SETCHECK, BST_UNCHECKED, 0);
    }
    RefreshColours();
    // The parent is told after the state has changed, so its handler reads the new check state.
    NotifyParent(BN_CLICKED);
  }
};

// --- edits ---------------------------------------------------------------------------------

class EditWindow : public Window {
 public:
  std::unique_ptr<CWnd> MakeStandIn() const override { return std::make_unique<CEdit>(); }
  EditWindow(QWidget* parent, const DialogItem& item)
      : Window(new QLineEdit(parent), item.id, item.style, item.exStyle, item.text, false) {
    auto* edit = Edit();
    // Starts at the operator's limit; SetWholeText raises it when the initial text is longer.
    edit->setMaxLength(kUserTextLimit);
    SetWholeText(ToQString(item.text));
    edit->setReadOnly(item.style & ES_READONLY);
    // A frame is drawn only for WS_BORDER or a client or static edge.
    edit->setFrame((item.style & WS_BORDER) ||
                   (item.exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)));
    if (item.style & ES_CENTER) edit->setAlignment(Qt::AlignCenter);
    // When both ES_CENTER and ES_RIGHT are set, right alignment wins because it is applied last.
    if (item.style & ES_RIGHT) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // QLineEdit reports program-made text changes too, so SetText and WM_SETTEXT also send
    // EN_CHANGE.
    QObject::connect(edit, &QLineEdit::textChanged, [this] { NotifyParent(EN_CHANGE); });
  }

  UINT CtlColorKind() const override {
    // Read-only or disabled edits ask for static colours.
    return Edit()->isReadOnly() || !Enabled() ? CTLCOLOR_STATIC : CTLCOLOR_EDIT;
  }
  std::string Text() const override { return FromQString(Edit()->text()); }
  void SetText(const std::string& text) override {
    SetWholeText(ToQString(text));
    RefreshColours();
  }

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case EM_SETSEL: {
        // Read through intptr_t so a wParam of -1 stays -1.
        const int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
        const int end = static_cast<int>(lParam);
        // (0, -1) selects everything, and a negative start clears the selection. Otherwise
        // setSelection takes a length: start 2, end 5 selects 3 characters, and an end before the
        // start selects nothing.
        if (start == 0 && end == -1)
          Edit()->selectAll();
        else if (start < 0)
          Edit()->deselect();
        else
          Edit()->setSelection(start, std::max(0, end - start));
        return 0;
      }
      case EM_SETREADONLY:
        Edit()->setReadOnly(wParam != 0);
        // The style bit follows the widget, so Style() and CtlColorKind agree on the read-only
        // state.
        SetStyleBits(ES_READONLY, wParam != 0);
        RefreshColours();
        return TRUE;
      default:
        return Window::DefaultProc(message, wParam, lParam);
    }
  }

 private:
  // What the operator may type; a text set by the program is kept whole, however long, as
  // Windows keeps it: a cut path would name another file.
  static constexpr int kUserTextLimit = 32767;

  QLineEdit* Edit() const { return static_cast<QLineEdit*>(Widget()); }

  void SetWholeText(const QString& text) {
    // The limit is the larger of 32767 and the text's length: a 40000-character text raises it to
    // 40000, so setText keeps the text whole.
    Edit()->setMaxLength(std::max(kUserTextLimit, static_cast<int>(text.size())));
    Edit()->setText(text);
  }
};

// --- statics -------------------------------------------------------------------------------

class StaticWindow : public Window {
 public:
  std::unique_ptr<CWnd> MakeStandIn() const override { return std::make_unique<CStatic>(); }
  // The template's picture is fitted to the cell, the item's size in pixels.
  StaticWindow(QWidget* parent, const DialogItem& item, QSize cell)
      : Window(new QLabel(parent), item.id, item.style, item.exStyle, item.text, false),
        text_(item.text) {
    QLabel* label = Label();
    label->setTextFormat(Qt::PlainText);
    const DWORD type = item.style & SS_TYPEMASK;
    const bool centreImage = item.style & SS_CENTERIMAGE;
    Qt::Alignment horizontal = type == SS_CENTER  ? Qt::AlignHCenter
                               : type == SS_RIGHT ? Qt::AlignRight
                                                  : Qt::AlignLeft;
    // For pictures, only SS_CENTERIMAGE moves them off the left edge.
    if (type == SS_BITMAP || type == SS_ICON)
      horizontal = centreImage ? Qt::AlignHCenter : Qt::AlignLeft;
    // SS_CENTERIMAGE also centres vertically; otherwise the content sits at the top.
    label->setAlignment(horizontal | (centreImage ? Qt::AlignVCenter : Qt::AlignTop));
    // Only the text types up to SS_RIGHT wrap, and not when they are vertically centred.
    label->setWordWrap(!centreImage && type <= SS_RIGHT);
    // A sunken edge takes precedence over a plain WS_BORDER box.
    if ((item.exStyle & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE)) || (item.style & SS_SUNKEN)) {
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label->setLineWidth(1);
    } else if (item.style & WS_BORDER) {
      label->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    // The label is sized before any image is set, because ShowImage scales an icon to the label's
    // size.
    label->resize(cell);
    // A picture type with no image id falls through and shows its text.
    if (type == SS_BITMAP && item.imageId) {
      // Only the template's bitmap is owned here; a bitmap later given through STM_SETIMAGE is
      // only pointed to.
      owned_ = LoadBitmapResource(item.imageId);
      ShowImage(owned_.get(), nullptr);
    } else if (type == SS_ICON && item.imageId) {
      ShowImage(nullptr, LoadIconResource(item.imageId));
    } else {
      label->setText(WithoutMnemonics(text_));
    }
  }

  UINT CtlColorKind() const override { return CTLCOLOR_STATIC; }
  // Returns the stored text with its '&' marks, not the text the label shows.
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override {
    text_ = text;
    // While a picture shows, the text is stored but not displayed.
    if (!bitmap_ && !icon_) Label()->setText(WithoutMnemonics(text));
    RefreshColours();
  }

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case STM_SETIMAGE: {
        // Returns the previous handle of the requested kind; any wParam other than IMAGE_ICON is
        // treated as a bitmap.
        const LRESULT previous = wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(icon_)
                                                      : reinterpret_cast<LRESULT>(bitmap_);
        // Setting either kind clears the other, since ShowImage replaces both handles.
        if (wParam == IMAGE_ICON)
          ShowImage(nullptr, reinterpret_cast<HICON>(lParam));
        else
          ShowImage(reinterpret_cast<HBITMAP>(lParam), nullptr);
        return previous;
      }
      case STM_GETIMAGE:
        return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(icon_)
                                    : reinterpret_cast<LRESULT>(bitmap_);
      default:
        return Window::DefaultProc(message, wParam, lParam);
    }
  }

 private:
  QLabel* Label() const { return static_cast<QLabel*>(Widget()); }

  void ShowImage(HBITMAP bitmap, HICON icon) {
    bitmap_ = bitmap;
    icon_ = icon;
    QLabel* label = Label();
    if (bitmap) {
      // A bitmap shows at its own size, while an icon is scaled to the label with its aspect ratio
      // kept.
      label->setPixmap(QPixmap::fromImage(bitmap->image));
    } else if (icon) {
      label->setPixmap(QPixmap::fromImage(icon->image)
                           .scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else if ((Style() & SS_TYPEMASK) == SS_BITMAP || (Style() & SS_TYPEMASK) == SS_ICON) {
      // A picture item with neither image shows nothing rather than its text.
      label->setPixmap(QPixmap());  // an empty picture
    } else {
      label->setText(WithoutMnemonics(text_));
    }
    label->update();
  }

  std::string text_;
  std::unique_ptr<HBITMAP__> owned_;  // the template's own picture
  HBITMAP bitmap_ = nullptr;
  HICON icon_ = nullptr;
};

// --- list boxes ----------------------------------------------------------------------------

// A list box clips a long line at its edge and scrolls sideways over the extent that the
// program sets (LB_SETHORIZONTALEXTENT), not over its lines' width; with WS_HSCROLL its bar
// shows whenever that extent is wider than the box.
class ListBoxWidget : public QListWidget {
 public:
  ListBoxWidget(QWidget* parent, bool scrollsSideways)
      : QListWidget(parent), scrollsSideways_(scrollsSideways) {
    // No eliding: a long line is simply cut at the edge.
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Off until updateGeometries decides from the extent.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }

  int Extent() const { return extent_; }
  void SetExtent(int extent) {
    extent_ = extent;
    updateGeometries();
  }

 protected:
  void updateGeometries() override {
    // Qt's own layout runs first; the range and policy set afterwards replace what Qt derived from
    // the line widths.
    QListWidget::updateGeometries();
    const int width = viewport()->width();
    const Qt::ScrollBarPolicy bar =
        scrollsSideways_ && extent_ > width ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // The bar takes height only, so the box's width and the choice stay as they are.
    if (horizontalScrollBarPolicy() != bar) setHorizontalScrollBarPolicy(bar);
    horizontalScrollBar()->setRange(0, std::max(0, extent_ - width));
    horizontalScrollBar()->setPageStep(width);
  }

 private:
  const bool scrollsSideways_;
  int extent_ = 0;
};

class ListBoxWindow : public Window {
 public:
  std::unique_ptr<CWnd> MakeStandIn() const override { return std::make_unique<CListBox>(); }
  ListBoxWindow(QWidget* parent, const DialogItem& item)
      : Window(new ListBoxWidget(parent, item.style & WS_HSCROLL), item.id, item.style,
               item.exStyle, "", false) {
    QListWidget* list = List();
    // Only one line can be selected.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameStyle((item.style & WS_BORDER) ||
                                (item.exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))
                            ? QFrame::StyledPanel | QFrame::Sunken
                            : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
    // Initial items go through Add, so LBS_SORT orders them; the notifications are connected
    // afterwards, so filling sends none.
    for (const std::string& text : item.items) Add(ToQString(text));
    // Without LBS_NOTIFY the parent hears neither selection changes nor double clicks.
    if (item.style & LBS_NOTIFY) {
      QObject::connect(list, &QListWidget::itemSelectionChanged, [this] {
        // Only the operator's selection changes notify, since DefaultProc works with quiet_ set.
        if (!quiet_) NotifyParent(LBN_SELCHANGE);
      });
      QObject::connect(list, &QListWidget::itemDoubleClicked, [this] { NotifyParent(LBN_DBLCLK); });
    }
  }

  UINT CtlColorKind() const override { return CTLCOLOR_LISTBOX; }

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    QListWidget* list = List();
    const int count = list->count();
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    // Every message runs with quiet_ set, so changes the program makes never send LBN_SELCHANGE;
    // the flag is restored on return.
    Quietly quiet(quiet_);
    switch (message) {
      case LB_ADDSTRING:
        return Add(ToQString(TextArgument(lParam)));
      case LB_INSERTSTRING:
        // -1 or an index equal to the count appends, and a larger index fails; inserting never
        // sorts, even with LBS_SORT.
        if (index > count) return LB_ERR;
        list->insertItem(index < 0 ? count : index, ToQString(TextArgument(lParam)));
        return index < 0 ? count : index;
      case LB_DELETESTRING: {
        if (index < 0 || index >= count) return LB_ERR;
        const bool wasSelected = list->item(index)->isSelected();
        delete list->takeItem(index);
        // Windows leaves no line selected; Qt would select a neighbour.
        if (wasSelected) ClearSelection();
        // Returns the number of lines left.
        return count - 1;
      }
      case LB_RESETCONTENT:
        list->clear();
        return 0;
      case LB_GETCOUNT:
        return count;
      case LB_GETCURSEL: {
        const auto selected = list->selectedItems();
        return selected.isEmpty() ? LB_ERR : list->row(selected.front());
      }
      case LB_SETCURSEL:
        // Any index out of range, -1 included, clears the selection and returns LB_ERR.
        if (index < 0 || index >= count) {
          ClearSelection();
          return LB_ERR;
        }
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        list->scrollToItem(list->item(index));
        return index;
      case LB_GETTEXT:
        return index < 0 || index >= count ? LB_ERR : CopyItem(list->item(index)->text(), lParam);
      case LB_GETTEXTLEN:
        return index < 0 || index >= count
                   ? LB_ERR
                   : static_cast<LRESULT>(FromQString(list->item(index)->text()).size());
      case LB_FINDSTRINGEXACT:
        // Whole-text match without case, starting after wParam and wrapping; -1 searches from the
        // first line.
        return FindFrom(count, index, [&](int i) {
          return CompareItems(list->item(i)->text(), ToQString(TextArgument(lParam))) == 0;
        });
      case LB_SELECTSTRING: {
        const QString prefix = ToQString(TextArgument(lParam));
        const int found = FindFrom(count, index, [&](int i) {
          // Prefix match without case; an empty prefix matches the first line searched.
          return list->item(i)->text().startsWith(prefix, Qt::CaseInsensitive);
        });
        // When nothing matches, the selection stays as it was.
        if (found >= 0) list->setCurrentRow(found, QItemSelectionModel::ClearAndSelect);
        return found;
      }
      case LB_SETHORIZONTALEXTENT:
        // The extent arrives in wParam, read here as index.
        List()->SetExtent(index);
        return 0;
      case LB_GETHORIZONTALEXTENT:
        return List()->Extent();
      default:
        return Window::DefaultProc(message, wParam, lParam);
    }
  }

 private:
  ListBoxWidget* List() const { return static_cast<ListBoxWidget*>(Widget()); }

  void ClearSelection() {
    List()->clearSelection();
    // The current row is dropped too, so no line stays current after the selection goes.
    List()->setCurrentRow(-1);
  }

  int Add(const QString& text) {
    QListWidget* list = List();
    // With LBS_SORT, SortedPlace gives the place; otherwise the item is appended. The place is
    // returned as LB_ADDSTRING's result.
    const int at = Style() & LBS_SORT
                       ? SortedPlace(
                             list->count(), [list](int i) { return list->item(i)->text(); }, text)
                       : list->count();
    list->insertItem(at, text);
    return at;
  }

  bool quiet_ = false;
};

// --- combo boxes ---------------------------------------------------------------------------

class ComboBoxWindow : public Window {
 public:
  std::unique_ptr<CWnd> MakeStandIn() const override { return std::make_unique<CComboBox>(); }
  ComboBoxWindow(QWidget* parent, const DialogItem& item)
      : Window(new QComboBox(parent), item.id, item.style, item.exStyle, "", false) {
    QComboBox* combo = Combo();
    const DWORD type = item.style & 0x3;
    // The type bits pick the kind: CBS_DROPDOWN and CBS_SIMPLE get an edit field, any other type a
    // fixed list.
    combo->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
    // What is typed in the field is never added to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (combo->isEditable()) combo->setCompleter(nullptr);  // Windows completes nothing
    {
      Quietly quiet(quiet_);
      // Through Add, so CBS_SORT orders the template's items and Insert keeps any item from being
      // selected.
      for (const std::string& text : item.items) Add(ToQString(text));
    }
    QObject::connect(combo, &QComboBox::currentIndexChanged, [this] {
      // Only the operator's changes notify; DefaultProc and SetText change the index with quiet_
      // set.
      if (!quiet_) NotifyParent(CBN_SELCHANGE);
    });
    // A choice from the open list, or a key that moves the selection of the closed box.
    QObject::connect(combo, &QComboBox::activated, [this] {
      if (!quiet_) NotifyParent(CBN_SELENDOK);
    });
    if (QLineEdit* edit = combo->lineEdit()) {
      // textEdited fires only for typing, never for setText, so text the program sets sends no
      // CBN_EDITCHANGE.
      QObject::connect(edit, &QLineEdit::textEdited, [this] { NotifyParent(CBN_EDITCHANGE); });
      // Qt also selects and activates the item whose text the field holds when the edit
      // ends; on Windows leaving the field chooses nothing.
      QObject::disconnect(edit, &QLineEdit::editingFinished, combo, nullptr);
    }
    focusLoss_ = std::make_unique<FocusLossWatch>(combo, [this](Qt::FocusReason reason) {
      // Focus moving into the combo's own open list is not a cancel; focus going anywhere else
      // sends CBN_SELENDCANCEL, even when no list was open.
      if (reason != Qt::PopupFocusReason && !ListHasFocus()) NotifyParent(CBN_SELENDCANCEL);
    });
  }

  UINT CtlColorKind() const override { return Editable() ? CTLCOLOR_EDIT : CTLCOLOR_LISTBOX; }

  std::string Text() const override {
    if (Editable()) return FromQString(Combo()->lineEdit()->text());
    // A fixed list with nothing selected has empty text, whatever Qt displays.
    return Combo()->currentIndex() < 0 ? std::string() : FromQString(Combo()->currentText());
  }
  void SetText(const std::string& text) override {
    // A fixed list has no text of its own, so the call is ignored; WM_SETTEXT returns CB_ERR for
    // the same reason.
    if (!Editable()) return;
    Quietly quiet(quiet_);
    Combo()->lineEdit()->setText(ToQString(text));
    RefreshColours();
  }

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    QComboBox* combo = Combo();
    const int count = combo->count();
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    // As in the list box, every message runs with quiet_ set.
    Quietly quiet(quiet_);
    switch (message) {
      case WM_SETTEXT:
        if (!Editable()) return CB_ERR;
        return Window::DefaultProc(message, wParam, lParam);
      case CB_ADDSTRING:
        return Add(ToQString(TextArgument(lParam)));
      case CB_INSERTSTRING:
        if (index > count) return CB_ERR;
        // -1 appends; the item goes exactly where asked, even with CBS_SORT.
        return Insert(index < 0 ? count : index, ToQString(TextArgument(lParam)));
      case CB_DELETESTRING:
        if (index < 0 || index >= count) return CB_ERR;
        Delete(index);
        return count - 1;
      case CB_RESETCONTENT:
        combo->clear();
        // Clearing the items also empties the edit field.
        if (Editable()) combo->lineEdit()->clear();
        return 0;
      case CB_GETCOUNT:
        return count;
      case CB_GETCURSEL:
        return combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex();
      case CB_SETCURSEL:
        // Any index out of range, -1 included, clears the selection and returns CB_ERR.
        Select(index >= 0 && index < count ? index : -1);
        RefreshColours();
        return index >= 0 && index < count ? index : CB_ERR;
      case CB_GETLBTEXT:
        return index < 0 || index >= count ? CB_ERR : CopyItem(combo->itemText(index), lParam);
      case CB_GETLBTEXTLEN:
        return index < 0 || index >= count
                   ? CB_ERR
                   : static_cast<LRESULT>(FromQString(combo->itemText(index)).size());
      case CB_FINDSTRINGEXACT:
        return FindFrom(count, index, [&](int i) {
          return CompareItems(combo->itemText(i), ToQString(TextArgument(lParam))) == 0;
        });
      case CB_SELECTSTRING: {
        const QString prefix = ToQString(TextArgument(lParam));
        const int found = FindFrom(count, index, [&](int i) {
          return combo->itemText(i).startsWith(prefix, Qt::CaseInsensitive);
        });
        if (found >= 0) Select(found);
        return found;
      }
      default:
        return Window::DefaultProc(message, wParam, lParam);
    }
  }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(Widget()); }
  bool Editable() const { return Combo()->isEditable(); }
  // The open list is part of the combo box: the focus going there is not a focus loss.
  bool ListHasFocus() const {
    // The open list lives in its own popup window, so that window is compared.
    const QWidget* list = Combo()->view()->window();
    return QApplication::activePopupWidget() == list || QApplication::activeWindow() == list;
  }

  int Add(const QString& text) {
    QComboBox* combo = Combo();
    const int at = Style() & CBS_SORT
                       ? SortedPlace(
                             combo->count(), [combo](int i) { return combo->itemText(i); }, text)
                       : combo->count();
    return Insert(at, text);
  }

  // Qt selects the first item put into an empty list; Windows selects nothing, and an edit
  // field keeps its text.
  int Insert(int at, const QString& text) {
    QComboBox* combo = Combo();
    const int selected = combo->currentIndex();
    const QString edited = Editable() ? combo->lineEdit()->text() : QString();
    combo->insertItem(at, text);
    // If item 2 is selected, inserting at 1 moves the selection to 3, and inserting at 3 leaves it
    // at 2. When nothing is selected, nothing stays selected, undoing Qt's choice of the new first
    // item.
    combo->setCurrentIndex(selected < 0 ? -1 : (at <= selected ? selected + 1 : selected));
    // Puts back the field's text, which the index change replaced.
    if (Editable()) combo->lineEdit()->setText(edited);
    return at;
  }

  void Delete(int index) {
    QComboBox* combo = Combo();
    const int selected = combo->currentIndex();
    const QString edited = Editable() ? combo->lineEdit()->text() : QString();
    combo->removeItem(index);
    // Deleting the selected item clears the selection, and deleting one before it shifts it down:
    // with 3 selected, deleting 1 gives 2.
    combo->setCurrentIndex(selected == index ? -1 : (index < selected ? selected - 1 : selected));
    if (Editable()) combo->lineEdit()->setText(edited);
  }

  // Selecting an item puts its text into the edit field; clearing the selection empties it.
  void Select(int index) {
    QComboBox* combo = Combo();
    combo->setCurrentIndex(index);
    // Only an editable combo box mirrors the selection into its field.
    if (Editable()) combo->lineEdit()->setText(index < 0 ? QString() : combo->itemText(index));
  }

  bool quiet_ = false;
  std::unique_ptr<FocusLossWatch> focusLoss_;
};

// --- progress bars -------------------------------------------------------------------------

class ProgressWindow : public Window {
 public:
  std::unique_ptr<CWnd> MakeStandIn() const override { return std::make_unique<CProgressCtrl>(); }
  ProgressWindow(QWidget* parent, const DialogItem& item)
      : Window(new QProgressBar(parent), item.id, item.style, item.exStyle, "", false) {
    // No percentage text is drawn on the bar.
    Bar()->setTextVisible(false);
    // The initial state is shown before any message arrives.
    win32::ShowProgress(Bar(), state_);
  }

  UINT CtlColorKind() const override { return CTLCOLOR_STATIC; }
  // A Windows progress bar paints its trough and bar in its own colours, whatever the
  // parent's colour handler puts into the device context: a background colour set there
  // would fill the whole trough and make an empty bar look full.
  void ApplyColours(const CDC&, HBRUSH) override {}

  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const int value = static_cast<int>(static_cast<std::intptr_t>(wParam));
    LRESULT result = 0;
    switch (message) {
      case PBM_SETRANGE:
        // The old range is packed with min in the low word and max in the high word, each cut to
        // 16 bits.
        result = MAKELONG(static_cast<WORD>(state_.min), static_cast<WORD>(state_.max));
        // The new range comes as the two 16-bit halves of lParam, low as lower and high as upper,
        // each read as a signed short.
        state_.SetRange(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                        static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam))));
        break;
      case PBM_SETRANGE32:
        result = MAKELONG(static_cast<WORD>(state_.min), static_cast<WORD>(state_.max));
        state_.SetRange(value, static_cast<int>(lParam));
        break;
      case PBM_GETRANGE:
        // A nonzero wParam asks for the minimum, zero for the maximum.
        return wParam ? state_.min : state_.max;
      case PBM_SETPOS:
        result = state_.SetPosition(value);
        break;
      case PBM_DELTAPOS:
        result = state_.Offset(value);
        break;
      case PBM_SETSTEP:
        // Reads and step changes return at once without redrawing, since nothing shown changes.
        return state_.SetStep(value);
      case PBM_STEPIT:
        result = state_.StepIt();
        break;
      case PBM_GETPOS:
        return state_.position;
      default:
        return Window::DefaultProc(message, wParam, lParam);
    }
    // The bar is redrawn after state_ has applied its range and wrapping rules to the change.
    win32::ShowProgress(Bar(), state_);
    return result;
  }

 private:
  QProgressBar* Bar() const { return static_cast<QProgressBar*>(Widget()); }

  win32::ProgressBarState state_;
};

std::unique_ptr<Window> MakeItem(QWidget* parent, const DialogItem& item, QSize cell) {
  // One Window subclass for each control class of the template.
  switch (item.kind) {
    case ControlClass::Button:
      return std::make_unique<ButtonWindow>(parent, item);
    case ControlClass::Edit:
      return std::make_unique<EditWindow>(parent, item);
    case ControlClass::Static:
      return std::make_unique<StaticWindow>(parent, item, cell);
    case ControlClass::ListBox:
      return std::make_unique<ListBoxWindow>(parent, item);
    case ControlClass::ComboBox:
      return std::make_unique<ComboBoxWindow>(parent, item);
    case ControlClass::ProgressBar:
      return std::make_unique<ProgressWindow>(parent, item);
  }
  return nullptr;
}

}  // namespace

QFont DialogFont(const DialogTemplate& dialog) {
  // The template's point size is turned into pixels before the font is mapped.
  return MapFont(dialog.fontName, PointsToPixels(dialog.pointSize));
}

QSize BuildDialogItems(Window* parent, const DialogTemplate& dialog) {
  const QFont font = DialogFont(dialog);
  // Base units from the dialog's font convert dialog units to pixels for every item and for the
  // dialog itself.
  const DialogBaseUnits base = DialogFontBaseUnits(dialog.fontName, dialog.pointSize);
  QWidget* previousTab = nullptr;
  for (const DialogItem& item : dialog.items) {
    const RECT place = DialogItemToPixels(item.x, item.y, item.cx, item.cy, base);
    const QSize cell(place.right - place.left, place.bottom - place.top);
    std::unique_ptr<Window> window = MakeItem(parent->Widget(), item, cell);
    QWidget* widget = window->Widget();
    widget->setFont(font);
    int height = cell.height();
    // A combo box's height in the template includes its open list.
    if (item.kind == ControlClass::ComboBox) height = std::min(height, widget->sizeHint().height());
    widget->setGeometry(place.left, place.top, cell.width(), height);
    // Tab-stop items take the focus from Tab and from clicks, others only from clicks; statics
    // never take it.
    widget->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (item.kind == ControlClass::Static) widget->setFocusPolicy(Qt::NoFocus);
    widget->setEnabled(!(item.style & WS_DISABLED));
    // Items without WS_VISIBLE start hidden.
    widget->setVisible(item.style & WS_VISIBLE);
    if (item.style & WS_TABSTOP) {
      // The tab order follows the template's order, counting only WS_TABSTOP items.
      if (previousTab) QWidget::setTabOrder(previousTab, widget);
      previousTab = widget;
    }
    // The parent takes ownership of the item's Window.
    parent->AddChild(std::move(window));
  }
  // The dialog's own size in pixels, from its template size in dialog units.
  const RECT size = DialogUnitsToPixels(RECT{0, 0, dialog.cx, dialog.cy}, base);
  return QSize(size.right, size.bottom);
}

}  // namespace afx
