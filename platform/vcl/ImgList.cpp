/*
 * Draws the library's stock pictures with QPainter and keeps image lists of them. StockPixmap
 * fills a transparent pixmap and then either draws the program banner at the pixmap's own size or
 * scales a 16 x 16 drawing to the wanted size. TImageList stores only picture identifiers, and
 * Icon draws them anew on each call, at 16 and 32 pixels, on the GUI thread.
 */
#include "ImgList.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "GuiThread.h"

namespace {

// Each picture is drawn on a 16 x 16 grid and scaled to the wanted size.
void DrawFileOpen(QPainter& p) {
  p.setPen(QColor(128, 96, 0));
  p.setBrush(QColor(240, 200, 80));
  p.drawRect(1, 4, 13, 10);
  p.drawRect(1, 2, 5, 2);
  p.setBrush(QColor(255, 230, 130));
  p.drawPolygon(QPolygonF({{3, 7}, {15, 7}, {13, 14}, {1, 14}}));
}

void DrawDownload(QPainter& p) {
  p.setPen(QColor(40, 40, 40));
  p.setBrush(QColor(90, 90, 90));
  p.drawRect(3, 11, 10, 4);
  p.setPen(QColor(0, 100, 0));
  p.setBrush(QColor(40, 170, 40));
  p.drawPolygon(QPolygonF({{6, 1}, {10, 1}, {10, 5}, {13, 5}, {8, 10}, {3, 5}, {6, 5}}));
}

void DrawIdentify(QPainter& p) {
  p.setPen(QColor(0, 50, 140));
  p.setBrush(QColor(50, 110, 220));
  p.drawEllipse(1, 1, 14, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(7, 7, 2, 6);
  p.drawRect(7, 4, 2, 2);
}

void DrawPortSettings(QPainter& p) {
  p.setPen(QColor(60, 60, 60));
  p.setBrush(QColor(170, 170, 170));
  p.drawPolygon(QPolygonF({{1, 4}, {15, 4}, {13, 12}, {3, 12}}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 30, 30));
  for (int x : {4, 7, 10}) p.drawRect(x, 6, 2, 2);
  for (int x : {5, 8, 11}) p.drawRect(x, 9, 1, 1);
}

// Drawn in pixels rather than on the 16 grid, so the text keeps its sharpness; the font is three
// fifths of the height, for example 12 px for a 20 px tall pixmap.
void DrawProgram(QPainter& p, int width, int height) {
  QLinearGradient gradient(0, 0, width, 0);
  gradient.setColorAt(0, QColor(20, 60, 140));
  gradient.setColorAt(1, QColor(120, 170, 230));
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawRoundedRect(0, 0, width, height, 6, 6);
  QFont font;
  font.setBold(true);
  font.setPixelSize(height * 3 / 5);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, QStringLiteral("ZDUxxx"));
}

}  // namespace

QPixmap StockPixmap(TStockPicture picture, int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (picture == spProgram) {
    DrawProgram(painter, width, height);
    return pixmap;
  }
  // Maps the 16-unit grid onto the pixmap: at 32 x 32 the factor is 2, so a rectangle drawn at (1,
  // 4) starts at (2, 8).
  painter.scale(width / 16.0, height / 16.0);
  switch (picture) {
    case spFileOpen:
      DrawFileOpen(painter);
      break;
    case spDownload:
      DrawDownload(painter);
      break;
    case spIdentify:
      DrawIdentify(painter);
      break;
    case spPortSettings:
      DrawPortSettings(painter);
      break;
    // A blank picture stays fully transparent.
    case spBlank:
    case spProgram:
      break;
  }
  return pixmap;
}

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

int TImageList::Add(TStockPicture picture) {
  pictures_.push_back(picture);
  // The new picture is the last one, so its index is the count less one.
  return Count() - 1;
}

QIcon TImageList::Icon(int index) const {
  vcl::RequireGuiThread();
  if (index < 0 || index >= Count()) return QIcon();
  QIcon icon;
  for (int size : {16, 32}) icon.addPixmap(StockPixmap(pictures_[index], size, size));
  return icon;
}
