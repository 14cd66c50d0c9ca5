// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ui/AccessibleRoles.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWidget>

namespace {

constexpr const char* roleProperty = "keyloomAccessibleRole";
constexpr const char* namedByLabelProperty = "keyloomNamedByLabel";

// A combo box that reads its name from its label. Pressing it (or "show menu") opens the list.
class LabelledComboBox : public QAccessibleWidget
{
public:
    explicit LabelledComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        auto* box = static_cast<QComboBox*>(widget());
        switch (t) {
        case QAccessible::Name:
            return box->accessibleName();
        case QAccessible::Value:
            return box->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        names.prepend(showMenuAction());
        names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        auto* box = static_cast<QComboBox*>(widget());
        if (name == pressAction() || name == showMenuAction())
            box->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* keyloomInterface(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Asked first with the widget's own class: the role replaces whatever Qt would have made.
    if (className == QLatin1String(object->metaObject()->className())) {
        const QVariant role = object->property(roleProperty);
        if (role.isValid())
            return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    if (className == QLatin1String("QComboBox") &&
        object->property(namedByLabelProperty).toBool()) {
        return new LabelledComboBox(static_cast<QComboBox*>(widget));
    }
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(keyloomInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

// Qt builds (and keeps) a widget's interface at its first accessibility event, which may come
// before this code runs (a combo box sends one as soon as it has an item). Drop it: the next
// query builds one through the factory.
void forgetInterface(QWidget* widget)
{
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
}

} // namespace

void AccessibleRoles::setRole(QWidget* widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(roleProperty, int(role));
    forgetInterface(widget);
}

void AccessibleRoles::nameScrollBars(QAbstractScrollArea* area)
{
    area->verticalScrollBar()->setAccessibleName(
        QCoreApplication::translate("AccessibleRoles", "Scroll up and down"));
    area->horizontalScrollBar()->setAccessibleName(
        QCoreApplication::translate("AccessibleRoles", "Scroll left and right"));
}

void AccessibleRoles::nameComboBoxByLabel(QComboBox* comboBox)
{
    installFactory();
    comboBox->setProperty(namedByLabelProperty, true);
    forgetInterface(comboBox);
}
