// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// A small form for end-to-end tests: two line edits ("first", "second") and a text area
// ("area"). It reports on stdout, one compact JSON object per line:
//   {"event":"ready","window":<X window id>}
//   {"event":"focus","field":"first"}
//   {"event":"key","field":"area","text":"é","t":<monotonic ns>,"xt":<X server time ms>}
//   {"event":"return","field":"first","text":"<line edit contents>"}   (a line edit submitted)
// and answers commands on stdin, one per line:
//   dump                 -> {"event":"contents","first":…,"second":…,"area":…}
//   clipboard            -> {"event":"clipboard","text":…} or {"event":"clipboard","text":null}
//   setclip <JSON string> / clearclip   own the CLIPBOARD with that plain text / clear it
//   focus <field>        give a field the keyboard focus inside the form
//   clear                empty every field
//   quit
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {
void emitLine(const QJsonObject& object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

qint64 nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Form : public QWidget
{
public:
    Form()
    {
        setWindowTitle(QStringLiteral("Keyloom test form"));
        auto* layout = new QVBoxLayout(this);
        m_first = new QLineEdit(this);
        m_first->setObjectName(QStringLiteral("first"));
        m_second = new QLineEdit(this);
        m_second->setObjectName(QStringLiteral("second"));
        m_area = new QPlainTextEdit(this);
        m_area->setObjectName(QStringLiteral("area"));
        layout->addWidget(m_first);
        layout->addWidget(m_second);
        layout->addWidget(m_area);
        resize(480, 320);
        for (QLineEdit* edit : {m_first, m_second}) {
            connect(edit, &QLineEdit::returnPressed, this, [edit] {
                emitLine(
                    {{"event", "return"}, {"field", edit->objectName()}, {"text", edit->text()}});
            });
        }
        connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
            if (now)
                emitLine({{"event", "focus"}, {"field", now->objectName()}});
        });
        qApp->installEventFilter(this);

        m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_stdin, &QSocketNotifier::activated, this, [this] { readCommands(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress &&
            (watched == m_first || watched == m_second || watched == m_area)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            QString text = key->text();
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                text = QStringLiteral("\n");
            if (!text.isEmpty())
                emitLine({{"event", "key"},
                          {"field", watched->objectName()},
                          {"text", text},
                          {"t", double(nowNanoseconds())},
                          {"xt", double(key->timestamp())}});
        }
        return QWidget::eventFilter(watched, event);
    }

    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        emitLine({{"event", "ready"}, {"window", double(winId())}});
    }

private:
    void readCommands()
    {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            m_stdin->setEnabled(false);
            qApp->quit();
            return;
        }
        m_pending.append(buffer, count);
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            run(line);
        }
    }

    void run(const QString& line)
    {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString argument = line.section(QLatin1Char(' '), 1);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (command == QLatin1String("dump")) {
            emitLine({{"event", "contents"},
                      {"first", m_first->text()},
                      {"second", m_second->text()},
                      {"area", m_area->toPlainText()}});
        } else if (command == QLatin1String("clipboard")) {
            const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
            QJsonObject reply{{"event", "clipboard"}};
            reply.insert(QStringLiteral("text"),
                         data && data->hasText() ? QJsonValue(data->text()) : QJsonValue());
            emitLine(reply);
        } else if (command == QLatin1String("setclip")) {
            const QJsonDocument wrapped = QJsonDocument::fromJson("[" + argument.toUtf8() + "]");
            auto* data = new QMimeData;
            data->setText(wrapped.array().at(0).toString());
            clipboard->setMimeData(data, QClipboard::Clipboard);
            emitLine({{"event", "done"}, {"command", command}});
        } else if (command == QLatin1String("clearclip")) {
            clipboard->clear(QClipboard::Clipboard);
            emitLine({{"event", "done"}, {"command", command}});
        } else if (command == QLatin1String("focus")) {
            if (auto* field = findChild<QWidget*>(argument))
                field->setFocus(Qt::OtherFocusReason);
            emitLine({{"event", "done"}, {"command", command}});
        } else if (command == QLatin1String("clear")) {
            m_first->clear();
            m_second->clear();
            m_area->clear();
            emitLine({{"event", "done"}, {"command", command}});
        } else if (command == QLatin1String("quit")) {
            qApp->quit();
        }
    }

    QLineEdit* m_first;
    QLineEdit* m_second;
    QPlainTextEdit* m_area;
    QSocketNotifier* m_stdin;
    QByteArray m_pending;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Form form;
    form.show();
    return app.exec();
}
