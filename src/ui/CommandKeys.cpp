// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ui/CommandKeys.h"

#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace CommandKeys {

namespace {

QKeySequence::StandardKey standardKey(Command command)
{
    switch (command) {
    case Command::preferences:
        return QKeySequence::Preferences;
    case Command::quit:
        return QKeySequence::Quit;
    case Command::close:
        return QKeySequence::Close;
    case Command::none:
        break;
    }
    return QKeySequence::UnknownKey;
}

void addUnique(QList<QKeySequence>& list, const QKeySequence& key)
{
    if (!key.isEmpty() && !list.contains(key))
        list << key;
}

} // namespace

QKeySequence shownKey(Command command)
{
    switch (command) {
    case Command::preferences:
        return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case Command::quit:
        return QKeySequence(Qt::CTRL | Qt::Key_Q);
    case Command::close:
        return QKeySequence(Qt::CTRL | Qt::Key_W);
    case Command::none:
        break;
    }
    return {};
}

QList<QKeySequence> keys(Command command)
{
    QList<QKeySequence> list;
    addUnique(list, shownKey(command));
    for (const QKeySequence& key : QKeySequence::keyBindings(standardKey(command)))
        addUnique(list, key);
    if (command == Command::close)
        addUnique(list, QKeySequence(Qt::Key_Escape));
    return list;
}

Command commandFor(const QKeyEvent& event)
{
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
    const QKeySequence sequence(pressed);
    for (Command command : {Command::preferences, Command::quit, Command::close}) {
        if (keys(command).contains(sequence))
            return command;
    }
    return Command::none;
}

void installWindowCommands(QWidget* window, const Handlers& handlers)
{
    const auto add = [window](Command command, std::function<void()> run) {
        auto* shortcut = new QShortcut(window);
        shortcut->setKeys(keys(command));
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, [run = std::move(run)] {
            if (run)
                run();
        });
    };
    add(Command::preferences, handlers.openSettings);
    add(Command::quit, handlers.quit);
    add(Command::close, [window] { window->close(); });
}

MenuKeys::MenuKeys(Handlers handlers, QObject* parent)
    : QObject(parent), m_handlers(std::move(handlers))
{}

void MenuKeys::watch(QMenu* menu)
{
    menu->installEventFilter(this);
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const Command command = commandFor(*static_cast<QKeyEvent*>(event));
    const std::function<void()>& run = command == Command::preferences ? m_handlers.openSettings
                                       : command == Command::quit      ? m_handlers.quit
                                                                       : std::function<void()>();
    if (!run)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // the key comes to this menu as a key press
        return true;
    }
    // Close the whole menu chain first: the command may open a window or end the program.
    for (QObject* o = watched; o; o = o->parent()) {
        if (auto* menu = qobject_cast<QMenu*>(o))
            menu->hide();
    }
    const std::function<void()> handler = run;
    handler();
    return true;
}

} // namespace CommandKeys
