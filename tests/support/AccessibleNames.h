// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QWidget>

// The controls under `root` (itself included) that assistive technology would announce without a
// name: "ClassName objectName (role)" for each. Walks every widget, shown or not, through the
// same accessibility interfaces a screen reader gets.
inline QStringList unnamedControls(QWidget* root)
{
    static const QList<QAccessible::Role> controls = {
        QAccessible::Window,       QAccessible::Dialog,      QAccessible::PushButton,
        QAccessible::CheckBox,     QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::List,        QAccessible::Slider,
        QAccessible::SpinBox,      QAccessible::ButtonMenu,  QAccessible::ButtonDropDown,
        QAccessible::Table,        QAccessible::Tree,        QAccessible::Grouping,
        QAccessible::Client,
    };
    QStringList out;
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface || !controls.contains(iface->role()))
            continue;
        // Plain containers (role Client) only count when they are windows.
        if (iface->role() == QAccessible::Client && !widget->isWindow())
            continue;
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            out << QStringLiteral("%1 %2 (role %3)")
                       .arg(QLatin1String(widget->metaObject()->className()), widget->objectName())
                       .arg(int(iface->role()));
    }
    return out;
}
