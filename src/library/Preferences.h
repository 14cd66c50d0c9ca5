#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <optional>

// A typed preferences domain kept in one JSON object file, $XDG_CONFIG_HOME/keyloom/<name>.json.
//
// Value kinds: string -> JSON string, number -> JSON number, boolean -> true/false,
// data -> {"$data": "<base64>"}. A key holding another shape reads as "no value of that kind".
// Every set replaces the whole file atomically (temporary file in the same folder, then rename),
// synchronously. A file that is not a JSON object reads as an empty domain and is kept beside
// the new file (<file>.corrupt-<timestamp>) before the first write replaces it.
// Main thread only.
class Preferences : public QObject
{
    Q_OBJECT
public:
    // A domain over an explicit file path (tests, and the domains below).
    explicit Preferences(QString filePath, QObject* parent = nullptr);
    ~Preferences() override;

    static constexpr const char* standardDomainName = "Keyloom";

    // $XDG_CONFIG_HOME/keyloom (~/.config/keyloom when unset or not absolute).
    static QString configDirectory();
    // The standard domain "Keyloom"; the caller owns the object.
    static Preferences* openStandard();
    // A named suite; nullptr when the name is refused (empty, contains "/", "." or "..").
    static Preferences* openSuite(const QString& suiteName);

    QString filePath() const;

    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    // The stored value whatever its kind; Undefined when the key is missing.
    QJsonValue object(const QString& key) const;

    void setData(const QString& key, const QByteArray& value);
    void setString(const QString& key, const QString& value);
    void setNumber(const QString& key, double value);
    void setBoolean(const QString& key, bool value);
    void removeObject(const QString& key);

    // Erases the named suite's file when the name is valid; the standard domain is never erased
    // through this call unless its own name is given.
    void removePersistentDomain(const QString& suiteName);

    // Re-reads the file if another process replaced it; emits valueChanged for keys that differ.
    void reload();

signals:
    // After a value under `key` changed (in this process or, after reload(), on disk).
    void valueChanged(const QString& key);

private:
    // Undefined removes the key.
    void setValue(const QString& key, const QJsonValue& value);

    class Private;
    Private* d;
};
