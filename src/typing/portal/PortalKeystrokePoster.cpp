// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PortalKeystrokePoster.h"

#include "typing/core/NamedKeys.h"

#include <QCoreApplication>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <vector>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("PortalKeystrokePoster", text);
}

std::vector<std::uint32_t> modifierKeysyms(const NamedKey& key)
{
    std::vector<std::uint32_t> keysyms;
    if (key.control)
        keysyms.push_back(XKB_KEY_Control_L);
    if (key.alt)
        keysyms.push_back(XKB_KEY_Alt_L);
    if (key.shift)
        keysyms.push_back(XKB_KEY_Shift_L);
    return keysyms;
}
} // namespace

PortalKeystrokePoster::PortalKeystrokePoster(std::shared_ptr<RemoteDesktopSession> session,
                                             std::function<QByteArray()> keymap)
    : m_session(std::move(session)), m_keymap(std::move(keymap))
{}

PostFailure PortalKeystrokePoster::notReady() const
{
    if (!m_session->isStarted())
        return m_session->problem();
    return tr("GNOME's remote desktop session is still starting; nothing was typed.");
}

void PortalKeystrokePoster::refreshLayout()
{
    const QByteArray text = m_keymap ? m_keymap() : QByteArray();
    if (m_haveLayout && text == m_keymapText)
        return;
    m_keymapText = text;
    m_layout = LayoutIndex::fromText(text, LayoutIndex::Reach{0, 3, anyKeycode}, true);
    m_haveLayout = true;
}

// The keysym the layout has for `codePoint` (not the Unicode one): the compositor looks for it.
std::optional<std::uint32_t> PortalKeystrokePoster::keysymFor(char32_t codePoint) const
{
    if (!m_layout)
        return std::nullopt;
    if (const auto place = m_layout->forCodePoint(codePoint))
        return place->keysym;
    return std::nullopt;
}

PostFailure PortalKeystrokePoster::beginTyping(const QString&)
{
    if (!m_session->isStarted())
        return m_session->problem();
    refreshLayout();
    return std::nullopt;
}

bool PortalKeystrokePoster::canType(const QString& character)
{
    if (!m_haveLayout)
        refreshLayout();
    if (character.isEmpty())
        return false;
    for (const char32_t codePoint : character.toUcs4()) {
        if (codePoint == U'\n' || codePoint == U'\r' || codePoint == U'\t')
            continue;
        if (!keysymFor(codePoint))
            return false;
    }
    return true;
}

PostFailure PortalKeystrokePoster::post(const Keystroke& keystroke)
{
    if (!m_session->isReady())
        return notReady();
    if (!m_haveLayout)
        refreshLayout();

    if (keystroke.kind == Keystroke::Kind::key) {
        const std::optional<NamedKey> named = namedKey(keystroke);
        if (!named)
            return tr("Keyloom cannot send key code %1.").arg(keystroke.keyCode);
        const std::vector<std::uint32_t> modifiers = modifierKeysyms(*named);
        for (const std::uint32_t modifier : modifiers)
            send(modifier, true);
        send(named->keysym, true);
        send(named->keysym, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            send(*it, false);
        return std::nullopt;
    }

    // Every code point first: a character is typed whole or not at all.
    std::vector<std::uint32_t> keysyms;
    for (const char32_t codePoint : keystroke.text.toUcs4()) {
        std::optional<std::uint32_t> keysym;
        if (codePoint == U'\n' || codePoint == U'\r')
            keysym = XKB_KEY_Return;
        else if (codePoint == U'\t')
            keysym = XKB_KEY_Tab;
        else
            keysym = keysymFor(codePoint);
        if (!keysym)
            return tr("The current keyboard layout cannot type \u201c%1\u201d, and GNOME lets "
                      "Keyloom type only what the layout has.")
                .arg(keystroke.text);
        keysyms.push_back(*keysym);
    }
    for (const std::uint32_t keysym : keysyms) {
        send(keysym, true);
        send(keysym, false);
    }
    return std::nullopt;
}

void PortalKeystrokePoster::send(std::uint32_t keysym, bool pressed)
{
    m_session->notifyKeysym(keysym, pressed);
}
