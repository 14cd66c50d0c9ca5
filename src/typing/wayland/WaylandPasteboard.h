// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "DataControlClipboard.h"
#include "typing/TextPasteboard.h"

#include <QMetaObject>

#include <functional>
#include <memory>

// The clipboard a paste borrows, over the data-control protocol (it works without keyboard
// focus). Saves every format of the user's selection, serves the snippet marked secret, and puts
// the user's formats back only while the selection is still ours. Main thread only.
class WaylandPasteboard : public TextPasteboard
{
public:
    explicit WaylandPasteboard(std::shared_ptr<DataControlClipboard> clipboard);
    ~WaylandPasteboard() override;

    void save(std::function<void(SavedClipboard)> done) override;
    PostFailure put(const QString& text, std::function<void()> fetched,
                    bool alsoPrimary) override;
    bool restore(const ClipboardContents& saved) override;

private:
    std::shared_ptr<DataControlClipboard> m_clipboard;
    QMetaObject::Connection m_fetched;
};
