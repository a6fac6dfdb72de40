/*
 * Maps the GDI drawing classes onto Qt. Brushes, pens, fonts and bitmaps each own one
 * heap-allocated handle: a Create call fails while one is held, and DeleteObject or the destructor
 * frees it. The device context wraps a QPainter and stores the selected objects, colours,
 * background mode and current position. Each drawing call applies that state to the painter just
 * before drawing. Without a painter, calls only update the stored state.
 */
#include "afxgdi.h"

#include <QFontMetrics>
#include <QPainter>
#include <utility>

#include "afxgdiobjects.h"
#include "afxqt.h"

// Fixed colours: white window, black text, and light grey for every other index.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
      return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
      return RGB(0, 0, 0);
    default:
      return RGB(240, 240, 240);
  }
}

// The two brushes are created once and shared. COLOR_WINDOW gets the white one, and every other
// index gets the face brush.
HBRUSH GetSysColorBrush(int index) {
  static HBRUSH__ window{afx::ToQColor(GetSysColor(COLOR_WINDOW)), true};
  static HBRUSH__ face{afx::ToQColor(GetSysColor(COLOR_BTNFACE)), true};
  return index == COLOR_WINDOW ? &window : &face;
}

// --- brushes, pens, fonts, bitmaps ---------------------------------------------------------

CBrush::~CBrush() {
  DeleteObject();
}

// Returns FALSE while a brush is held; DeleteObject must come first.
BOOL CBrush::CreateSolidBrush(COLORREF color) {
  if (m_hBrush) return FALSE;
  m_hBrush = new HBRUSH__{afx::ToQColor(color), false};
  return TRUE;
}

BOOL CBrush::DeleteObject() {
  if (!m_hBrush) return FALSE;
  delete std::exchange(m_hBrush, nullptr);
  return TRUE;
}

CPen::~CPen() {
  DeleteObject();
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  if (m_hPen) return FALSE;
  // A width below 1 is raised to 1, so a zero-width pen draws one pixel.
  m_hPen = new HPEN__{afx::ToQColor(color), width < 1 ? 1 : width, style};
  return TRUE;
}

BOOL CPen::DeleteObject() {
  if (!m_hPen) return FALSE;
  delete std::exchange(m_hPen, nullptr);
  return TRUE;
}

CFont::~CFont() {
  DeleteObject();
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName, CDC*) {
  if (m_hFont) return FALSE;
  // The size is in tenths of a point, turned into pixels at 96 per inch and rounded. For example,
  // 90 gives (8640+360)/720 = 12 pixels.
  m_hFont = new HFONT__{afx::MapFont(faceName ? faceName : "", (pointSize * 96 + 360) / 720)};
  return TRUE;
}

BOOL CFont::CreateFont(int height, int /*width*/, int /*escapement*/, int /*orientation*/,
                       int weight, BYTE italic, BYTE underline, BYTE strikeOut, BYTE /*charSet*/,
                       BYTE /*outPrecision*/, BYTE /*clipPrecision*/, BYTE /*quality*/,
                       BYTE /*pitchAndFamily*/, LPCTSTR faceName) {
  if (m_hFont) return FALSE;
  // A positive height is the cell height; the character height is about four fifths of it.
  const int pixels = height < 0 ? -height : height * 4 / 5;
  QFont font = afx::MapFont(faceName ? faceName : "", pixels);
  // Only two weights are used: 600 gives normal and 700 gives bold, while FW_DONTCARE keeps the
  // mapped font's weight.
  if (weight != FW_DONTCARE) font.setWeight(weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setStrikeOut(strikeOut);
  m_hFont = new HFONT__{font};
  return TRUE;
}

BOOL CFont::DeleteObject() {
  if (!m_hFont) return FALSE;
  delete std::exchange(m_hFont, nullptr);
  return TRUE;
}

CBitmap::~CBitmap() {
  DeleteObject();
}

// Unlike the Create calls, this frees any held bitmap first. It returns FALSE when the resource is
// missing.
BOOL CBitmap::LoadBitmap(UINT resourceId) {
  DeleteObject();
  m_hBitmap = afx::LoadBitmapResource(resourceId).release();
  return m_hBitmap != nullptr;
}

BOOL CBitmap::DeleteObject() {
  if (!m_hBitmap) return FALSE;
  delete std::exchange(m_hBitmap, nullptr);
  return TRUE;
}

// Reports one plane and 24 bits per pixel whatever the image's format. It returns the number of
// bytes filled in, or 0 when there is nothing to fill.
int CBitmap::GetBitmap(BITMAP* info) const {
  if (!m_hBitmap || !info) return 0;
  const QImage& image = m_hBitmap->image;
  *info = BITMAP{0,  image.width(), image.height(), static_cast<LONG>(image.bytesPerLine()), 1,
                 24, nullptr};
  return static_cast<int>(sizeof(BITMAP));
}

// --- device context ------------------------------------------------------------------------

CDC::CDC(QPainter* painter) : m_pPainter(painter) {}

CDC::~CDC() = default;

COLORREF CDC::SetTextColor(COLORREF color) {
  m_textColorChosen = TRUE;
  return std::exchange(m_textColor, color);
}

COLORREF CDC::SetBkColor(COLORREF color) {
  m_bkColorChosen = TRUE;
  return std::exchange(m_bkColor, color);
}

int CDC::SetBkMode(int mode) {
  return std::exchange(m_bkMode, mode);
}

// Only the pointer is stored; the caller keeps ownership, and the font is applied when text is
// drawn.
CFont* CDC::SelectObject(CFont* font) {
  return std::exchange(m_pFont, font);
}

CBrush* CDC::SelectObject(CBrush* brush) {
  return std::exchange(m_pBrush, brush);
}

CPen* CDC::SelectObject(CPen* pen) {
  return std::exchange(m_pPen, pen);
}

// Without a selected font that has a handle, the painter keeps its current font.
void CDC::ApplyFont() const {
  if (m_pFont && m_pFont->GetSafeHandle()) m_pPainter->setFont(m_pFont->GetSafeHandle()->font);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  if (rect)
    FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  // The class library's FillSolidRect leaves the background colour set to the fill.
  m_bkColor = color;
  // Without a painter, only the background colour changes.
  if (m_pPainter) m_pPainter->fillRect(x, y, cx, cy, afx::ToQColor(color));
}

// Returns 0 for a missing rect or brush, and 1 otherwise, even when there is no painter.
int CDC::FillRect(LPCRECT rect, CBrush* brush) {
  if (!rect || !brush || !brush->GetSafeHandle()) return 0;
  if (m_pPainter)
    m_pPainter->fillRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                         brush->GetSafeHandle()->color);
  return 1;
}

