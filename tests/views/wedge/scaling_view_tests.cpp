// The scaling view's cached layers composite their pixels onto the target as the raster engine's
// source-over would: every pixel of a table of source and target pairs, in runs of every length
// around the vector widths, against the plain per-pixel form.

#include "views/LayerItem.h"
#include "views/ScalingGraphicsView.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// x * a / 255 per channel, rounded as the raster paint engine rounds it, and source-over of
// premultiplied pixels pixel by pixel: the form the layers must reproduce.
quint32 ReferenceByteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

quint32 ReferenceSourceOver(quint32 s, quint32 d)
{
    if (s >= 0xff000000u)
        return s;
    if (s == 0)
        return d;
    return s + ReferenceByteMul(d, qAlpha(~s));
}

// An item that draws one premultiplied image at its origin, cached through the view's layers.
class PixelsItem : public QGraphicsItem, public LayerItem {
public:
    explicit PixelsItem(QImage image) : m_image(std::move(image)) {}
    QRectF boundingRect() const override { return QRectF(m_image.rect()); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->drawImage(QPointF(0, 0), m_image);
    }

private:
    QImage m_image;
};

}  // namespace

TEST(ScalingGraphicsView, LayersCompositeEveryPixelAsSourceOver)
{
    // Premultiplied sources: transparent, alpha 1, 254, half, opaque, all ones, channels at and
    // below their alpha; targets of every alpha, translucent and opaque, all ones and all zeros.
    const std::vector<quint32> sources = {0x00000000, 0x01000000, 0x01010101, 0x01000100, 0xfe000000, 0xfefefefe,
                                          0xfe7f00fe, 0x80808080, 0x80402010, 0x807f0080, 0xff000000, 0xffffffff,
                                          0xff123456, 0x40404040, 0x10080402, 0x02020000};
    const std::vector<quint32> targets = {0x00000000, 0xffffffff, 0x01010101, 0xfefefefe, 0xff000000, 0x80ff00ff,
                                          0x7f7f7f7f, 0xffa0b0c0, 0x00ff00ff, 0x12345678};
    // Runs of each length from one pixel to past two AVX2 steps, starting at odd and even columns;
    // in the last rows opaque and translucent runs of eight around eight transparent pixels.
    const int width = 96;
    std::vector<std::vector<std::pair<int, quint32>>> rows;  // per row: column and source pixel
    int pair = 0;
    for (int length = 1; length <= 19; ++length)
        for (const int start : {0, 3}) {
            std::vector<std::pair<int, quint32>> row;
            for (int i = 0; i < length; ++i, ++pair)
                row.emplace_back(start + 5 + i, sources[size_t(pair) % sources.size()]);
            rows.push_back(row);
        }
    for (const quint32 edge : {0xff102030u, 0x80404040u}) {
        std::vector<std::pair<int, quint32>> row;
        for (int i = 0; i < 24; ++i)
            row.emplace_back(8 + i, i >= 8 && i < 16 ? 0u : edge);
        rows.push_back(row);
    }
    const int height = int(rows.size());
    QImage source(width, height, QImage::Format_ARGB32_Premultiplied);
    source.fill(0);
    for (int y = 0; y < height; ++y)
        for (const auto& [x, pixel] : rows[size_t(y)])
            reinterpret_cast<quint32*>(source.scanLine(y))[x] = pixel;

    QGraphicsScene scene(0, 0, width, height);
    ScalingGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    view.setFixedSize(width, height);
    auto* item = new PixelsItem(source);
    scene.addItem(item);
    view.setLayerItems({item});
    view.show();

    QImage background(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<quint32*>(background.scanLine(y))[x] = targets[size_t(x * 7 + y * 3) % targets.size()];
    // The first paint draws the item itself; the layer is drawn at the second and reused after.
    for (int paint = 0; paint < 3; ++paint) {
        SCOPED_TRACE("paint " + std::to_string(paint));
        QImage target = background.copy();
        view.viewport()->render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
        int wrong = 0;
        std::string first;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const quint32 s = reinterpret_cast<const quint32*>(source.constScanLine(y))[x];
                const quint32 d = reinterpret_cast<const quint32*>(background.constScanLine(y))[x];
                const quint32 got = reinterpret_cast<const quint32*>(target.constScanLine(y))[x];
                const quint32 want = ReferenceSourceOver(s, d);
                if (got != want && ++wrong <= 5)
                    first += " (" + std::to_string(x) + "," + std::to_string(y) + ") " + QString::number(s, 16).toStdString() +
                             " over " + QString::number(d, 16).toStdString() + ": " +
                             QString::number(got, 16).toStdString() + " not " + QString::number(want, 16).toStdString();
            }
        EXPECT_EQ(wrong, 0) << first;
    }
    EXPECT_EQ(view.layerRedraws(), 1);
}
