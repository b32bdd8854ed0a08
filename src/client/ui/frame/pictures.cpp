// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/pictures.h"

#include "theme/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Every picture is drawn on a 24 by 24 grid and rendered at the sizes the widgets use.
using Painter = std::function<void(QPainter&)>;

// Lets `paint` work in grid units whatever the pixel size: at size 48 the scale is 2, so a pen of
// width 2.2 comes out 4.4 pixels wide.
QPixmap render(int size, const Painter& paint)
{
    QPixmap pixmap(size, size);
    // A new QPixmap starts with undefined contents, so without this fill the parts no shape covers
    // would not be reliably transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    paint(p);
    return pixmap;
}

// Calls `paint` once for each size, so every pixmap is drawn from the shapes and not scaled from
// another one. A painter function must therefore give the same picture on each call.
QIcon makeIcon(const Painter& paint)
{
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48, 64})
        icon.addPixmap(render(size, paint));
    return icon;
}

// Round caps reach half the pen width past a line's end points: a stroke of width 2.2 ending at 17
// is visible up to 18.1, which counts when placing shapes near the grid's edge.
QPen roundPen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

const QColor kTitleGlyph{0xf2, 0xf7, 0xfb};

} // namespace

namespace Pictures {

QIcon programIcon()
{
    return makeIcon([](QPainter& p) {
        // A round badge of deep water with a white fish caught in a net.
        QLinearGradient sea(0, 0, 0, 24);
        sea.setColorAt(0, Theme::kTeal);
        sea.setColorAt(1, Theme::kNavy);
        p.setPen(Qt::NoPen);
        p.setBrush(sea);
        p.drawEllipse(QRectF(1, 1, 22, 22));

        // The net's lines run beyond the badge, so they are clipped to its circle. The matching
        // restore() lifts the clip and also brings back the empty pen, without which the fish
        // would get the net's pale outline.
        p.save();
        QPainterPath clip;
        clip.addEllipse(QRectF(1, 1, 22, 22));
        p.setClipPath(clip);
        p.setPen(QPen(QColor(255, 255, 255, 70), 0.9));
        // Each line spans 24 units sideways, so the starts must begin left of the picture: the one
        // from -4 still crosses it up to x = 20. Starting at 0 would leave corners without net.
        for (int i = -24; i <= 24; i += 5) {
            p.drawLine(QPointF(i, 24), QPointF(i + 24, 0));
            p.drawLine(QPointF(i, 0), QPointF(i + 24, 24));
        }
        p.restore();

        // Two curves mirrored about y = 12 form the body between x = 4.5 and 17.5, and a separate
        // triangle forms the tail. The eye near the left end makes the fish face left.
        QPainterPath fish;
        fish.moveTo(4.5, 12);
        fish.cubicTo(8, 6.5, 14.5, 6.5, 17.5, 12);
        fish.cubicTo(14.5, 17.5, 8, 17.5, 4.5, 12);
        fish.moveTo(16.8, 12);
        fish.lineTo(21, 8.2);
        fish.lineTo(21, 15.8);
        fish.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(fish);
        p.setBrush(Theme::kNavy);
        p.drawEllipse(QPointF(8.2, 11.1), 1.1, 1.1);
    });
}

QIcon closeIcon()
{
    return makeIcon([](QPainter& p) {
        p.setPen(roundPen(kTitleGlyph, 2.2));
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
    });
}

QIcon maximizeIcon()
{
    return makeIcon([](QPainter& p) {
        p.setPen(roundPen(kTitleGlyph, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
    });
}

QIcon restoreIcon()
{
    return makeIcon([](QPainter& p) {
        p.setPen(roundPen(kTitleGlyph, 1.8));
        p.setBrush(Qt::NoBrush);
        // Only the visible edges of the rear window are drawn, as an open path. It starts just
        // above the front square's top edge (y = 9) and ends just right of its right edge (x =
        // 15.5), so nothing has to be painted over.
        QPainterPath back;
        back.moveTo(9, 8);
        back.lineTo(9, 5.5);
        back.lineTo(18.5, 5.5);
        back.lineTo(18.5, 15);
        back.lineTo(16, 15);
        p.drawPath(back);
        p.drawRoundedRect(QRectF(5.5, 9, 10, 10), 1.2, 1.2);
    });
}

QIcon minimizeIcon()
{
    return makeIcon([](QPainter& p) {
        p.setPen(roundPen(kTitleGlyph, 2.2));
        p.drawLine(QPointF(7, 16.5), QPointF(17, 16.5));
    });
}

QIcon startIcon()
{
    return makeIcon([](QPainter& p) {
        p.setPen(roundPen(Theme::kTeal, 2.6));
        p.setBrush(Theme::kTealLight);
        p.drawEllipse(QPointF(10, 10), 6, 6);
        // The lens of radius 6 meets the diagonal at about 14.2, so the handle starts just outside
        // it, and being drawn last it lies over the rim.
        p.setPen(roundPen(Theme::kNavy, 3.4));
        p.drawLine(QPointF(14.6, 14.6), QPointF(20.5, 20.5));
    });
}

QIcon stopIcon()
{
    return makeIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::kCoral);
        p.drawRoundedRect(QRectF(5, 5, 14, 14), 3, 3);
    });
}

