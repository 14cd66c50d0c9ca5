// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "settings/SettingsView.h"

#include "library/Preferences.h"
#include "settings/AppIcons.h"
#include "settings/VersionInfo.h"

#include "support/AccessibleNames.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A login item whose answers the test sets, recording the calls made to it.
class FakeLoginItem : public LoginItem
{
public:
    Status current = Status::notRegistered;
    bool registerWorks = true;
    bool unregisterWorks = true;
    QStringList calls;

    Status status() const override { return current; }
    bool registerItem() override
    {
        calls << QStringLiteral("register");
        if (registerWorks)
            current = Status::enabled;
        return registerWorks;
    }
    bool unregisterItem() override
    {
        calls << QStringLiteral("unregister");
        if (unregisterWorks)
            current = Status::notRegistered;
        return unregisterWorks;
    }
};

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class SettingsViewTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    Preferences m_prefs{m_dir.filePath(QStringLiteral("Settings.json"))};
    std::shared_ptr<FakeLoginItem> m_login = std::make_shared<FakeLoginItem>();
    bool m_trusted = false;
    int m_trustChecks = 0;
    int m_accessRequests = 0;

    SettingsEnvironment environment(std::shared_ptr<LoginItem> login = nullptr)
    {
        SettingsEnvironment env;
        env.isTrusted = [this] {
            ++m_trustChecks;
            return m_trusted;
        };
        env.requestAccess = [this] { ++m_accessRequests; };
        env.loginItem = login ? login : m_login;
        return env;
    }

    template <typename T>
    static T* child(QWidget& view, const char* name)
    {
        T* found = view.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static void choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
};

} // namespace

TEST_F(SettingsViewTest, FreshPreferencesShowTheDefaultsAndWriteNothing)
{
    SettingsView view(m_prefs, environment());
    EXPECT_EQ(child<QComboBox>(view, "modePicker")->currentText(),
              QStringLiteral("Type character by character"));
    EXPECT_EQ(child<QLabel>(view, "speedLabel")->text(), QStringLiteral("25 chars/s"));
    EXPECT_EQ(child<QSlider>(view, "speedSlider")->value(), 20 * SettingsView::sliderStepsPerUnit);
    EXPECT_TRUE(child<QCheckBox>(view, "humanizeToggle")->isChecked());
    EXPECT_FALSE(QFile::exists(m_prefs.filePath()));

    EXPECT_EQ(view.width(), 460);
    EXPECT_LE(view.height(), 505);
    EXPECT_EQ(view.minimumSize(), view.maximumSize()) << "the window cannot be resized";
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Keyloom Settings"));
    EXPECT_EQ(child<QSlider>(view, "speedSlider")->accessibleName(),
              QStringLiteral("Typing speed"));
    EXPECT_EQ(child<QLabel>(view, "hotkeysReminder")->text(),
              QStringLiteral("Ctrl+Alt+Space picker \u00B7 Ctrl+Alt+1\u20269 type snippet"));
}

TEST_F(SettingsViewTest, SectionsFillTheWindowAndShareOneLabelColumn)
{
    SettingsView view(m_prefs, environment());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QList<QGroupBox*> sections = view.findChildren<QGroupBox*>();
    ASSERT_EQ(sections.size(), 3);
    int top = view.height();
    int bottom = 0;
    for (QGroupBox* section : sections) {
        top = std::min(top, section->geometry().top());
        bottom = std::max(bottom, section->geometry().bottom());
    }
    // No band of empty space above the first section or below the last.
    const QMargins margins = view.layout()->contentsMargins();
    EXPECT_LE(top, margins.top() + 1);
    EXPECT_GE(bottom, view.height() - margins.bottom() - 2);

    // Every control of both sections starts at the same x.
    const auto fieldX = [&](const char* name) {
        return child<QWidget>(view, name)->mapTo(&view, QPoint(0, 0)).x();
    };
    const int x = fieldX("modePicker");
    for (const char* name :
         {"speedSlider", "humanizeToggle", "launchAtLoginToggle", "hotkeysReminder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fieldX(name), x);
    }
}

TEST_F(SettingsViewTest, EveryLanguageShowsItsTextsWhole)
{
    // Russian labels took so much of the fixed width that "Launch at login" lost its end and
    // the hot keys' reminder its third line (seen with a 10 pt font; 12 pt makes it plain).
    const QFont saved = QApplication::font();
    for (const char* language : {"en", "de", "ru"}) {
        for (int points : {0, 12}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(points) + " pt");
            QTranslator translator;
            if (qstrcmp(language, "en") != 0) {
                ASSERT_TRUE(translator.load(
                    QStringLiteral(KEYLOOM_TEST_TRANSLATIONS "/keyloom_%1.qm").arg(language)));
                QCoreApplication::installTranslator(&translator);
            }
            QFont font = saved;
            if (points > 0)
                font.setPointSize(points);
            QApplication::setFont(font);
            {
                SettingsView view(m_prefs, environment());
                view.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
                for (QCheckBox* box : view.findChildren<QCheckBox*>()) {
                    EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
                    EXPECT_LE(box->mapTo(&view, QPoint(box->width(), 0)).x(), view.width());
                }
                auto* hotkeys = child<QLabel>(view, "hotkeysReminder");
                EXPECT_GE(hotkeys->height(), hotkeys->heightForWidth(hotkeys->width()))
                    << hotkeys->text().toStdString();
            }
            QApplication::setFont(saved);
            QCoreApplication::removeTranslator(&translator);
        }
    }
}

