// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "settings/LoginItem.h"

#include "library/ConfigHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>

namespace {

bool isReservedInExec(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

bool isUnwritableControl(QChar c)
{
    return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r';
}

// Escapes of a string value: backslash, and the three control characters a value may carry.
QString escapeStringValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeStringValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case u's':
            out += u' ';
            break;
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'\\':
            out += u'\\';
            break;
        default:
            out += c;
            out += next;
        }
    }
    return out;
}

// Key/value pairs of the [Desktop Entry] group.
QHash<QString, QString> readDesktopEntryGroup(const QByteArray& contents)
{
    QHash<QString, QString> values;
    bool inGroup = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inGroup || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

bool samePath(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString desktopExecArgument(const QString& argument)
{
    QString quoted;
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument) {
        if (isReservedInExec(c))
            needsQuotes = true;
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    if (needsQuotes)
        quoted = u'"' + quoted + u'"';
    else
        quoted = QString(argument).replace(u'%', QLatin1String("%%"));
    return escapeStringValue(quoted);
}

std::optional<QStringList> parseDesktopExec(const QString& execValue)
{
    const QString value = unescapeStringValue(execValue);
    QStringList args;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < value.size()) {
                const QChar next = value.at(i + 1);
                if (next == u'"' || next == u'`' || next == u'$' || next == u'\\') {
                    current += next;
                    ++i;
                } else {
                    current += c;
                }
            } else if (c == u'%' && i + 1 < value.size() && value.at(i + 1) == u'%') {
                current += c;
                ++i;
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            inQuotes = true;
            inArgument = true;
        } else {
            if (c == u'%' && i + 1 < value.size() && value.at(i + 1) == u'%')
                ++i;
            current += c;
            inArgument = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (inArgument)
        args << current;
    return args;
}

std::optional<QString> autostartEntryText(const QString& programPath)
{
    if (programPath.isEmpty())
        return std::nullopt;
    for (QChar c : programPath) {
        if (isUnwritableControl(c))
            return std::nullopt;
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Keyloom\n"
                          "Comment=Type or paste text snippets into any window\n"
                          "Exec=%1\n"
                          "Icon=keyloom\n"
                          "Terminal=false\n"
                          "NoDisplay=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(desktopExecArgument(programPath));
}

AutostartLoginItem::AutostartLoginItem(QString autostartDirectory, QString programPath)
    : m_directory(std::move(autostartDirectory)), m_programPath(std::move(programPath))
{}

QString AutostartLoginItem::userAutostartDirectory()
{
    return userConfigHome() + QLatin1String("/autostart");
}

AutostartLoginItem AutostartLoginItem::forThisProgram()
{
    // /proc/self/exe of a replaced or deleted binary no longer names a file to start.
    QString path = QCoreApplication::applicationFilePath();
    if (!path.isEmpty() && !QFileInfo(path).isExecutable())
        path.clear();
    return AutostartLoginItem(userAutostartDirectory(), path);
}

QString AutostartLoginItem::entryPath() const
{
    return m_directory + u'/' + QLatin1String(entryFileName);
}

LoginItem::Status AutostartLoginItem::status() const
{
    if (m_programPath.isEmpty())
        return Status::notFound;
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    const QHash<QString, QString> entry = readDesktopEntryGroup(file.readAll());
    if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
        entry.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return Status::notRegistered;
    const std::optional<QStringList> exec = parseDesktopExec(entry.value(QStringLiteral("Exec")));
    if (!exec || exec->isEmpty() || !samePath(exec->first(), m_programPath))
        return Status::notRegistered;
    return Status::enabled;
}

bool AutostartLoginItem::registerItem()
{
    const std::optional<QString> text = autostartEntryText(m_programPath);
    if (!text || !QDir().mkpath(m_directory))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text->toUtf8());
    return file.commit();
}

bool AutostartLoginItem::unregisterItem()
{
    QFile file(entryPath());
    if (!file.exists())
        return true;
    return file.remove();
}