QIcon nextIcon()
{
    return makeIcon([](QPainter& p) {
        // Pen and brush share one colour, so the stroke merely enlarges the shapes by 0.6 units
        // and rounds the arrow's corners.
        p.setPen(roundPen(Theme::kNavyLight, 1.2));
        p.setBrush(Theme::kNavyLight);
        QPolygonF arrow{QPointF(5, 5), QPointF(15.5, 12), QPointF(5, 19)};
        p.drawPolygon(arrow);
        p.drawRoundedRect(QRectF(16.5, 5, 3, 14), 1, 1);
    });
}

QIcon pause1Icon()
{
    return makeIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::kAmber);
        // The bars span 6 to 10.5 and 13.5 to 18, leaving a gap of 3 centred on x = 12.
        p.drawRoundedRect(QRectF(6, 5, 4.5, 14), 1.2, 1.2);
        p.drawRoundedRect(QRectF(13.5, 5, 4.5, 14), 1.2, 1.2);
    });
}

// Draws a play triangle, not pause bars; only the colour and shape tell it from the picture of
// pause1Icon.
QIcon pause2Icon()
{
    return makeIcon([](QPainter& p) {
        p.setPen(roundPen(Theme::kGreen, 1.5));
        p.setBrush(Theme::kGreen);
        QPolygonF play{QPointF(7, 4.5), QPointF(19, 12), QPointF(7, 19.5)};
        p.drawPolygon(play);
    });
}

namespace {

// Shared by the show and hide pictures, so that both have the same list and differ in colour and
// the stroke. The rows start at y = 5.5, 11 and 16.5, each with a dot level with its bar.
void drawList(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int i = 0; i < 3; ++i) {
        const qreal y = 5.5 + i * 5.5;
        p.drawEllipse(QPointF(5.5, y + 1), 1.6, 1.6);
        p.drawRoundedRect(QRectF(9, y, 11, 2.2), 1.1, 1.1);
    }
}

} // namespace

QIcon showListIcon()
{
    return makeIcon([](QPainter& p) { drawList(p, Theme::kTeal); });
}

QIcon hideListIcon()
{
    return makeIcon([](QPainter& p) {
        drawList(p, Theme::kMuted);
        // The stroke comes after the list so that it crosses over the rows.
        p.setPen(roundPen(Theme::kCoral, 2.4));
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
    });
}

QIcon advanceIcon()
{
    return makeIcon([](QPainter& p) {
        // Three sliders: the finer options of a search.
        for (int i = 0; i < 3; ++i) {
            const qreal y = 6 + i * 6;
            p.setPen(roundPen(Theme::kMuted, 1.8));
            p.drawLine(QPointF(4, y), QPointF(20, y));
            // The knobs stand at x = 8, 15 and 12 from top to bottom, uneven so that the rows read
            // as separate settings.
            const qreal knob = i == 1 ? 15 : (i == 0 ? 8 : 12);
            p.setPen(roundPen(Theme::kNavyLight, 1.4));
            // The filled knob hides the piece of track under it, which is why the track is drawn
            // first in each row.
            p.setBrush(Theme::kCard);
            p.drawEllipse(QPointF(knob, y), 2.4, 2.4);
        }
    });
}

QIcon wordListIcon()
{
    return makeIcon([](QPainter& p) {
        p.setPen(roundPen(Theme::kNavyLight, 1.6));
        p.setBrush(Theme::kCard);
        p.drawRoundedRect(QRectF(5, 3.5, 14, 17), 2, 2);
        p.setPen(roundPen(Theme::kTeal, 1.6));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(8, 8.5 + i * 4), QPointF(16, 8.5 + i * 4));
    });
}

QPixmap titleBackground(int width, int height)
{
    // A pixmap with a zero or negative side is null and cannot be painted on, so each side is at
    // least 1 pixel. Later steps use the pixmap's own size, not the arguments.
    QPixmap pixmap(qMax(1, width), qMax(1, height));
    QPainter p(&pixmap);
    QLinearGradient strip(0, 0, pixmap.width(), 0);
    strip.setColorAt(0, Theme::kNavy);
    strip.setColorAt(0.65, Theme::kNavyLight);
    strip.setColorAt(1, Theme::kTeal.darker(120));
    p.fillRect(pixmap.rect(), strip);
    // A faint highlight along the top edge gives the strip some depth.
    p.setPen(QColor(255, 255, 255, 40));
    p.drawLine(0, 0, pixmap.width(), 0);
    // The dark line belongs on the last pixel row, height - 1. In a strip 1 pixel high it falls on
    // the same row as the highlight and is blended over it.
    p.setPen(QColor(0, 0, 0, 60));
    p.drawLine(0, pixmap.height() - 1, pixmap.width(), pixmap.height() - 1);
    return pixmap;
}

} // namespace Pictures
