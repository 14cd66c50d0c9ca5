#pragma once

#include "DataControlClipboard.h"
#include "typing/TextPasteboard.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The plain-text pasteboard of a paste delivery over the data-control clipboard, keeping the
// user's whole clipboard: before the delivery (capture) every format is saved; the first write
// puts the snippet there, marked secret; the write that puts the old text back restores every
// saved format instead, once the receiver has read the snippet after the paste chord, or after
// restoreTimeoutMs. Writes outside a captured delivery set plain text as asked. Main thread only.
class WaylandPasteboard : public TextPasteboard
{
public:
    // A receiver that has not read the snippet by then is not going to paste it.
    static constexpr int restoreTimeoutMs = 5000;
    static constexpr int unusedSaveMs = 10000;

    explicit WaylandPasteboard(std::shared_ptr<DataControlClipboard> clipboard);
    ~WaylandPasteboard() override;

    // Saves the current clipboard; `done` runs from the event loop when it is saved (or could not
    // be: then the old text reads as none). A saved clipboard that no paste uses within
    // unusedSaveMs is forgotten.
    void capture(std::function<void()> done);
    // The paste chord went out now: a read of the snippet from here on is the receiver's.
    void notePasteChord();
    bool isRestorePending() const { return m_restore.has_value(); }

    std::optional<QString> string() const override;
    void setString(const std::optional<QString>& text) override;

private:
    void applyRestore();

    std::shared_ptr<DataControlClipboard> m_clipboard;
    std::optional<DataControlClipboard::Formats> m_saved;
    bool m_snippetSet = false;
    bool m_fetchedAfterChord = false;
    bool m_chordSent = false;
    std::optional<DataControlClipboard::Formats> m_restore;
    QElapsedTimer m_sinceSnippet;
    QTimer m_restoreTimer;
    QTimer m_forgetTimer;
};
