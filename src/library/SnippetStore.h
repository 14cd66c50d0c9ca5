// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "Preferences.h"
#include "Snippet.h"
#include "SnippetFilter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

// The user's ordered snippet list, stored as JSON under "snippets" in a preferences domain.
// Every change schedules a write of the whole list (coalesced by the domain, and encoded on its
// writer's thread; sync() starts it now, flush() writes it and waits) before observers hear of
// it. A stored list that cannot be loaded is copied aside before the first change replaces it.
// Main thread only.
class SnippetStore : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* key = "snippets";

    // Loads the list (or the seeds); never writes.
    explicit SnippetStore(Preferences& defaults, QObject* parent = nullptr);
    // Writes pending changes.
    ~SnippetStore() override;

    // The three built-in snippets, built once per process.
    static const QList<Snippet>& seedSnippets();

    const QList<Snippet>& snippets() const { return m_snippets; }
    // Saves always; notifies only when the list really differs.
    void setSnippets(QList<Snippet> snippets);

    Snippet add();
    // Removes every snippet whose id is in `ids` (named for the store's "delete" operation).
    void deleteSnippets(const QSet<QUuid>& ids);
    // Moves the snippets at `fromOffsets`, in their order, to just before the element that stood
    // at `toOffset` (the end when `toOffset` equals the length).
    void move(const QSet<int>& fromOffsets, int toOffset);
    // Changes one snippet's title and text; nothing happens for an unknown id or equal values.
    void update(QUuid id, QString title, QString text);
    // Schedules a write of the list.
    void save();
    // Writes pending changes of the list (and of the domain) now and waits for the disk (for the
    // quit path). True when they reached the file.
    bool flush();
    // Starts writing pending changes now without waiting; `done` (optional) is called later with
    // true once the list as it is now is on disk, false when it could not be written.
    void sync(std::function<void(bool written)> done = {});

    Preferences& defaults() const { return m_defaults; }
    // Searches the list (and lists made from it) with the folded forms of its snippets kept.
    SnippetFilter& filter() { return m_filter; }

    // JSON form of a list, and its reader (nullopt for anything unreadable). Text is kept exactly,
    // a lone surrogate included (as a \u escape). Ids are read in any form QUuid accepts.
    static QByteArray encode(const QList<Snippet>& snippets);
    static std::optional<QList<Snippet>> decode(const QByteArray& json);
    // The size of encode(snippets), without making it.
    static qsizetype encodedSize(const QList<Snippet>& snippets);
    // True when the preferences file, with `snippets` as the list, would still be small enough
    // to be read back; a write of a list that is not is refused (and the change kept in memory).
    bool fits(const QList<Snippet>& snippets) const;

signals:
    void snippetsAboutToChange();
    void snippetsChanged();

private:
    template <typename Change>
    void change(Change&& apply);
    // The domain's source for the list: an encoder over the list as it stands.
    Preferences::DataSnapshot listSnapshot() const;
    static Preferences::DataEncoder encoder(QList<Snippet> snippets);

    Preferences& m_defaults;
    QList<Snippet> m_snippets;
    // The domain asks this store for the list's bytes when it writes.
    bool m_isSource = false;
    // The stored value that could not be loaded, until it is copied aside.
    std::optional<QByteArray> m_unloadable;
    SnippetFilter m_filter;
};
