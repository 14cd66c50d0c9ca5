#include "WaylandPasteboard.h"

#include "typing/TypingLog.h"

WaylandPasteboard::WaylandPasteboard(std::shared_ptr<DataControlClipboard> clipboard)
    : m_clipboard(std::move(clipboard))
{
    m_restoreTimer.setSingleShot(true);
    QObject::connect(&m_restoreTimer, &QTimer::timeout, [this] {
        qCInfo(lcTyping) << "the snippet was not read in time; the clipboard is put back anyway";
        applyRestore();
    });
    m_forgetTimer.setSingleShot(true);
    m_forgetTimer.setInterval(unusedSaveMs);
    QObject::connect(&m_forgetTimer, &QTimer::timeout, [this] {
        if (!m_snippetSet)
            m_saved.reset(); // a typed delivery: the user's clipboard is not ours to keep
    });
    QObject::connect(m_clipboard.get(), &DataControlClipboard::fetched, m_clipboard.get(),
                     [this](const QString&) {
                         if (!m_chordSent)
                             return; // a clipboard manager, not the receiver
                         m_fetchedAfterChord = true;
                         if (m_restore)
                             applyRestore();
                     });
}

WaylandPasteboard::~WaylandPasteboard()
{
    if (m_restore)
        applyRestore();
}

void WaylandPasteboard::capture(std::function<void()> done)
{
    // A restore still waiting belongs to the last delivery: the user's clipboard goes back first.
    if (m_restore)
        applyRestore();
    m_saved.reset();
    m_snippetSet = m_chordSent = m_fetchedAfterChord = false;
    m_clipboard->save([this, done](std::optional<DataControlClipboard::Formats> formats) {
        m_saved = std::move(formats);
        m_forgetTimer.start();
        if (!m_saved)
            qCWarning(lcTyping) << "the clipboard could not be saved before pasting";
        done();
    });
}

void WaylandPasteboard::notePasteChord()
{
    if (m_snippetSet)
        m_chordSent = true;
}

std::optional<QString> WaylandPasteboard::string() const
{
    if (m_saved)
        return DataControlClipboard::textOf(*m_saved);
    return std::nullopt;
}

void WaylandPasteboard::setString(const std::optional<QString>& text)
{
    if (m_saved && !m_snippetSet && text) {
        // The snippet, for one paste.
        m_snippetSet = true;
        m_chordSent = m_fetchedAfterChord = false;
        m_sinceSnippet.start();
        m_clipboard->set(DataControlClipboard::secretText(*text));
        return;
    }
    if (m_saved && m_snippetSet) {
        // Putting the old text back: the whole saved clipboard when that is what was read.
        const bool same = DataControlClipboard::textOf(*m_saved) == text;
        m_restore =
            same
                ? *m_saved
                : (text ? DataControlClipboard::Formats{{QStringLiteral("text/plain;charset=utf-8"),
                                                         text->toUtf8()}}
                        : DataControlClipboard::Formats{});
        m_saved.reset();
        m_snippetSet = false;
        if (m_fetchedAfterChord) {
            applyRestore();
        } else {
            const qint64 left = restoreTimeoutMs - m_sinceSnippet.elapsed();
            m_restoreTimer.start(int(std::max<qint64>(left, 0)));
        }
        return;
    }
    m_clipboard->set(
        text ? DataControlClipboard::Formats{{QStringLiteral("text/plain;charset=utf-8"),
                                              text->toUtf8()}}
             : DataControlClipboard::Formats{});
}

void WaylandPasteboard::applyRestore()
{
    m_restoreTimer.stop();
    if (!m_restore)
        return;
    auto formats = std::move(*m_restore);
    m_restore.reset();
    m_chordSent = false;
    m_clipboard->set(std::move(formats));
}
