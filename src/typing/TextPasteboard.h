// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "Keystroke.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// Everything the clipboard held: each format its owner offered (a MIME type or the selection
// target's name) with its bytes. No formats: the clipboard was empty.
struct ClipboardContents
{
    QList<QPair<QString, QByteArray>> formats;
};

// What a save of the clipboard gave: its contents, or why they could not be kept (the owner did
// not answer, or they are too large to hold). A paste never goes ahead without a save.
struct SavedClipboard
{
    std::optional<ClipboardContents> contents;
    QString failure; // set when contents is nullopt, in words for the user
};

// The clipboard a paste borrows: saves what the user had, holds the snippet for one paste and
// puts the user's contents back. Main thread only; callbacks run on the main thread, never
// inside the call that started them.
class TextPasteboard
{
public:
    virtual ~TextPasteboard() = default;

    // Reads every format the clipboard offers without blocking the main thread; `done` runs once.
    virtual void save(std::function<void(SavedClipboard)> done) = 0;

    // Takes the clipboard with `text` as plain text (an empty text too), marked secret so
    // clipboard managers keep it out of their history. `fetched` runs each time a receiver asks
    // for the text. With `alsoPrimary`, the PRIMARY selection offers the text as well (for
    // receivers that paste from it).
    virtual PostFailure put(const QString& text, std::function<void()> fetched,
                            bool alsoPrimary) = 0;

    // Puts `saved` back, but only while the clipboard still holds what put() placed there:
    // a newer copy by the user stays. Also gives up a PRIMARY selection put() took. Synchronous.
    // True when the contents were put back.
    virtual bool restore(const ClipboardContents& saved) = 0;
};
