#include "ui/controls/OpaqueBackdrop.h"

#include <QImage>
#include <QPalette>
#include <QWidget>

#include <vector>

namespace {

// The parents' painting beneath `widget`, without it and without their other
// children: the window's background, then each parent's own painting, in the
// screen's pixels.
QImage backdrop(QWidget* widget) {
    const qreal ratio = widget->devicePixelRatioF();
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    std::vector<QWidget*> parents;
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        parents.push_back(parent);
        if (parent->isWindow())
            break;
    }
    for (auto parent = parents.rbegin(); parent != parents.rend(); ++parent) {
        const QRect beneath(widget->mapTo(*parent, QPoint(0, 0)), widget->size());
        // A window draws its background itself; so does any parent filled
        // with its own.
        const QWidget::RenderFlags flags = (*parent)->isWindow() || (*parent)->autoFillBackground()
                                               ? QWidget::RenderFlags(QWidget::DrawWindowBackground)
                                               : QWidget::RenderFlags();
        (*parent)->render(&image, QPoint(0, 0), QRegion(beneath), flags);
    }
    return image;
}

} // namespace

bool OpaqueBackdrop::apply(QWidget* widget) {
    const QImage image = backdrop(widget);
    const QRgb first = image.pixel(0, 0);
    bool uniform = qAlpha(first) == 255;
    for (int y = 0; uniform && y < image.height(); ++y)
        for (int x = 0; uniform && x < image.width(); ++x)
            uniform = image.pixel(x, y) == first;
    QPalette palette = widget->palette();
    if (uniform)
        palette.setColor(QPalette::Window, QColor(first));
    widget->setPalette(palette);
    widget->setAutoFillBackground(uniform);
    return uniform;
}
