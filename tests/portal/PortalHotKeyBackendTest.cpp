// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Hot keys through the GlobalShortcuts portal, against a fake portal on a private session bus.
#include "hotkeys/portal/PortalHotKeyBackend.h"
#include "support/EventLoopWait.h"
#include "support/portal/FakePortal.h"
#include "typing/portal/PortalRemoteDesktop.h"
#include "typing/portal/PortalRequest.h"

#include <gtest/gtest.h>

namespace {
// Control+Alt and the key.
Chord ctrlAlt(char16_t key)
{
    return Chord{key, Chord::control | Chord::alt};
}

TEST(PortalHotKeyBackendTest, BindsTheChordsOnceAndReportsActivations)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    FakePortal portal(bus.connect(QStringLiteral("portal")), true);
    PortalHotKeyBackend backend(bus.connect(QStringLiteral("client")));
    std::vector<uint32_t> pressed;
    backend.installHandler([&](uint32_t id) { pressed.push_back(id); });

    EXPECT_TRUE(backend.grab(1, ctrlAlt(u' ')));
    EXPECT_TRUE(backend.grab(2, ctrlAlt(u'1')));
    EXPECT_TRUE(backend.grab(10, ctrlAlt(u'9')));
    EXPECT_FALSE(backend.grab(11, ctrlAlt(u'x'))) << "a chord it cannot name";
    ASSERT_TRUE(pumpUntil([&] { return backend.state() != PortalHotKeyBackend::State::binding; }));
    EXPECT_EQ(backend.state(), PortalHotKeyBackend::State::bound);
    EXPECT_EQ(
        portal.boundShortcuts,
        QStringList({"keyloom-1=CTRL+ALT+space", "keyloom-2=CTRL+ALT+1", "keyloom-10=CTRL+ALT+9"}));

    portal.activate(QStringLiteral("keyloom-2"));
    portal.activate(QStringLiteral("someone-else"));
    portal.activate(QStringLiteral("keyloom-10"));
    ASSERT_TRUE(pumpUntil([&] { return pressed.size() == 2; }));
    EXPECT_EQ(pressed, (std::vector<uint32_t>{2, 10}));
}

// A program that is not sandboxed is named to the portal (its desktop file) before anything
// else on that connection: GNOME 48 binds shortcuts only for a named program. The session and
// the shortcuts wait for the answer; a portal without the registry names nobody, and both go on.
TEST(PortalHotKeyBackendTest, ThePortalClientsWaitForTheProgramToBeNamed)
{
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "registry offered" : "older portal");
        PrivateBus bus;
        ASSERT_TRUE(bus.isUp());
        FakePortal portal(bus.connect(QStringLiteral("portal")), true);
        portal.offerRegistry = offered;
        portal.holdRegistration = offered;
        const QDBusConnection client = bus.connect(QStringLiteral("client"));
        PortalRequest::registerApplication(client, QStringLiteral("keyloom"));
        PortalHotKeyBackend backend(client);
        backend.installHandler([](uint32_t) {});
        PortalRemoteDesktop session(client);
        EXPECT_TRUE(backend.grab(2, ctrlAlt(u'1')));
        session.start();
        if (offered) {
            pumpFor(200);
            EXPECT_EQ(portal.calls, QStringList{QStringLiteral("Register")})
                << "a portal call went out before the program was named";
            portal.answerRegistration();
        }
        ASSERT_TRUE(
            pumpUntil([&] { return backend.state() != PortalHotKeyBackend::State::binding; }));
        EXPECT_EQ(backend.state(), PortalHotKeyBackend::State::bound);
        ASSERT_TRUE(
            pumpUntil([&] { return session.state() != RemoteDesktopSession::State::pending; }));
        EXPECT_EQ(session.state(), RemoteDesktopSession::State::started);
        EXPECT_EQ(portal.registeredAppId, offered ? QStringLiteral("keyloom") : QString());
        EXPECT_EQ(portal.calls.count(QStringLiteral("CreateSession")), 2);
    }
}

TEST(PortalHotKeyBackendTest, WithoutThePortalTheStatusSaysToBindTheCommandLine)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    FakePortal portal(bus.connect(QStringLiteral("portal")), false);
    PortalHotKeyBackend backend(bus.connect(QStringLiteral("client")));
    backend.installHandler([](uint32_t) {});
    backend.grab(2, ctrlAlt(u'1'));
    ASSERT_TRUE(pumpUntil([&] { return backend.state() != PortalHotKeyBackend::State::binding; }));
    EXPECT_EQ(backend.state(), PortalHotKeyBackend::State::unavailable);
    EXPECT_TRUE(backend.status().contains(QStringLiteral("keyloom deliver N")));
    EXPECT_FALSE(backend.grab(3, ctrlAlt(u'2')));
}
} // namespace
