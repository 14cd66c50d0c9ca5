// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "picker/PickerController.h"
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "picker/PickerPanel.h"
#include "picker/PickerView.h"
#include "support/FakeHotKeyBackend.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "support/AccessibleNames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr WindowActivation::WindowRef editor = 42;
constexpr WindowActivation::WindowRef other = 7;

class PickerControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { store.setSnippets({first, second}); }

    std::unique_ptr<PickerController> makeController()
    {
        return std::make_unique<PickerController>(
            activation,
            [this](const Snippet& s, quint64) {
                // What was asked of the window system before the delivery started.
                delivered.append({s, activation->activated});
            },
            store);
    }
    PickerView* viewOf(PickerPanel* panel) { return panel->findChild<PickerView*>(); }
    void showAndWait(PickerController& picker)
    {
        picker.show();
        ASSERT_NE(picker.panel(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker.panel()));
    }

    QTemporaryDir dir;
    Preferences prefs{dir.filePath("Picker.json")};
    SnippetStore store{prefs};
    std::shared_ptr<FakeWindowActivation> activation = std::make_shared<FakeWindowActivation>();
    QList<std::pair<Snippet, QList<WindowActivation::WindowRef>>> delivered;
    const Snippet first{QUuid::createUuid(), "First", "one"};
    const Snippet second{QUuid::createUuid(), "Second", "two"};
};

TEST_F(PickerControllerTest, ShowBuildsAFocusedFloatingPanelAtThePointer)
{
    activation->active = editor;
    auto picker = makeController();
    QCursor::setPos(100, 120);
    showAndWait(*picker);
    PickerPanel* panel = picker->panel();
    EXPECT_EQ(picker->previousApp(), editor);
    EXPECT_EQ(panel->size(), QSize(380, 320));
    EXPECT_EQ(panel->pos(), QPoint(100, 120));
    EXPECT_TRUE(panel->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint |
                                               Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(viewOf(panel)->searchField()->hasFocus());
}

TEST_F(PickerControllerTest, ReturnClosesAndDeliversActivatingOnlyWhenFocusMovedAway)
{
    const struct
    {
        const char* name;
        WindowActivation::WindowRef atShow;
        WindowActivation::WindowRef atPick;
        QList<WindowActivation::WindowRef> requests;
    } rows[] = {
        {"still in the editor", editor, editor, {}},
        {"another window came to the front", editor, other, {editor}},
        {"nothing active", editor, 0, {editor}},
        {"nothing was active at show", 0, other, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        delivered.clear();
        activation->activated.clear();
        activation->active = row.atShow;
        auto picker = makeController();
        showAndWait(*picker);
        QLineEdit* search = viewOf(picker->panel())->searchField();
        QTest::keyClicks(search, "sec");
        activation->active = row.atPick;
        QTest::keyClick(search, Qt::Key_Return);

        EXPECT_EQ(picker->panel(), nullptr);
        ASSERT_EQ(delivered.size(), 1);
        EXPECT_EQ(delivered[0].first, second);
        // As vectors: Qt 6.4 compares two empty QLists with memcmp on null pointers.
        EXPECT_EQ(std::vector(delivered[0].second.begin(), delivered[0].second.end()),
                  std::vector(row.requests.begin(), row.requests.end()));
        EXPECT_EQ(picker->previousApp(), row.atShow);
    }
}

TEST_F(PickerControllerTest, EscapeAndLostFocusCloseWithoutDelivering)
{
    activation->active = editor;
    auto picker = makeController();
    showAndWait(*picker);
    QTest::keyClick(viewOf(picker->panel())->searchField(), Qt::Key_Escape);
    EXPECT_EQ(picker->panel(), nullptr);

    showAndWait(*picker);
    QPointer<PickerPanel> panel = picker->panel();
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_EQ(picker->panel(), nullptr);
    QTRY_VERIFY(panel.isNull()); // released, not merely hidden

    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_TRUE(activation->activated.isEmpty());
    EXPECT_EQ(picker->previousApp(), editor);
    picker->close(); // closing a closed picker is harmless
}

TEST_F(PickerControllerTest, EveryShowStartsAFreshPanel)
{
    auto picker = makeController();
    showAndWait(*picker);
    PickerView* view = viewOf(picker->panel());
    QTest::keyClicks(view->searchField(), "sec");
    picker->close();
    showAndWait(*picker);
    view = viewOf(picker->panel());
    EXPECT_TRUE(view->query().isEmpty());
    EXPECT_EQ(view->selection(), first.id);
    picker->close();
}

TEST_F(PickerControllerTest, ActionArrivingAfterTheControllerIsGoneDeliversNothing)
{
    auto picker = makeController();
    showAndWait(*picker);
    QPointer<PickerView> view = viewOf(picker->panel());
    picker.reset(); // closes; the panel goes at the next turn of the event loop
    ASSERT_FALSE(view.isNull());
    view->submit();
    EXPECT_TRUE(delivered.isEmpty());
}

} // namespace

TEST_F(PickerControllerTest, ThePanelIsANamedDialogWithNamedControls)
{
    store.setSnippets({first, second});
    auto picker = makeController();
    showAndWait(*picker);
    PickerPanel* panel = picker->panel();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(panel);
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    EXPECT_FALSE(window->text(QAccessible::Name).isEmpty());
    const QStringList unnamed = accessibilityProblems(panel);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1String("; ")).toStdString();
    EXPECT_TRUE(viewOf(panel)->searchField()->hasFocus());
}