namespace {

// Only the pen's colour and width are used. Defaults are a black one-pixel pen and a white brush.
void UseShapeTools(QPainter* painter, CPen* pen, CBrush* brush) {
  if (pen && pen->GetSafeHandle())
    painter->setPen(QPen(pen->GetSafeHandle()->color, pen->GetSafeHandle()->width));
  else
    painter->setPen(QPen(Qt::black, 1));
  if (brush && brush->GetSafeHandle())
    painter->setBrush(brush->GetSafeHandle()->color);
  else
    painter->setBrush(Qt::white);
}

}  // namespace

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
  if (m_pPainter) {
    UseShapeTools(m_pPainter, m_pPen, m_pBrush);
    // GDI leaves out the right and bottom edges. (0,0,10,10) becomes drawRect(0,0,9,9), whose
    // outline covers pixels 0 to 9.
    m_pPainter->drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
  }
  return TRUE;
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) {
  if (m_pPainter) {
    UseShapeTools(m_pPainter, m_pPen, m_pBrush);
    m_pPainter->drawEllipse(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
  }
  return TRUE;
}

// Returns the previous position; only LineTo draws from it.
POINT CDC::MoveTo(int x, int y) {
  return std::exchange(m_position, POINT{x, y});
}

BOOL CDC::LineTo(int x, int y) {
  if (m_pPainter) {
    UseShapeTools(m_pPainter, m_pPen, m_pBrush);
    m_pPainter->drawLine(m_position.x, m_position.y, x, y);
  }
  // The end point becomes the new position, so successive LineTo calls draw a connected line.
  m_position = POINT{x, y};
  return TRUE;
}

// Returns the requested colour and leaves the painter's pen set to it.
COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  if (m_pPainter) {
    m_pPainter->setPen(afx::ToQColor(color));
    m_pPainter->drawPoint(x, y);
  }
  return color;
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
  return TextOut(x, y, text, text.GetLength());
}

// The text is UTF-8. y is the top of the text cell, so the baseline is drawn at y plus the ascent.
// OPAQUE fills only the cell the text covers.
BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count) {
  if (!m_pPainter) return TRUE;
  ApplyFont();
  const QString shown = QString::fromUtf8(text, count);
  const QFontMetrics metrics(m_pPainter->font());
  const QRect cell(x, y, metrics.horizontalAdvance(shown), metrics.height());
  if (m_bkMode == OPAQUE) m_pPainter->fillRect(cell, afx::ToQColor(m_bkColor));
  m_pPainter->setPen(afx::ToQColor(m_textColor));
  m_pPainter->drawText(x, y + metrics.ascent(), shown);
  return TRUE;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
  return DrawText(text, text.GetLength(), rect, format);
}

int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) {
  if (!text || !rect) return 0;
  // A negative count takes the text up to its terminating NUL.
  const QString shown = QString::fromUtf8(text, count < 0 ? -1 : count);
  if (!m_pPainter) return 0;
  ApplyFont();
  int flags = (format & DT_CENTER)  ? Qt::AlignHCenter
              : (format & DT_RIGHT) ? Qt::AlignRight
                                    : Qt::AlignLeft;
  // Vertical alignment applies only with DT_SINGLELINE; multi-line text always starts at the top.
  if (format & DT_SINGLELINE)
    flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
             : (format & DT_BOTTOM) ? Qt::AlignBottom
                                    : Qt::AlignTop;
  else
    flags |= Qt::AlignTop;
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  const QRect box(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  // Only the text's bounding box is filled, not the whole rectangle.
  if (m_bkMode == OPAQUE)
    m_pPainter->fillRect(m_pPainter->boundingRect(box, flags, shown), afx::ToQColor(m_bkColor));
  m_pPainter->setPen(afx::ToQColor(m_textColor));
  QRect drawn;
  m_pPainter->drawText(box, flags, shown, &drawn);
  // Returns the height of the drawn text, or 0 when there is no painter.
  return drawn.height();
}

// The selected font takes priority, then the painter's font, then a default QFont, so text can be
// measured without a painter.
CSize CDC::GetTextExtent(const CString& text) const {
  QFont font = m_pPainter ? m_pPainter->font() : QFont();
  if (m_pFont && m_pFont->GetSafeHandle()) font = m_pFont->GetSafeHandle()->font;
  const QFontMetrics metrics(font);
  return CSize(metrics.horizontalAdvance(QString::fromUtf8(text.GetString())), metrics.height());
}
