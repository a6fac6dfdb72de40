/*
 * Converts fonts and text colours from the library's values to Qt's.
 */
#include "QtBridge.h"

#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace vcl {

QFont ToQFont(const TFont& font) {
  QFont result;
  if (font.Name() == "MS Sans Serif") {
    result.setFamilies({"Liberation Sans", "DejaVu Sans Condensed", "DejaVu Sans", "Sans Serif"});
  } else {
    result.setFamily(ToQString(font.Name()));
  }
  result.setPointSize(font.Size());
  result.setBold(font.Style() & fsBold);
  result.setItalic(font.Style() & fsItalic);
  result.setUnderline(font.Style() & fsUnderline);
  return result;
}

void SetTextColor(QWidget* widget, TColor color) {
  QPalette palette = widget->palette();
  // A TColor with any bit of its top byte set is a system colour and takes the style's window text
  // colour. Any other value is read as 0x00BBGGRR, so 0x0000FF is pure red.
  const bool systemColour = (static_cast<std::uint32_t>(color) & 0xFF000000u) != 0;
  const QPalette standard = widget->style() ? widget->style()->standardPalette() : QPalette();
  const QColor qcolor = systemColour
                            ? standard.color(QPalette::WindowText)
                            : QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  // Only the active and inactive groups are set, which leaves the disabled text colour to the
  // palette.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(QPalette::Active, role, qcolor);
    palette.setColor(QPalette::Inactive, role, qcolor);
  }
  widget->setPalette(palette);
}

}  // namespace vcl
