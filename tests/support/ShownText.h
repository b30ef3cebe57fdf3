// Numbers as the window must show them, and the check that a field shows its
// text whole: shared by the tests of what the operator reads and types.
#pragma once

#include <QFontMetricsF>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include <cmath>

// The decimal separator the window uses: the locale's, or "." without one.
inline QString decimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

// A number written with "." as the window must show it: Latin digits, an
// ASCII minus, the locale's separator.
inline QString local(QString number) {
    return number.replace(u'.', decimalSeparator());
}

// The rectangle QLineEdit lays its text out in: the style's contents
// rectangle less the text margins and the 2 pixels it keeps on either side.
inline QRect textRoom(QLineEdit* field) {
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                       &option, field)
                                         : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    return contents.marginsRemoved(field->textMargins()).adjusted(2, 0, -2, 0);
}

// The text, with the cursor after it, fits the room in the field's font; and
// once painted with the cursor at its end, its first character is still at
// the left of the field.
inline void verifyShownWhole(QLineEdit* field) {
    const QString name =
        field->objectName() + " \"" + field->text() + "\" in " + field->font().toString();
    const QRect room = textRoom(field);
    const qreal width = QFontMetricsF(field->font()).horizontalAdvance(field->text());
    QVERIFY2(std::ceil(width) + 1 <= room.width(),
             qPrintable(name + QString(" needs %1 px of %2").arg(width).arg(room.width())));
    field->end(false);
    field->repaint();
    QCOMPARE(field->cursorPositionAt(QPoint(room.left() + 1, field->height() / 2)), 0);
    const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(room.contains(cursor.center()), qPrintable(name));
}
