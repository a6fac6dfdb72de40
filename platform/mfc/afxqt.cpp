/*
 * Turns Windows font face names and point sizes into Qt fonts with installed fallback families.
 */
#include "afxqt.h"

#include <QStringList>

namespace afx {

namespace {

bool IsSongFace(const std::string& face) {
  return face == "宋体" || face == "新宋体" || face == "SimSun" || face == "NSimSun";
}

}  // namespace

QFont MapFont(const std::string& faceName, int pixelHeight) {
  QFont font;
  if (IsSongFace(faceName)) {
    font.setFamilies({"Noto Serif CJK SC", "Noto Sans CJK SC", "AR PL UMing CN",
                      "WenQuanYi Zen Hei", "Droid Sans Fallback", "Serif"});
  } else if (faceName == "MS Sans Serif" || faceName.empty()) {
    font.setFamilies({"Liberation Sans", "DejaVu Sans Condensed", "DejaVu Sans", "Sans Serif"});
  } else {
    font.setFamily(ToQString(faceName));
  }
  // A zero or negative height gets the 9-point default, 12 pixels.
  font.setPixelSize(pixelHeight > 0 ? pixelHeight : PointsToPixels(9));
  return font;
}

int PointsToPixels(int points) {
  // Adds half of 72 before dividing, which rounds: 9 points gives 900 / 72 = 12; 10 points gives
  // 996 / 72 = 13.
  return (points * 96 + 36) / 72;
}

}  // namespace afx
