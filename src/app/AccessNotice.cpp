// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "AccessNotice.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>

std::function<void(const QString& reason)> accessNotice()
{
    auto notice = std::make_shared<QPointer<QMessageBox>>();
    return [notice](const QString& reason) {
        QPointer<QMessageBox>& box = *notice;
        if (!box) {
            box = new QMessageBox(QMessageBox::Warning, QObject::tr("Keyloom"),
                                  QObject::tr("Keyloom cannot send keystrokes."));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
        }
        box->setInformativeText(reason);
        box->show();
        box->raise();
        box->activateWindow();
    };
}
