// A button that shows a colour swatch, used as a signal lamp. A click lets the
// user pick another colour, which shows until the owner sets one again.
#pragma once

#include <QAbstractButton>
#include <QColor>

class QColorDialog;

class TColorButton : public QAbstractButton {
    Q_OBJECT
    // An invalid colour is the default colour: the style's button colour.
    Q_PROPERTY(QColor ButtonColor READ buttonColor WRITE setButtonColor)
    Q_PROPERTY(int ButtonColorSize READ buttonColorSize WRITE setButtonColorSize)
    Q_PROPERTY(int BorderWidth READ borderWidth WRITE setBorderWidth)

public:
    explicit TColorButton(QWidget* parent = nullptr);

    QColor buttonColor() const { return color_; }
    void setButtonColor(const QColor& color);
    int buttonColorSize() const { return colorSize_; }
    void setButtonColorSize(int size);
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int width);
    // The colour chooser's window title: which lamp it is for; empty, Qt's
    // own. It may be set before the chooser is built or after.
    QString chooserTitle() const { return chooserTitle_; }
    void setChooserTitle(const QString& title);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void chooseColor();
    void titleChooser();
    void place(QColorDialog* dialog) const;

    QColorDialog* chooser_ = nullptr; // built on the first click, a child kept hidden
    QString chooserTitle_;
    QString qtChooserTitle_; // the one the chooser was built with
    QColor color_;
    int colorSize_ = 16; // swatch edge, device-independent pixels
    int borderWidth_ = 0;
};
