/*
 * Shows a fault in a box that outlives the call.
 */
#include "ui/FaultReport.h"

#include <QApplication>
#include <QMessageBox>

void reportFault(const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), message,
                                QMessageBox::Ok, QApplication::activeWindow());
    // Without an active window, no parent would free the box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
