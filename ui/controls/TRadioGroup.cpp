#include "ui/controls/TRadioGroup.h"

#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), layout_(new QVBoxLayout(this)) {
    // The items fill the group: equal lines, one item each.
    layout_->setContentsMargins(6, 0, 6, 0);
    layout_->setSpacing(0);
    // Toggled, not clicked: a screen reader's toggle action and the arrow
    // keys check an item without a click, and the handler must see them too.
    connect(&buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || id == index_)
            return;
        index_ = id;
        keepTabStop();
        emit Click();
    });
}

void TRadioGroup::setItems(const QStringList& items) {
    for (QAbstractButton* button : buttons_.buttons())
        delete button;
    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        auto* button = new QRadioButton(items_[i], this);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        buttons_.addButton(button, i);
        layout_->addWidget(button);
    }
    showIndex();
}

int TRadioGroup::itemIndex() const {
    return buttons_.button(index_) ? index_ : -1;
}

void TRadioGroup::setItemIndex(int index) {
    // Kept even before the items exist: a stored layout may set the index
    // first and the (translatable) items after it.
    const int chosen = itemIndex();
    index_ = index;
    showIndex();
    // A new choice by the program is announced as well, so that whoever
    // follows the choice never disagrees with the checked item. The stored
    // layout sets its index before anyone is connected.
    if (itemIndex() != chosen)
        emit Click();
}

void TRadioGroup::showIndex() {
    if (QAbstractButton* button = buttons_.button(index_)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = buttons_.checkedButton()) {
        // An exclusive group cannot uncheck its last button by itself.
        buttons_.setExclusive(false);
        checked->setChecked(false);
        buttons_.setExclusive(true);
    }
    keepTabStop();
}

void TRadioGroup::keepTabStop() {
    // Tab stops at the chosen item alone, from either side; the arrow keys
    // move between the items. Qt sets this up only once an item has had the
    // focus, so before that Tab backwards would stop at the last item, chosen
    // or not.
    const QList<QAbstractButton*> all = buttons_.buttons();
    QAbstractButton* stop = buttons_.button(index_);
    if (!stop && !all.isEmpty())
        stop = all.first();
    for (QAbstractButton* button : all)
        button->setFocusPolicy(Qt::ClickFocus);
    if (stop)
        stop->setFocusPolicy(Qt::StrongFocus);
}
