// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "settings/SettingsView.h"

#include "library/Preferences.h"
#include "library/TypingSettings.h"
#include "settings/AboutRow.h"
#include "settings/AppIcons.h"
#include "ui/AccessibleRoles.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double int64Limit = 9223372036854775808.0; // 2^63

} // namespace

SettingsView::SettingsView(Preferences& defaults, SettingsEnvironment environment, QWidget* parent)
    : QWidget(parent), m_defaults(defaults), m_environment(std::move(environment))
{
    setAccessibleName(tr("Keyloom Settings"));

    // The sections sit one below the other with nothing above or below them; their label
    // columns share one width so every control starts at the same x.
    auto* outer = new QVBoxLayout(this);
    QList<QFormLayout*> forms;
    auto addSection = [&](const QString& title) {
        auto* box = new QGroupBox(title, this);
        auto* form = new QFormLayout(box);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        outer->addWidget(box);
        forms << form;
        return form;
    };
    buildTypingSection(addSection(tr("Typing")));
    buildGeneralSection(addSection(tr("General")));
    addSection(tr("About"))->addRow(new AboutRow(this));

    int labelWidth = 0;
    QList<QWidget*> labels;
    for (QFormLayout* form : forms) {
        for (int row = 0; row < form->rowCount(); ++row) {
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
                labels << item->widget();
                labelWidth = std::max(labelWidth, item->widget()->sizeHint().width());
            }
        }
    }
    for (QWidget* label : labels) {
        label->setMinimumWidth(labelWidth);
        if (auto* text = qobject_cast<QLabel*>(label))
            text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Fixed size: the usual width, wider where a translation needs it (a check box's text is
    // never cut); the height is the content's at that width, up to the usual 505.
    const int width = std::max(fixedWidth, outer->totalMinimumSize().width());
    const int height = std::min(fixedHeight, outer->totalHeightForWidth(width));
    setFixedSize(width, std::max(height, outer->totalMinimumSize().height()));

    m_trustTimer = new QTimer(this);
    m_trustTimer->setInterval(1000);
    m_trustTimer->setTimerType(Qt::PreciseTimer);
    connect(m_trustTimer, &QTimer::timeout, this, &SettingsView::refreshTrust);

    render();
    connect(&m_defaults, &Preferences::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(TypingKeys::mode) || key == QLatin1String(TypingKeys::speed) ||
            key == QLatin1String(TypingKeys::humanize))
            render();
    });
}

SettingsView::~SettingsView() = default;

void SettingsView::buildTypingSection(QFormLayout* form)
{
    m_modePicker = new QComboBox(this);
    m_modePicker->setObjectName(QStringLiteral("modePicker"));
    m_modePicker->addItem(tr("Type character by character"),
                          rawValue(TypingMode::type));
    m_modePicker->addItem(tr("Paste instantly"), rawValue(TypingMode::paste));
    connect(m_modePicker, &QComboBox::activated, this, [this](int index) {
        m_defaults.setString(QLatin1String(TypingKeys::mode),
                             m_modePicker->itemData(index).toString());
    });
    // Named by its label: a combo box otherwise reads as the value it shows.
    AccessibleRoles::nameComboBoxByLabel(m_modePicker);
    m_modePicker->setAccessibleName(tr("Mode"));
    // Its list of choices is a control of its own (Qt 6.8 shows it in the tree).
    m_modePicker->view()->setAccessibleName(tr("Mode"));
    form->addRow(tr("Mode"), m_modePicker);

    m_speedRow = new QWidget(this);
    auto* speed = new QHBoxLayout(m_speedRow);
    speed->setContentsMargins(0, 0, 0, 0);
    m_speedSlider = new QSlider(Qt::Horizontal, m_speedRow);
    m_speedSlider->setObjectName(QStringLiteral("speedSlider"));
    m_speedSlider->setAccessibleName(tr("Typing speed"));
    m_speedSlider->setRange(
        0, int((TypingSettings::maximumSpeed - TypingSettings::minimumSpeed) * sliderStepsPerUnit));
    m_speedSlider->setSingleStep(sliderStepsPerUnit);
    m_speedSlider->setPageStep(10 * sliderStepsPerUnit);
    connect(m_speedSlider, &QSlider::valueChanged, this, [this](int position) {
        m_defaults.setNumber(QLatin1String(TypingKeys::speed),
                             TypingSettings::minimumSpeed + double(position) / sliderStepsPerUnit);
    });
    m_speedLabel = new QLabel(m_speedRow);
    m_speedLabel->setObjectName(QStringLiteral("speedLabel"));
    m_speedLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Wide enough for the longest reading in any language.
    m_speedLabel->setFixedWidth(
        std::max(90, QFontMetrics(m_speedLabel->font())
                             .horizontalAdvance(speedLabelText(TypingSettings::maximumSpeed)) +
                         4));
    m_speedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    speed->addWidget(m_speedSlider, 1, Qt::AlignVCenter);
    speed->addWidget(m_speedLabel, 0, Qt::AlignVCenter);
    form->addRow(tr("Speed"), m_speedRow);
    m_speedLabelCell = form->labelForField(m_speedRow);

    m_humanize = new QCheckBox(tr("Humanize rhythm"), this);
    m_humanize->setObjectName(QStringLiteral("humanizeToggle"));
    connect(m_humanize, &QCheckBox::toggled, this,
            [this](bool on) { m_defaults.setBoolean(QLatin1String(TypingKeys::humanize), on); });
    form->addRow(static_cast<QWidget*>(nullptr), m_humanize);
}

