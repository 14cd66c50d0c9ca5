// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "PickerPanel.h"
#include "PickerPlacement.h"
#include "WindowActivation.h"
#include "library/Snippet.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class SnippetStore;

// Opens the picker panel at the pointer, remembers the window the user was in, and hands the
// chosen snippet to the typing controller once focus is back in that window. Main thread only.
class PickerController : public QObject
{
    Q_OBJECT
public:
    using WindowRef = WindowActivation::WindowRef;
    // The pick, and the window it goes to (previousApp; 0 for none), which the delivery waits
    // to see active again before its first keystroke.
    using Deliver = std::function<void(const Snippet&, quint64 targetWindow)>;

    static constexpr int panelWidth = 380;
    static constexpr int panelHeight = 320;

    // A null activation stands for one that knows no windows. `deliver` receives each pick;
    // the panel lists `store`.
    PickerController(std::shared_ptr<WindowActivation> activation, Deliver deliver,
                     SnippetStore& store, QObject* parent = nullptr);
    ~PickerController() override;

    // The open panel, or nullptr while the picker is closed.
    PickerPanel* panel() const { return m_panel; }
    // The window that was active at the last show (0 for none); kept after close.
    WindowRef previousApp() const { return m_previousApp; }

    // Builds a fresh panel and view, places it at the pointer and gives it the keyboard focus.
    void show();
    // Closes the open panel, if any. previousApp stays.
    void close();
    // Closes, brings previousApp back when it is no longer active, then delivers.
    void pick(const Snippet& snippet);

    // Origin for a panel of this size at the pointer, over the screens Qt reports.
    static QPoint originNearPointer(int width, int height);

private:
    std::shared_ptr<WindowActivation> m_activation;
    Deliver m_deliver;
    SnippetStore& m_store;
    QPointer<PickerPanel> m_panel;
    WindowRef m_previousApp = 0;
};
