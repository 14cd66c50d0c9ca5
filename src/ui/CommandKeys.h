// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>

class QKeyEvent;
class QMenu;
class QWidget;

// The keys of the commands every Keyloom window and menu answers: open the settings (Ctrl+,),
// quit (Ctrl+Q) and close the window (Ctrl+W, Escape), each with the platform's own binding too.
namespace CommandKeys {

enum class Command { none, preferences, quit, close };

// The key shown next to a command in menus.
QKeySequence shownKey(Command command);
// Every key that runs the command: the shown key and the platform's bindings.
QList<QKeySequence> keys(Command command);
// The command a key press runs, or none.
Command commandFor(const QKeyEvent& event);

struct Handlers
{
    std::function<void()> openSettings;
    std::function<void()> quit;
};

// Gives a top-level window the three commands as window shortcuts: settings, quit, and close
// (which closes the window). The shortcuts live as long as the window.
void installWindowCommands(QWidget* window, const Handlers& handlers);

// A popup menu holds the keyboard while it is open, so window shortcuts never see its keys.
// This filter gives it the settings and quit keys: the menu (and the menus above it) closes,
// then the handler runs.
class MenuKeys : public QObject
{
    Q_OBJECT
public:
    MenuKeys(Handlers handlers, QObject* parent = nullptr);

    // Watches `menu`; submenus must be watched on their own.
    void watch(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handlers m_handlers;
};

} // namespace CommandKeys
