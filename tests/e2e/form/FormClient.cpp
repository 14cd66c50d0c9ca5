// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "FormClient.h"

#include "support/EventLoopWait.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#ifndef KEYLOOM_TEST_FORM_PATH
#error "KEYLOOM_TEST_FORM_PATH must name the test form program"
#endif

QString FormClient::formPath()
{
    return QStringLiteral(KEYLOOM_TEST_FORM_PATH);
}

FormClient::FormClient()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
}

FormClient::~FormClient()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool FormClient::start()
{
    m_process.start(formPath(), {});
    if (!m_process.waitForStarted(10000))
        return false;
    const auto ready =
        waitFor([](const QJsonObject& e) { return e.value("event").toString() == "ready"; }, 15000);
    if (!ready)
        return false;
    m_windowId = static_cast<unsigned long>(m_events[*ready].value("window").toDouble());
    return m_windowId != 0;
}

bool FormClient::activate(const QString& field)
{
    const QString window = QString::number(m_windowId);
    if (!runXdotool({"windowactivate", "--sync", window}))
        runXdotool({"windowfocus", "--sync", window});
    const std::size_t from = m_events.size();
    if (!command("focus " + field, "done"))
        return false;
    // The focus event comes only when the focus really moved; either way give it a moment.
    waitFor(
        [&](const QJsonObject& e) {
            return e.value("event") == "focus" && e.value("field") == field;
        },
        500, from);
    return true;
}

std::optional<FormClient::Contents> FormClient::contents()
{
    const auto reply = command("dump", "contents");
    if (!reply)
        return std::nullopt;
    return Contents{reply->value("first").toString(), reply->value("second").toString(),
                    reply->value("area").toString()};
}

std::optional<std::optional<QString>> FormClient::clipboard()
{
    const auto reply = command("clipboard", "clipboard");
    if (!reply)
        return std::nullopt;
    const QJsonValue text = reply->value("text");
    return text.isString() ? std::optional<QString>(text.toString()) : std::nullopt;
}

bool FormClient::setClipboard(const std::optional<QString>& text)
{
    if (!text)
        return command("clearclip", "done").has_value();
    const QByteArray quoted =
        QJsonDocument(QJsonArray{*text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return command("setclip " + QString::fromUtf8(quoted), "done").has_value();
}

bool FormClient::clear()
{
    return command("clear", "done").has_value();
}

std::optional<QJsonObject> FormClient::command(const QString& line, const QString& replyEvent)
{
    const std::size_t from = m_events.size();
    m_process.write(line.toUtf8() + '\n');
    const auto index =
        waitFor([&](const QJsonObject& e) { return e.value("event").toString() == replyEvent; },
                10000, from);
    if (!index)
        return std::nullopt;
    return m_events[*index];
}

std::optional<std::size_t>
FormClient::waitFor(const std::function<bool(const QJsonObject&)>& predicate, int timeoutMs,
                    std::size_t from)
{
    std::optional<std::size_t> found;
    pumpUntil(
        [&] {
            for (std::size_t i = from; i < m_events.size() && !found; ++i) {
                if (predicate(m_events[i]))
                    found = i;
            }
            return found || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

bool FormClient::waitForQuiet(int quietMs, int timeoutMs)
{
    QElapsedTimer sinceKey;
    sinceKey.start();
    std::size_t seen = m_events.size();
    return pumpUntil(
        [&] {
            if (m_events.size() != seen) {
                seen = m_events.size();
                sinceKey.restart();
            }
            return sinceKey.elapsed() >= quietMs;
        },
        timeoutMs, 10);
}

void FormClient::readLines()
{
    m_buffer += m_process.readAllStandardOutput();
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            m_events.push_back(document.object());
    }
}

bool runXdotool(const QStringList& arguments, int timeoutMs)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForStarted(timeoutMs))
        return false;
    if (!pumpUntil([&] { return xdotool.state() == QProcess::NotRunning; }, timeoutMs)) {
        xdotool.kill();
        xdotool.waitForFinished(1000);
        return false;
    }
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}
