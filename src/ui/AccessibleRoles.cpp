// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ui/AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QComboBox>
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
    if (className == QLatin1String("QWidget")) {
        const QVariant role = object->property(roleProperty);
        if (role.isValid())
            return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    } else if (className == QLatin1String("QComboBox") &&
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

void AccessibleRoles::setWindowRole(QWidget* window, QAccessible::Role role)
{
    installFactory();
    window->setProperty(roleProperty, int(role));
    forgetInterface(window);
}

void AccessibleRoles::nameComboBoxByLabel(QComboBox* comboBox)
{
    installFactory();
    comboBox->setProperty(namedByLabelProperty, true);
    forgetInterface(comboBox);
}
