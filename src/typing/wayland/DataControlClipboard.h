// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class WaylandConnection;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;
struct wl_callback;

// The clipboard (the seat's selection) through the data-control protocol (ext-data-control, or
// wlroots' zwlr-data-control where that is all the compositor offers), which works without
// keyboard focus, unlike an ordinary client's clipboard. Main thread only. The objects of either
// protocol are held through the wlroots types: both speak the same messages.
class DataControlClipboard : public QObject
{
    Q_OBJECT
public:
    // The contents of a selection: every format it offered, in its order, with its bytes.
    using Formats = std::vector<std::pair<QString, QByteArray>>;

    // Largest selection that is saved whole; a bigger one is saved without the formats that
    // do not fit.
    static constexpr qsizetype saveLimit = 64 * 1024 * 1024;
    // How long reading a selection may take before what has arrived is kept.
    static constexpr int saveTimeoutMs = 2000;

    explicit DataControlClipboard(std::shared_ptr<WaylandConnection> connection,
                                  QObject* parent = nullptr);
    ~DataControlClipboard() override;

    bool isAvailable() const { return m_device != nullptr; }
    // The formats the current selection offers; empty when there is none.
    QStringList offeredTypes() const;
    bool ownsSelection() const { return m_source != nullptr; }

    // Reads every format of the current selection; `done` runs from the event loop with the
    // formats (empty for no selection), or nullopt when the selection could not be read.
    void save(std::function<void(std::optional<Formats>)> done);
    // Makes `formats` the selection, served from memory; empty formats clear the selection.
    void set(Formats formats);
    // The snippet text as UTF-8 plain text, marked secret for clipboard managers.
    static Formats secretText(const QString& text);
    // The plain text among `formats`, if any.
    static std::optional<QString> textOf(const Formats& formats);

signals:
    // A receiver has read our current selection in full (once per format it asked for).
    void fetched(const QString& mimeType);
    void selectionChanged();

private:
    struct Offer;
    static void onDataOffer(void* data, zwlr_data_control_device_v1*,
                            zwlr_data_control_offer_v1* id);
    static void onSelection(void* data, zwlr_data_control_device_v1*,
                            zwlr_data_control_offer_v1* id);
    static void onFinished(void* data, zwlr_data_control_device_v1*);
    static void onPrimarySelection(void* data, zwlr_data_control_device_v1*,
                                   zwlr_data_control_offer_v1* id);
    static void onSend(void* data, zwlr_data_control_source_v1* source, const char* mimeType,
                       int32_t fd);
    static void onCancelled(void* data, zwlr_data_control_source_v1* source);
    void writeTo(int fd, QByteArray bytes, QString mimeType);
    void dropSource();

    std::shared_ptr<WaylandConnection> m_connection;
    zwlr_data_control_device_v1* m_device = nullptr;
    std::vector<std::unique_ptr<Offer>> m_pending; // announced, not yet the selection
    std::unique_ptr<Offer> m_selection;
    zwlr_data_control_source_v1* m_source = nullptr;
    wl_callback* m_sync = nullptr; // answered once the current selection has been sent
    Formats m_served;
    bool m_selectionKnown = false; // the compositor has told us the selection at least once
};
