// A long scroll bar of the text controls paints on the window's thread alone, and looks as
// the style draws it. While a recording keeps every processor busy, a paint that hands its
// fills to Qt's global pool waits for the pool's threads to be scheduled. Shown by holding
// the pool's only thread while the widget paints: a paint that needs the pool cannot end
// until the hold does.
#include "FormFixture.h"
#include "Memo.h"
#include "TiledPainting.h"

#include <QApplication>
#include <QImage>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSemaphore>
#include <QStyle>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

using namespace zv;

namespace {

// Paints the widget into an image while the global pool's one thread is held. True when
// the paint ended before the hold gave up (after 3 s), so it did not wait for the pool.
bool paintsWithoutThePool(QWidget* w) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore started, release;
    std::atomic<bool> heldUntilReleased{false};
    pool->start([&] {
        started.release();
        heldUntilReleased = release.tryAcquire(1, 3000);
    });
    started.acquire();
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    w->render(&image);
    release.release();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    return heldUntilReleased;
}

QImage rendered(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    w->render(&image);
    return image;
}

// Pixels that differ between two images of one size, and the largest difference in a channel.
struct Difference {
    int pixels = 0, largest = 0;
};
Difference difference(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q) continue;
            ++d.pixels;
            d.largest = std::max({d.largest, std::abs(qRed(p) - qRed(q)),
                                  std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return d;
}

std::string lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "line\r\n";
    return text;
}

}  // namespace

TEST(TiledPainting, LongScrollBarsPaintWithoutThePoolAndLookTheSame) {
    for (const Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
        SCOPED_TRACE(o == Qt::Vertical ? "vertical" : "horizontal");
        QScrollBar plain(o), tiled(o);
        for (QScrollBar* bar : {&plain, &tiled}) {
            bar->setRange(0, 1000);
            bar->setPageStep(100);
            bar->setValue(230);
            bar->resize(o == Qt::Vertical ? QSize(16, 800) : QSize(800, 16));
        }
        paintInTiles(&tiled);
        // The premise: Qt's own long scroll bar waits for the pool.
        ASSERT_FALSE(paintsWithoutThePool(&plain));
        EXPECT_TRUE(paintsWithoutThePool(&tiled));
        const auto* style = qobject_cast<const QProxyStyle*>(tiled.style());
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->baseStyle()->name(), QApplication::style()->name());
        // As the style draws it: at most a few corner pixels of a translucent outline come
        // out a shade apart. (Clipping each tile on the one painter instead darkened a line
        // along the whole bar: hundreds of pixels.)
        const Difference d = difference(rendered(&plain), rendered(&tiled));
        EXPECT_LE(d.pixels, 8);
        EXPECT_LE(d.largest, 24);
        if (o == Qt::Vertical) {
            EXPECT_EQ(d.pixels, 0);
        }
    }

    // The text controls, alone and in the window, where a recording follows the words.
    TMemo memo;
    memo.resize(400, 800);
    memo.setText(lines(2000));
    memo.show();
    EXPECT_TRUE(paintsWithoutThePool(memo.verticalScrollBar()));
    test::FormFixture f;
    f.form->resize(1000, 900);
    f.form->show();
    int checked = 0;
    for (TMemo* m : {f.form->MemoMane, f.form->MemoTemp}) {
        m->setText(lines(2000));
        for (QScrollBar* bar : {m->verticalScrollBar(), m->horizontalScrollBar()}) {
            if (std::max(bar->width(), bar->height()) <= 2 * kPaintTileSize) continue;
            ++checked;
            EXPECT_TRUE(paintsWithoutThePool(bar)) << m->objectName().toStdString();
        }
    }
    EXPECT_GE(checked, 2);  // MemoMane's tall bar and MemoTemp's wide one at least
}
