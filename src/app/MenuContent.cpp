#include "MenuContent.h"

#include "library/SnippetFilter.h"
#include "library/SnippetStore.h"
#include "typing/TypingController.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

// QMenu reads "&" as a mnemonic marker; user content must show exactly as typed.
QString verbatim(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Shortcut hints only: the chords themselves are global grabs, so the actions must not also
// claim them as application shortcuts.
void showShortcut(QAction* action, const QKeySequence& keys)
{
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace

MenuContent::MenuContent(SnippetStore& store, TypingController& typing, Actions actions,
                         QObject* parent)
    : QObject(parent), m_store(store), m_typing(typing), m_actions(std::move(actions))
{
    connect(&m_store, &SnippetStore::snippetsChanged, this, &MenuContent::refreshIfVisible);
    connect(&m_typing, &TypingController::isTypingChanged, this, &MenuContent::refreshIfVisible);
}

QString MenuContent::grantItemText()
{
    return tr("\u26A0\uFE0F Grant Accessibility Access\u2026");
}

void MenuContent::attach(QMenu* menu)
{
    m_menu = menu;
    // Built when it opens, not at start: a long snippet list would hold up the tray icon.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { populate(menu); });
}

void MenuContent::refreshIfVisible()
{
    // Queued: the change may come from one of this menu's own actions, which must not be
    // deleted while it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_menu && m_menu->isVisible())
                populate(m_menu);
        },
        Qt::QueuedConnection);
}

void MenuContent::populate(QMenu* menu) const
{
    menu->clear();

    if (m_actions.isTrusted && !m_actions.isTrusted()) {
        auto requestAccess = m_actions.requestAccess;
        menu->addAction(grantItemText(), menu, [requestAccess] {
            if (requestAccess)
                requestAccess();
        });
        menu->addSeparator();
    }

    if (m_typing.isTyping()) {
        TypingController* typing = &m_typing;
        menu->addAction(tr("Stop Typing"), menu, [typing] { typing->stop(); });
        menu->addSeparator();
    }

    const QList<Snippet>& snippets = m_store.snippets();
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        const Snippet snippet = snippets.at(i);
        TypingController* typing = &m_typing;
        QAction* item = menu->addAction(verbatim(preview(snippet)), menu,
                                        [typing, snippet] { typing->deliver(snippet); });
        item->setData(snippet.id);
        if (i < 9)
            showShortcut(item, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_1 + i)));
    }
    menu->addSeparator();

    auto open = m_actions.openAppWindow;
    menu->addAction(tr("Manage Snippets\u2026"), menu, [open] {
        if (open)
            open(QStringLiteral("snippets"));
    });
    QAction* settings = menu->addAction(tr("Settings\u2026"), menu, [open] {
        if (open)
            open(QStringLiteral("settings"));
    });
    showShortcut(settings, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu->addSeparator();

    auto quit = m_actions.quit;
    QAction* quitItem = menu->addAction(tr("Quit"), menu, [quit] {
        if (quit)
            quit();
    });
    showShortcut(quitItem, QKeySequence(Qt::CTRL | Qt::Key_Q));
}
