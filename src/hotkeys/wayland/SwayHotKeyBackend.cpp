// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "SwayHotKeyBackend.h"

#include "hotkeys/HotKeysLog.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {
// Modifiers in the order chordName writes them, with the spellings sway accepts.
struct ModifierName
{
    const char* name;
    Chord::Modifier modifier;
    QStringList spellings;
};
const ModifierName modifierNames[] = {
    {"Ctrl", Chord::control, {"ctrl", "control"}},
    {"Mod1", Chord::alt, {"mod1", "alt"}},
    {"Shift", Chord::shift, {"shift"}},
    {"Mod4", Chord::super, {"mod4", "super"}},
};

QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// "ctrl+alt+1" in any spelling -> "Ctrl+Mod1+1"; empty when a part is not a modifier we know.
QString normalised(const QString& chord)
{
    QStringList parts = chord.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString key = parts.takeLast().toLower();
    QStringList modifiers;
    for (const ModifierName& modifier : modifierNames) {
        for (const QString& part : parts) {
            if (modifier.spellings.contains(part.toLower())) {
                modifiers << QLatin1String(modifier.name);
                break;
            }
        }
    }
    if (modifiers.size() != parts.size())
        return {};
    modifiers << key;
    return modifiers.join(QLatin1Char('+'));
}
} // namespace

std::unique_ptr<SwayHotKeyBackend> SwayHotKeyBackend::create(CommandFor commandFor, QString program)
{
    auto ipc = SwayIpc::connect();
    if (!ipc)
        return nullptr;
    if (program.isEmpty())
        program = QCoreApplication::applicationFilePath();
    return std::unique_ptr<SwayHotKeyBackend>(
        new SwayHotKeyBackend(std::move(ipc), std::move(commandFor), std::move(program)));
}

SwayHotKeyBackend::SwayHotKeyBackend(std::unique_ptr<SwayIpc> ipc, CommandFor commandFor,
                                     QString program)
    : m_ipc(std::move(ipc)), m_commandFor(std::move(commandFor)), m_program(std::move(program))
{
    m_userChords = boundInConfig(m_ipc->config());
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &SwayHotKeyBackend::removeBindings);
}

SwayHotKeyBackend::~SwayHotKeyBackend()
{
    removeBindings();
}

void SwayHotKeyBackend::installHandler(PressHandler)
{
    // Presses come back as keyloom commands, not through the handler.
}

void SwayHotKeyBackend::grab(uint32_t, const Chord& chord, Answer answer)
{
    answer(bind(chord));
}

bool SwayHotKeyBackend::bind(const Chord& wanted)
{
    const QString chord = chordName(wanted);
    const QString command = m_commandFor ? m_commandFor(wanted) : QString();
    if (chord.isEmpty() || command.isEmpty())
        return false;
    if (m_userChords.contains(chord)) {
        qCInfo(lcHotKeys).noquote() << "the sway configuration already binds" << chord;
        m_refused << chord;
        return false;
    }
    if (!m_ipc->run(QStringLiteral("bindsym --no-repeat %1 exec %2 %3")
                        .arg(chord, shellQuoted(m_program), command))) {
        m_refused << chord;
        return false;
    }
    m_bound << chord;
    return true;
}

void SwayHotKeyBackend::removeBindings()
{
    for (const QString& chord : std::as_const(m_bound))
        m_ipc->run(QStringLiteral("unbindsym %1").arg(chord));
    m_bound.clear();
}

QString SwayHotKeyBackend::chordName(const Chord& chord)
{
    if (!chord.isSpace() && !chord.digit())
        return {};
    QStringList parts;
    for (const ModifierName& modifier : modifierNames) {
        if (chord.has(modifier.modifier))
            parts << QLatin1String(modifier.name);
    }
    parts << chord.keyName();
    return parts.join(QLatin1Char('+'));
}

QStringList SwayHotKeyBackend::boundInConfig(const QString& config)
{
    QStringList chords;
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    std::vector<std::pair<QString, QString>> variables; // "set $mod Mod4"
    for (const QString& rawLine : config.split(QLatin1Char('\n'))) {
        const QStringList words = rawLine.trimmed().split(whitespace, Qt::SkipEmptyParts);
        if (words.size() >= 3 && words[0] == QLatin1String("set") &&
            words[1].startsWith(QLatin1Char('$'))) {
            variables.emplace_back(words[1], words[2]);
            continue;
        }
        if (words.isEmpty() || words.first() != QLatin1String("bindsym"))
            continue;
        for (qsizetype i = 1; i < words.size(); ++i) {
            if (words[i].startsWith(QLatin1String("--")))
                continue;
            QString spelled = words[i];
            // Longest names first, so $mod does not eat into $modifier.
            auto sorted = variables;
            std::sort(sorted.begin(), sorted.end(),
                      [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
            for (const auto& [name, value] : sorted)
                spelled.replace(name, value);
            const QString chord = normalised(spelled);
            if (!chord.isEmpty())
                chords << chord;
            break;
        }
    }
    return chords;
}

QString SwayHotKeyBackend::status() const
{
    QString text = QCoreApplication::translate(
        "SwayHotKeyBackend", "Hot keys are sway key bindings, added while Keyloom runs.");
    if (!m_refused.isEmpty()) {
        QStringList shown = m_refused;
        shown.replaceInStrings(QStringLiteral("Mod1"), QStringLiteral("Alt"));
        text += QLatin1Char(' ') +
                QCoreApplication::translate("SwayHotKeyBackend",
                                            "Your sway configuration already binds %1; those "
                                            "bindings stay yours.")
                    .arg(shown.join(QStringLiteral(", ")));
    }
    return text;
}

QString CompositorBindingsHotKeyBackend::status() const
{
    return QCoreApplication::translate(
        "SwayHotKeyBackend",
        "This compositor gives applications no hot keys: in its configuration, bind "
        "Ctrl+Alt+1\u2026"
        "9 to \u201ckeyloom deliver 1\u201d\u2026\u201c"
        "9\u201d and "
        "Ctrl+Alt+Space to \u201ckeyloom pick\u201d (see the README).");
}
