// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PickerController.h"

#include "PickerPanel.h"
#include "PickerView.h"
#include "library/SnippetStore.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

class NoWindowActivation final : public WindowActivation
{
public:
    WindowRef activeWindow() override { return 0; }
    void activate(WindowRef) override {}
};

} // namespace

PickerController::PickerController(std::shared_ptr<WindowActivation> activation, Deliver deliver,
                                   SnippetStore& store, QObject* parent)
    : QObject(parent),
      m_activation(activation ? std::move(activation) : std::make_shared<NoWindowActivation>()),
      m_deliver(std::move(deliver)), m_store(store)
{}

PickerController::~PickerController()
{
    close();
}

void PickerController::show()
{
    close(); // one panel at a time, even if asked twice
    m_previousApp = m_activation->activeWindow();

    auto* panel = new PickerPanel;
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        // No client knows the pointer's place on Wayland: a window of fixed size floats, and
        // wlroots compositors centre it on the focused output.
        panel->setFixedSize(panelWidth, panelHeight);
    } else {
        panel->resize(panelWidth, panelHeight);
    }
    connect(panel, &PickerPanel::resignedKey, this, &PickerController::close);

    // The view's actions reach the controller weakly: a late action after it is gone is dropped.
    const QPointer<PickerController> self(this);
    auto onPick = [self](const Snippet& snippet) {
        if (self)
            self->pick(snippet);
    };
    auto onCancel = [self] {
        if (self)
            self->close();
    };
    auto* view = new PickerView(onPick, onCancel, m_store, panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    panel->move(originNearPointer(panelWidth, panelHeight));
    panel->show();
    panel->raise();
    panel->activateWindow();
    m_panel = panel;
}

void PickerController::close()
{
    if (m_panel) {
        PickerPanel* panel = m_panel;
        m_panel = nullptr;
        disconnect(panel, nullptr, this, nullptr);
        panel->hide();
        // Often called from inside the panel's own key or mouse handling.
        panel->deleteLater();
    }
}

void PickerController::pick(const Snippet& snippet)
{
    const Snippet chosen = snippet; // the reference may live in the panel being closed
    close();
    if (m_previousApp) {
        const WindowRef now = m_activation->activeWindow();
        if (now == 0 || now != m_previousApp)
            m_activation->activate(m_previousApp);
    }
    if (m_deliver)
        m_deliver(chosen, m_previousApp);
}

QPoint PickerController::originNearPointer(int width, int height)
{
    QList<ScreenArea> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.append({screen->geometry(), screen->availableGeometry()});
    std::optional<QRect> primary;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        primary = screen->availableGeometry();
    return ::originNearPointer(QCursor::pos(), screens, primary, QSize(width, height));
}
