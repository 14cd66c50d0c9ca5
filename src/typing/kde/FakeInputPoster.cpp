// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "FakeInputPoster.h"

#include "typing/TypingLog.h"
#include "typing/core/NamedKeys.h"
#include "wayland/WaylandConnection.h"

#include "fake-input-client-protocol.h"

#include <QCoreApplication>

#include <wayland-client.h>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("FakeInputPoster", text);
}

QString codePointName(char32_t codePoint)
{
    return QStringLiteral("U+%1").arg(QString::number(std::uint32_t(codePoint), 16)
                                          .toUpper()
                                          .rightJustified(4, QLatin1Char('0')));
}
} // namespace

FakeInputPoster::FakeInputPoster(std::shared_ptr<WaylandConnection> connection,
                                 std::function<std::uint32_t()> activeLayout)
    : m_connection(std::move(connection)), m_activeLayout(std::move(activeLayout))
{
    if (m_connection && m_connection->fakeInput()) {
        // KWin takes keys only from a fake input device that has said who it is.
        org_kde_kwin_fake_input_authenticate(
            m_connection->fakeInput(), "Keyloom",
            QCoreApplication::translate("FakeInputPoster", "Type text snippets into the focused "
                                                           "window")
                .toUtf8()
                .constData());
        // The device gives the seat a keyboard, whose keymap follows: have it before typing.
        m_connection->roundtrip();
        m_connection->roundtrip();
    }
}

std::optional<QString> FakeInputPoster::ready()
{
    if (!m_connection || !m_connection->isAlive())
        return tr("Keyloom lost its connection to the Wayland compositor.");
    if (!m_connection->fakeInput())
        return tr("KWin does not let Keyloom type: it offers fake input only to programs whose "
                  "desktop file asks for it.");
    if (!loadLayout())
        return tr("Keyloom could not read the keyboard layout.");
    return std::nullopt;
}

bool FakeInputPoster::loadLayout()
{
    const QByteArray& source = m_connection->seatKeymap();
    const std::uint32_t layout = m_activeLayout ? m_activeLayout() : 0;
    if (m_keys && source == m_keymapSource && layout == m_layoutSource)
        return true;
    auto keys = LayoutKeys::fromText(source, layout);
    if (!keys) {
        qCWarning(lcTyping) << "cannot read the seat's keymap";
        return false;
    }
    m_keys = std::move(keys);
    m_keymapSource = source;
    m_layoutSource = layout;
    return true;
}

PostFailure FakeInputPoster::beginTyping(const QString& text)
{
    Q_UNUSED(text);
    return ready();
}

void FakeInputPoster::endTyping() {}

bool FakeInputPoster::canType(const QString& character)
{
    // Asked right before each character is sent: a layout switched mid-delivery is followed.
    return !ready() && m_keys->canType(character);
}

PostFailure FakeInputPoster::post(const Keystroke& keystroke)
{
    auto failure = send(keystroke);
    if (failure)
        qCWarning(lcTyping).noquote() << *failure;
    return failure;
}

std::optional<QString> FakeInputPoster::send(const Keystroke& keystroke)
{
    // The user may have switched layouts since we last looked.
    if (auto failure = ready())
        return failure;

    if (keystroke.kind == Keystroke::Kind::unicode) {
        // Check the whole character first: none of it goes out when a part cannot.
        std::vector<LayoutKeys::Chord> chords;
        for (char32_t codePoint : keystroke.text.toUcs4()) {
            const auto chord = m_keys->forCodePoint(codePoint);
            if (!chord)
                return tr("The keyboard layout has no key for the character %1.")
                    .arg(codePointName(codePoint));
            chords.push_back(*chord);
        }
        for (const LayoutKeys::Chord& chord : chords)
            press(chord);
    } else {
        const std::optional<NamedKey> named = namedKey(keystroke);
        if (!named)
            return tr("Keyloom does not know the key %1.").arg(keystroke.keyCode);
        const std::uint32_t modifiers = (named->control ? m_keys->controlMask() : 0) |
                                        (named->alt ? m_keys->altMask() : 0) |
                                        (named->shift ? m_keys->shiftMask() : 0);
        const auto chord = m_keys->forShortcut(named->keysym, modifiers);
        if (!chord)
            return tr("The keyboard layout has no key for this keystroke.");
        press(*chord);
    }
    if (!m_connection->flush())
        return tr("The Wayland compositor stopped accepting keystrokes.");
    return std::nullopt;
}

void FakeInputPoster::press(const LayoutKeys::Chord& chord)
{
    org_kde_kwin_fake_input* input = m_connection->fakeInput();
    for (std::uint32_t modifier : chord.modifiers)
        org_kde_kwin_fake_input_keyboard_key(input, modifier, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(input, chord.key, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(input, chord.key, WL_KEYBOARD_KEY_STATE_RELEASED);
    for (auto it = chord.modifiers.rbegin(); it != chord.modifiers.rend(); ++it)
        org_kde_kwin_fake_input_keyboard_key(input, *it, WL_KEYBOARD_KEY_STATE_RELEASED);
}