TEST_F(SettingsViewTest, PasteModeDisablesTypingControlsAndKeepsTheirValues)
{
    m_prefs.setNumber(QStringLiteral("typingSpeed"), 60.5);
    m_prefs.setBoolean(QStringLiteral("humanize"), false);
    SettingsView view(m_prefs, environment());
    auto* mode = child<QComboBox>(view, "modePicker");
    auto* slider = child<QSlider>(view, "speedSlider");
    auto* humanize = child<QCheckBox>(view, "humanizeToggle");

    choose(mode, 1);
    EXPECT_EQ(m_prefs.string(QStringLiteral("typingMode")), QStringLiteral("paste"));
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(humanize->isEnabled());

    choose(mode, 0);
    EXPECT_EQ(m_prefs.string(QStringLiteral("typingMode")), QStringLiteral("type"));
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_TRUE(humanize->isEnabled());
    EXPECT_EQ(m_prefs.number(QStringLiteral("typingSpeed")), 60.5);
    EXPECT_EQ(m_prefs.boolean(QStringLiteral("humanize")), false);
    EXPECT_EQ(child<QLabel>(view, "speedLabel")->text(), QStringLiteral("60 chars/s"));
    EXPECT_FALSE(humanize->isChecked());
}

TEST_F(SettingsViewTest, FollowsChangesMadeToTheDomainElsewhere)
{
    SettingsView view(m_prefs, environment());
    m_prefs.setString(QStringLiteral("typingMode"), QStringLiteral("paste"));
    EXPECT_EQ(child<QComboBox>(view, "modePicker")->currentIndex(), 1);
    EXPECT_FALSE(child<QSlider>(view, "speedSlider")->isEnabled());

    // A mode that is neither option selects nothing and leaves the typing controls on.
    m_prefs.setString(QStringLiteral("typingMode"), QStringLiteral("Paste"));
    EXPECT_EQ(child<QComboBox>(view, "modePicker")->currentIndex(), -1);
    EXPECT_TRUE(child<QSlider>(view, "speedSlider")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(view, "humanizeToggle")->isEnabled());

    m_prefs.setNumber(QStringLiteral("typingSpeed"), 37.8);
    EXPECT_EQ(child<QLabel>(view, "speedLabel")->text(), QStringLiteral("37 chars/s"));
    m_prefs.setBoolean(QStringLiteral("humanize"), false);
    EXPECT_FALSE(child<QCheckBox>(view, "humanizeToggle")->isChecked());
    // Re-rendering wrote nothing back.
    EXPECT_EQ(m_prefs.string(QStringLiteral("typingMode")), QStringLiteral("Paste"));
    EXPECT_EQ(m_prefs.number(QStringLiteral("typingSpeed")), 37.8);
}

TEST_F(SettingsViewTest, ControlsWriteTheirTypedValues)
{
    SettingsView view(m_prefs, environment());
    auto* slider = child<QSlider>(view, "speedSlider");
    slider->setValue(slider->maximum());
    EXPECT_EQ(m_prefs.number(QStringLiteral("typingSpeed")), 120.0);
    EXPECT_EQ(child<QLabel>(view, "speedLabel")->text(), QStringLiteral("120 chars/s"));
    slider->setValue(3280);
    EXPECT_NEAR(*m_prefs.number(QStringLiteral("typingSpeed")), 37.8, 1e-9);
    slider->setValue(slider->minimum());
    EXPECT_EQ(m_prefs.number(QStringLiteral("typingSpeed")), 5.0);
    EXPECT_EQ(child<QLabel>(view, "speedLabel")->text(), QStringLiteral("5 chars/s"));

    child<QCheckBox>(view, "humanizeToggle")->click();
    EXPECT_EQ(m_prefs.boolean(QStringLiteral("humanize")), false);
    EXPECT_EQ(m_prefs.object(QStringLiteral("humanize")).type(), QJsonValue::Bool);
}

