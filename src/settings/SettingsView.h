// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "settings/LoginItem.h"

#include <QWidget>

#include <functional>
#include <memory>

class Preferences;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

// What the settings window reaches outside the preferences: the input permission and the
// login item.
struct SettingsEnvironment
{
    std::function<bool()> isTrusted;
    std::function<void()> requestAccess;
    std::shared_ptr<LoginItem> loginItem;
    // Where the hot keys come from and what to do when they cannot work; empty says nothing.
    std::function<QString()> hotKeyStatus;
};

// Content of the "Keyloom Settings" window: delivery mode, speed and rhythm (written straight
// into the preferences domain), launch at login, the input permission and the About row.
// Fixed at 460 wide and as high as its content, at most 505.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    SettingsView(Preferences& defaults, SettingsEnvironment environment, QWidget* parent = nullptr);
    ~SettingsView() override;

    static constexpr int fixedWidth = 460;
    static constexpr int fixedHeight = 505;
    // The slider works in hundredths of a character per second over 5...120.
    static constexpr int sliderStepsPerUnit = 100;

    // "N chars/s" with N the stored speed truncated toward zero. A stored value that is not
    // finite reads as the 25 that delivery uses; one beyond a 64-bit integer as 5 or 120.
    static QString speedLabelText(double storedSpeed);

    bool launchAtLogin() const;
    bool isTrusted() const { return m_isTrusted; }
    bool isWatchingTrust() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildTypingSection(QFormLayout* form);
    void buildGeneralSection(QFormLayout* form);
    // Reads the three preferences and sets the controls without writing anything back.
    void render();
    void setLaunchAtLogin(bool enabled);
    void refreshTrust();

    Preferences& m_defaults;
    SettingsEnvironment m_environment;
    bool m_isTrusted = false;

    QComboBox* m_modePicker = nullptr;
    QWidget* m_speedLabelCell = nullptr;
    QWidget* m_speedRow = nullptr;
    QSlider* m_speedSlider = nullptr;
    QLabel* m_speedLabel = nullptr;
    QCheckBox* m_humanize = nullptr;
    QCheckBox* m_launchAtLogin = nullptr;
    QWidget* m_granted = nullptr;
    QPushButton* m_grantAccess = nullptr;
    QTimer* m_trustTimer = nullptr;
};