void SettingsView::buildGeneralSection(QFormLayout* form)
{
    m_launchAtLogin = new QCheckBox(tr("Launch at login"), this);
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLoginToggle"));
    // The initial value is the login item's state; the handler runs only for later changes.
    m_launchAtLogin->setChecked(m_environment.loginItem &&
                                m_environment.loginItem->status() == LoginItem::Status::enabled);
    connect(m_launchAtLogin, &QCheckBox::toggled, this, &SettingsView::setLaunchAtLogin);
    form->addRow(static_cast<QWidget*>(nullptr), m_launchAtLogin);

    auto* access = new QWidget(this);
    auto* accessLayout = new QHBoxLayout(access);
    accessLayout->setContentsMargins(0, 0, 0, 0);
    m_granted = new QWidget(access);
    m_granted->setObjectName(QStringLiteral("accessGranted"));
    m_granted->setAccessibleName(tr("Granted"));
    auto* grantedLayout = new QHBoxLayout(m_granted);
    grantedLayout->setContentsMargins(0, 0, 0, 0);
    auto* check = new QLabel(m_granted);
    const int iconExtent = style()->pixelMetric(QStyle::PM_SmallIconSize);
    check->setPixmap(AppIcons::grantedIcon().pixmap(iconExtent, iconExtent));
    grantedLayout->addWidget(check);
    grantedLayout->addWidget(new QLabel(tr("Granted"), m_granted));
    grantedLayout->addStretch(1);
    m_grantAccess = new QPushButton(tr("Grant Access\u2026"), access);
    m_grantAccess->setObjectName(QStringLiteral("grantAccessButton"));
    connect(m_grantAccess, &QPushButton::clicked, this, [this] {
        if (m_environment.requestAccess)
            m_environment.requestAccess();
    });
    accessLayout->addWidget(m_granted);
    accessLayout->addWidget(m_grantAccess);
    accessLayout->addStretch(1);
    form->addRow(tr("Accessibility"), access);

    auto* hotkeys = new QLabel(
        tr("%1 picker \u00B7 %2\u2026"
           "9 type snippet")
            .arg(
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space).toString(QKeySequence::NativeText),
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1).toString(QKeySequence::NativeText)),
        this);
    hotkeys->setObjectName(QStringLiteral("hotkeysReminder"));
    hotkeys->setWordWrap(true); // long key names at a large scale would be cut off
    form->addRow(tr("Hotkeys"), hotkeys);
    const QString hotKeyStatus =
        m_environment.hotKeyStatus ? m_environment.hotKeyStatus() : QString();
    if (!hotKeyStatus.isEmpty()) {
        auto* status = new QLabel(hotKeyStatus, this);
        status->setObjectName(QStringLiteral("hotkeysStatus"));
        status->setWordWrap(true);
        form->addRow(status);
    }

    m_isTrusted = m_environment.isTrusted && m_environment.isTrusted();
    m_granted->setVisible(m_isTrusted);
    m_grantAccess->setVisible(!m_isTrusted);
}

QString SettingsView::speedLabelText(double storedSpeed)
{
    double shown = storedSpeed;
    if (!std::isfinite(shown))
        shown = TypingSettings::defaultSpeed;
    else if (shown >= int64Limit)
        shown = TypingSettings::maximumSpeed;
    else if (shown < -int64Limit)
        shown = TypingSettings::minimumSpeed;
    return tr("%1 chars/s").arg(static_cast<qint64>(shown)); // the cast truncates toward zero
}

void SettingsView::render()
{
    const QString mode =
        m_defaults.string(QLatin1String(TypingKeys::mode)).value_or(rawValue(TypingMode::type));
    const double speed =
        m_defaults.number(QLatin1String(TypingKeys::speed)).value_or(TypingSettings::defaultSpeed);
    const bool humanize = m_defaults.boolean(QLatin1String(TypingKeys::humanize)).value_or(true);

    {
        const QSignalBlocker modeBlock(m_modePicker);
        const QSignalBlocker sliderBlock(m_speedSlider);
        const QSignalBlocker humanizeBlock(m_humanize);
        // A stored mode that is neither option selects nothing.
        m_modePicker->setCurrentIndex(m_modePicker->findData(mode));
        m_speedSlider->setValue(
            qRound((TypingSettings::clampedSpeed(speed) - TypingSettings::minimumSpeed) *
                   sliderStepsPerUnit));
        m_humanize->setChecked(humanize);
    }
    m_speedLabel->setText(speedLabelText(speed));
    m_speedSlider->setAccessibleDescription(m_speedLabel->text()); // the reading, not a position

    const bool typing = mode != rawValue(TypingMode::paste);
    m_speedRow->setEnabled(typing);
    if (m_speedLabelCell)
        m_speedLabelCell->setEnabled(typing);
    m_humanize->setEnabled(typing);
}

bool SettingsView::launchAtLogin() const
{
    return m_launchAtLogin->isChecked();
}

void SettingsView::setLaunchAtLogin(bool enabled)
{
    LoginItem* item = m_environment.loginItem.get();
    const bool done = item && (enabled ? item->registerItem() : item->unregisterItem());
    if (done)
        return;
    // Snap back to the real state. If that changes the toggle, this handler runs again and makes
    // the opposite call; a failed call leaves the entry as it was, so that second run sets the
    // value it already has and the chain ends.
    m_launchAtLogin->setChecked(item && item->status() == LoginItem::Status::enabled);
}

void SettingsView::refreshTrust()
{
    m_isTrusted = m_environment.isTrusted && m_environment.isTrusted();
    m_granted->setVisible(m_isTrusted);
    m_grantAccess->setVisible(!m_isTrusted);
}

bool SettingsView::isWatchingTrust() const
{
    return m_trustTimer->isActive();
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_trustTimer->isActive()) {
        refreshTrust();
        m_trustTimer->start();
    }
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_trustTimer->stop();
}
