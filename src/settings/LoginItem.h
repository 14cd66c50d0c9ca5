// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>

#include <optional>

// The text of the XDG autostart entry that starts `programPath` at login, or nullopt when the
// path cannot be written into an entry (empty, or holding a control character other than tab,
// newline and carriage return). The path is quoted and escaped for the Exec key.
std::optional<QString> autostartEntryText(const QString& programPath);

// The Exec argument for `argument`: quoted when it holds a reserved character, with `"`, `` ` ``,
// `$` and `\` escaped inside the quotes, `%` doubled, then escaped as a string value.
QString desktopExecArgument(const QString& argument);

// The arguments of an Exec value as it stands in a file (string escapes and quoting undone);
// nullopt when the quoting is broken.
std::optional<QStringList> parseDesktopExec(const QString& execValue);

// Launch at login through the entry $XDG_CONFIG_HOME/autostart/keyloom.desktop.
class LoginItem
{
public:
    // Numbered like the service statuses the settings window reads: only `enabled` counts as on.
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    // Each returns false when the change could not be made; the entry is then as it was.
    virtual bool registerItem() = 0;
    virtual bool unregisterItem() = 0;
};

class AutostartLoginItem : public LoginItem
{
public:
    // `autostartDirectory` holds the entry; `programPath` is the program it should start (empty
    // when this program's path cannot be resolved).
    AutostartLoginItem(QString autostartDirectory, QString programPath);

    // The entry for this program in the user's autostart folder.
    static AutostartLoginItem forThisProgram();
    // $XDG_CONFIG_HOME/autostart, with ~/.config when the variable is unset or not absolute.
    static QString userAutostartDirectory();

    static constexpr const char* entryFileName = "keyloom.desktop";

    QString entryPath() const;

    // enabled: the entry exists, starts this program and is not hidden or switched off;
    // notRegistered: anything else; notFound: this program's path is unknown.
    Status status() const override;
    bool registerItem() override;
    // Removes the entry; succeeds when none is left.
    bool unregisterItem() override;

private:
    QString m_directory;
    QString m_programPath;
};
