// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QAccessible>

class QComboBox;
class QWidget;

// Fixes for what assistive technology hears of two kinds of widget. Call while the widget is
// being built, before it is shown.
namespace AccessibleRoles {

// A top-level window made of a plain QWidget reads as an anonymous "filler"; this gives it the
// role it has for the user (a window, a dialog).
void setWindowRole(QWidget* window, QAccessible::Role role);

// On Linux a combo box is announced by the value it shows; this one is named by its accessible
// name (its label, "Mode"), with the shown value as its value.
void nameComboBoxByLabel(QComboBox* comboBox);

} // namespace AccessibleRoles