TEST(SpeedLabel, ShowsTheIntegerPart)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double speed;
        const char* text;
    } cases[] = {
        {5, "5 chars/s"},     {120, "120 chars/s"},   {37.8, "37 chars/s"},  {25.9, "25 chars/s"},
        {500, "500 chars/s"}, {-3.5, "-3 chars/s"},   {NAN, "25 chars/s"},   {inf, "25 chars/s"},
        {-inf, "25 chars/s"}, {1e300, "120 chars/s"}, {-1e300, "5 chars/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(SettingsView::speedLabelText(c.speed), QString::fromLatin1(c.text));
    }
}

TEST_F(SettingsViewTest, WritesGoToTheDomainGivenOnly)
{
    const QString standard = Preferences::configDirectory() + QLatin1String("/Keyloom.json");
    const bool existedBefore = QFile::exists(standard);
    SettingsView view(m_prefs, environment());
    choose(child<QComboBox>(view, "modePicker"), 1);
    child<QSlider>(view, "speedSlider")->setValue(100);
    EXPECT_EQ(QFile::exists(standard), existedBefore);
    m_prefs.flush();
    Preferences reread(m_prefs.filePath());
    EXPECT_EQ(reread.string(QStringLiteral("typingMode")), QStringLiteral("paste"));
    EXPECT_EQ(reread.number(QStringLiteral("typingSpeed")), 6.0);
}

TEST_F(SettingsViewTest, LaunchAtLoginStartsFromTheItemsState)
{
    m_login->current = LoginItem::Status::enabled;
    SettingsView on(m_prefs, environment());
    EXPECT_TRUE(on.launchAtLogin());
    for (auto status : {LoginItem::Status::notRegistered, LoginItem::Status::requiresApproval,
                        LoginItem::Status::notFound}) {
        m_login->current = status;
        SettingsView off(m_prefs, environment());
        EXPECT_FALSE(off.launchAtLogin()) << int(status);
    }
    EXPECT_TRUE(m_login->calls.isEmpty()) << "the initial value runs no handler";
}

