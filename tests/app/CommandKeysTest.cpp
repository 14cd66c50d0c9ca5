// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ui/CommandKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window with the commands installed and the keyboard in one of its text fields, as in
// "Snippets" and "Keyloom Settings".
struct Window
{
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QPlainTextEdit* editor = new QPlainTextEdit(&window);
    int settings = 0;
    int quits = 0;

    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(editor);
        CommandKeys::installWindowCommands(&window, {[this] { ++settings; }, [this] { ++quits; }});
    }

    bool showWithFocusIn(QWidget* target)
    {
        window.show();
        window.activateWindow();
        target->setFocus();
        return QTest::qWaitForWindowActive(&window) && target->hasFocus();
    }
};

} // namespace

TEST(CommandKeysTest, WindowShortcutsWorkFromTheWindowsTextFields)
{
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int settings, quits;
        bool closes;
    } cases[] = {
        {"Ctrl+, opens the settings", Qt::Key_Comma, Qt::ControlModifier, 1, 0, false},
        {"Ctrl+Q quits", Qt::Key_Q, Qt::ControlModifier, 0, 1, false},
        {"Ctrl+W closes", Qt::Key_W, Qt::ControlModifier, 0, 0, true},
        {"Escape closes", Qt::Key_Escape, Qt::NoModifier, 0, 0, true},
        {"a plain key is typed", Qt::Key_Q, Qt::NoModifier, 0, 0, false},
    };
    for (const auto& c : cases) {
        for (bool inEditor : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inEditor ? " (text editor)" : " (line edit)"));
            Window w;
            QWidget* target = inEditor ? static_cast<QWidget*>(w.editor) : w.field;
            ASSERT_TRUE(w.showWithFocusIn(target));
            QTest::keyClick(target, c.key, c.modifiers);
            EXPECT_EQ(w.settings, c.settings);
            EXPECT_EQ(w.quits, c.quits);
            EXPECT_EQ(w.window.isVisible(), !c.closes);
        }
    }
}
