// A result field: a text field that always shows its whole text. A text wider
// than the room the field paints into is drawn condensed and, only as far as
// it still needs, smaller; its tooltip then shows the text whole as well.
#pragma once

#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TEdit(QWidget* parent = nullptr);

    // Whether the text is drawn smaller or condensed than the field's own font.
    bool isShrunk() const { return shrunk_; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    int textRoom() const;
    bool fits(const QFont& font) const;
    QFont ownFont() const;

    bool shrunk_ = false;
    bool fitting_ = false; // our own font change, not the parent's
};