TEST_F(SettingsViewTest, FailedLoginItemChangesSnapBack)
{
    const struct
    {
        const char* name;
        LoginItem::Status start;
        bool registerWorks, unregisterWorks;
        QStringList calls;
        bool shown;
    } cases[] = {
        {"switch on", LoginItem::Status::notRegistered, true, true, {"register"}, true},
        {"switch off", LoginItem::Status::enabled, true, true, {"unregister"}, false},
        // After a failed registration the corrected value runs the handler again: unregister.
        {"register fails",
         LoginItem::Status::notRegistered,
         false,
         true,
         {"register", "unregister"},
         false},
        {"both fail",
         LoginItem::Status::notRegistered,
         false,
         false,
         {"register", "unregister"},
         false},
        {"unregister fails",
         LoginItem::Status::enabled,
         true,
         false,
         {"unregister", "register"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto login = std::make_shared<FakeLoginItem>();
        login->current = c.start;
        login->registerWorks = c.registerWorks;
        login->unregisterWorks = c.unregisterWorks;
        SettingsView view(m_prefs, environment(login));
        child<QCheckBox>(view, "launchAtLoginToggle")->click();
        EXPECT_EQ(login->calls, c.calls);
        EXPECT_EQ(view.launchAtLogin(), c.shown);
    }
}

TEST_F(SettingsViewTest, LaunchAtLoginWritesTheAutostartEntry)
{
    const QString autostart = m_dir.filePath(QStringLiteral("config/autostart"));
    auto item =
        std::make_shared<AutostartLoginItem>(autostart, m_dir.filePath(QStringLiteral("keyloom")));
    SettingsView view(m_prefs, environment(item));
    auto* toggle = child<QCheckBox>(view, "launchAtLoginToggle");
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(QFile::exists(autostart + QLatin1String("/keyloom.desktop")));
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(QFile::exists(autostart + QLatin1String("/keyloom.desktop")));

    // An autostart "folder" that is a file: the entry cannot be written and the toggle snaps back.
    QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto blocked = std::make_shared<AutostartLoginItem>(blocker.fileName(),
                                                        m_dir.filePath(QStringLiteral("keyloom")));
    SettingsView failing(m_prefs, environment(blocked));
    child<QCheckBox>(failing, "launchAtLoginToggle")->click();
    EXPECT_FALSE(failing.launchAtLogin());
}

TEST_F(SettingsViewTest, AccessRowFollowsTheTrustWhileShownOnly)
{
    SettingsView view(m_prefs, environment());
    auto* grant = child<QPushButton>(view, "grantAccessButton");
    auto* granted = child<QWidget>(view, "accessGranted");
    EXPECT_EQ(grant->text(), QStringLiteral("Grant Access\u2026"));
    EXPECT_FALSE(view.isWatchingTrust());

    view.show();
    EXPECT_TRUE(view.isWatchingTrust());
    EXPECT_TRUE(grant->isVisible());
    EXPECT_FALSE(granted->isVisible());
    grant->click();
    EXPECT_EQ(m_accessRequests, 1);

    m_trusted = true;
    QTRY_VERIFY_WITH_TIMEOUT(granted->isVisible(), 3000);
    EXPECT_FALSE(grant->isVisible());
    m_trusted = false;
    QTRY_VERIFY_WITH_TIMEOUT(grant->isVisible(), 3000);

    view.hide();
    EXPECT_FALSE(view.isWatchingTrust());
    const int checks = m_trustChecks;
    QTest::qWait(1300);
    EXPECT_EQ(m_trustChecks, checks) << "nothing polls while the window is closed";
}

TEST_F(SettingsViewTest, AboutRowShowsVersionAndOpensTheWebsite)
{
    SettingsView view(m_prefs, environment());
    auto* version = child<QLabel>(view, "aboutVersion");
    EXPECT_EQ(version->text(), VersionInfo::versionString());
    EXPECT_TRUE(version->textInteractionFlags() & Qt::TextSelectableByMouse);

    auto* link = child<QLabel>(view, "aboutWebsiteLink");
    EXPECT_EQ(link->accessibleName(), QStringLiteral("Visit the Keyloom website"));
    EXPECT_TRUE(link->text().contains(VersionInfo::shortWebsiteText(VersionInfo::websiteUrl())));
    EXPECT_FALSE(link->textInteractionFlags() & Qt::TextSelectableByMouse);

    UrlCatcher catcher;
    const QString scheme = VersionInfo::websiteUrl().scheme();
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    emit link->linkActivated(VersionInfo::websiteUrl().toString());
    EXPECT_EQ(catcher.opened, QList<QUrl>{VersionInfo::websiteUrl()});

    // By keyboard: reached by Tab, the link is ready for Return; the next Tab leaves it.
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    link->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), link);
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_EQ(catcher.opened.size(), 2);
    QTest::keyClick(link, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), link);
    QDesktopServices::unsetUrlHandler(scheme);
}

#include "SettingsViewTest.moc"

TEST_F(SettingsViewTest, EveryControlHasAnAccessibleName)
{
    SettingsView view(m_prefs, environment());
    const QStringList unnamed = accessibilityProblems(&view);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1String("; ")).toStdString();
    EXPECT_EQ(child<QSlider>(view, "speedSlider")->accessibleDescription(),
              QStringLiteral("25 chars/s"));
    // A combo box is named by its label, not by the value it shows; the value stays its value.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QComboBox>(view, "modePicker"))
                  ->text(QAccessible::Value),
              QStringLiteral("Type character by character"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QComboBox>(view, "modePicker"))
                  ->text(QAccessible::Name),
              QStringLiteral("Mode"))
        << QAccessible::queryAccessibleInterface(child<QComboBox>(view, "modePicker"))
               ->text(QAccessible::Name)
               .toStdString();
}

TEST_F(SettingsViewTest, BundledSymbolsFollowThePalette)
{
    if (QIcon::hasThemeIcon(QStringLiteral("list-add")))
        GTEST_SKIP() << "the icon theme draws these";
    const QPalette saved = QGuiApplication::palette();
    for (QColor text : {QColor(Qt::white), QColor(Qt::black)}) {
        QPalette palette = saved;
        palette.setColor(QPalette::ButtonText, text);
        QGuiApplication::setPalette(palette);
        for (const QIcon& icon : {AppIcons::addIcon(), AppIcons::deleteIcon()}) {
            const QImage image = icon.pixmap(16, 16).toImage();
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.alpha() < 128)
                        continue;
                    ++drawn;
                    EXPECT_NEAR(pixel.lightness(), text.lightness(), 8) << x << "," << y;
                }
            }
            EXPECT_GT(drawn, 0);
        }
    }
    QGuiApplication::setPalette(saved);
}
