// Conversions between the library's values and Qt's. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "Graphics.h"
#include "System.h"

class QWidget;

namespace vcl {

inline QString ToQString(const AnsiString& text) {
  return QString::fromUtf8(text.str());
}
inline AnsiString FromQString(const QString& text) {
  return AnsiString(text.toStdString());
}

// The font as Qt draws it; "MS Sans Serif" becomes the system's sans-serif face.
QFont ToQFont(const TFont& font);
// Sets the colour of a widget's text; a system colour restores the style's own.
void SetTextColor(QWidget* widget, TColor color);

}  // namespace vcl
