// Conversions between the class library's values and Qt's (layer-internal). GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

#include "afxgdi.h"

namespace afx {

inline QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString ToQString(LPCTSTR text) {
  return QString::fromUtf8(text ? text : "");
}
inline std::string FromQString(const QString& text) {
  return text.toStdString();
}
inline QColor ToQColor(COLORREF color) {
  return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The face for a Windows face name at a pixel height (character height, as a negative
// LOGFONT height gives it). "宋体"/"SimSun" become an installed CJK serif face, falling
// back to any CJK face; "MS Sans Serif" the system's sans-serif.
QFont MapFont(const std::string& faceName, int pixelHeight);
// Point size to pixels at the 96 dots per inch that dialog layouts were made for.
int PointsToPixels(int points);

}  // namespace afx

// The GDI objects behind the handles.
struct HBRUSH__ {
  QColor color;
  bool system = false;  // the style's own colours stay
};
struct HFONT__ {
  QFont font;
};
struct HPEN__ {
  QColor color;
  int width = 1;
  int style = 0;
};
