#include "TiledPainting.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionComplex>

namespace zv {

namespace {

class TiledScrollBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const QRect r = option->rect;
        const int size = kPaintTileSize;
        if (control != CC_ScrollBar || (r.height() <= size && r.width() <= size)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Each tile is the whole control drawn into an image of the tile's size and laid in
        // place. The style's own drawing is kept: clipping the window's painter to a tile
        // instead lets some of the style's translucent lines through past the clip, so that
        // they darken where the tiles before drew them already.
        const qreal ratio = painter->device()->devicePixelRatioF();
        QImage tile(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
        tile.setDevicePixelRatio(ratio);
        for (int y = r.top(); y <= r.bottom(); y += size)
            for (int x = r.left(); x <= r.right(); x += size) {
                const QRect part = QRect(x, y, size, size) & r;
                tile.fill(Qt::transparent);
                {
                    QPainter p(&tile);
                    p.translate(-part.topLeft());
                    // Within the image a clip lets nothing through that matters, and the
                    // painter measures a clipped fill by its clipped size.
                    p.setClipRect(part);
                    QProxyStyle::drawComplexControl(control, option, &p, widget);
                }
                painter->drawImage(QRectF(part), tile,
                                   QRectF(QPointF(0, 0), QSizeF(part.size()) * ratio));
            }
    }
};

}  // namespace

void paintInTiles(QScrollBar* bar) {
    // One per process, over a fresh instance of the application's style. Never deleted:
    // widgets that use it live until the application's end.
    static QStyle* const style = new TiledScrollBarStyle(QApplication::style()->name());
    bar->setStyle(style);
}

}  // namespace zv
