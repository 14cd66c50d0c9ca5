// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QAccessible>

class QAbstractScrollArea;
class QComboBox;
class QWidget;

// Fixes for what assistive technology hears of some kinds of widget. Call while the widget is
// being built, before it is shown.
namespace AccessibleRoles {

// The role the widget has for the user. A top-level window made of a plain QWidget reads as an
// anonymous "filler" (it is a window, a dialog); a QFrame reads as "frame", which AT-SPI takes
// for a window (a divider is a separator, a message bar a notification); a splitter's handle
// reads as "unknown".
void setRole(QWidget* widget, QAccessible::Role role);

// Names the area's scroll bars by what they do; Qt leaves them nameless.
void nameScrollBars(QAbstractScrollArea* area);

// On Linux a combo box is announced by the value it shows; this one is named by its accessible
// name (its label, "Mode"), with the shown value as its value.
void nameComboBoxByLabel(QComboBox* comboBox);

} // namespace AccessibleRoles
