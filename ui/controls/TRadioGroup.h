// A group of radio buttons, one per item and line, with the index of the
// chosen item. Click is emitted whenever the chosen item changes: by mouse,
// keyboard, an assistive tool's action or the program.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QVBoxLayout;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    // -1: no item chosen.
    Q_PROPERTY(int ItemIndex READ itemIndex WRITE setItemIndex)

public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    QStringList items() const { return items_; }
    void setItems(const QStringList& items);
    int itemIndex() const;
    void setItemIndex(int index);

signals:
    void Click();

private:
    void showIndex();
    void keepTabStop();

    QStringList items_;
    int index_ = -1;
    QButtonGroup buttons_;
    QVBoxLayout* layout_;
};
