#pragma once

#include "Snippet.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

class Preferences;

// The user's ordered snippet list, stored as JSON under "snippets" in a preferences domain.
// Every change writes the whole list before observers hear of it. Main thread only.
class SnippetStore : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* key = "snippets";

    // Loads the list (or the seeds); never writes.
    explicit SnippetStore(Preferences& defaults, QObject* parent = nullptr);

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
    void save();

    Preferences& defaults() const { return m_defaults; }

    // JSON form of a list, and its reader (nullopt for anything unreadable).
    static QByteArray encode(const QList<Snippet>& snippets);
    static std::optional<QList<Snippet>> decode(const QByteArray& json);

signals:
    void snippetsAboutToChange();
    void snippetsChanged();

private:
    template <typename Change>
    void change(Change&& apply);
    QByteArray encodeForSave();

    struct EncodedSnippet
    {
        Snippet source;
        QByteArray json;
    };

    Preferences& m_defaults;
    QList<Snippet> m_snippets;
    // The JSON of each snippet as last saved, by id.
    QHash<QUuid, EncodedSnippet> m_encoded;
};
