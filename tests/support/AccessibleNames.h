// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QAccessible>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// What a screen reader user would meet wrongly under `root`, one line each, "Class objectName:
// problem": a control without a name, anything else that takes the keyboard without a name, a
// window read as an anonymous filler, an object inside the window read as a window ("frame" to
// AT-SPI: a QFrame, or the Window role), a role AT-SPI knows as "unknown" (a splitter's handle).
// Walks the accessibility tree a screen reader gets (hidden objects too; popup menus are windows
// of their own and not in it), as tests/e2e/windows/atspi_tree.py does over AT-SPI. `root` itself
// may stand alone in a test and sit inside a window in the app, so it is not held to be a window.
inline QStringList accessibilityProblems(QWidget* root)
{
    static const QList<QAccessible::Role> controls = {
        QAccessible::Window,         QAccessible::Dialog,       QAccessible::PushButton,
        QAccessible::CheckBox,       QAccessible::RadioButton,  QAccessible::ComboBox,
        QAccessible::EditableText,   QAccessible::List,         QAccessible::ListItem,
        QAccessible::Slider,         QAccessible::SpinBox,      QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::Table,        QAccessible::Cell,
        QAccessible::Tree,           QAccessible::TreeItem,     QAccessible::ScrollBar,
        QAccessible::ToolBar,        QAccessible::MenuBar,      QAccessible::PopupMenu,
        QAccessible::MenuItem,       QAccessible::PageTab,      QAccessible::PageTabList,
        QAccessible::Link,           QAccessible::AlertMessage, QAccessible::Notification,
    };
    QStringList out;
    QSet<QAccessibleInterface*> seen;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* iface,
                                                                     int depth) {
        if (!iface || seen.contains(iface) || depth > 40)
            return;
        seen.insert(iface);
        const QObject* object = iface->object();
        const QAccessible::Role role = iface->role();
        const QString name = iface->text(QAccessible::Name).trimmed();
        const auto report = [&](const QString& problem) {
            const QString what =
                object ? QStringLiteral("%1 %2").arg(
                             QLatin1String(object->metaObject()->className()), object->objectName())
                       : QStringLiteral("an item of %1")
                             .arg(iface->parent() && iface->parent()->object()
                                      ? QLatin1String(
                                            iface->parent()->object()->metaObject()->className())
                                      : QLatin1String("?"));
            out << QStringLiteral("%1: %2 (role %3)").arg(what, problem).arg(int(role));
        };
        const bool window = object && object->isWidgetType() &&
                            static_cast<const QWidget*>(object)->isWindow() && object != root;
        if (controls.contains(role) && name.isEmpty())
            report(QStringLiteral("no name"));
        else if (name.isEmpty() && iface->state().focusable)
            report(QStringLiteral("takes the keyboard without a name"));
        if (window && role == QAccessible::Client)
            report(QStringLiteral("a window read as a filler"));
        if (depth > 0 && (role == QAccessible::Window || role == QAccessible::Border))
            report(QStringLiteral("read as a window inside a window"));
        if (role == QAccessible::Grip || role == QAccessible::NoRole)
            report(QStringLiteral("a role a screen reader knows as \"unknown\""));
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(root), 0);
    return out;
}
