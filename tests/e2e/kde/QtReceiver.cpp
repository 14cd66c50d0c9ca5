// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// A Qt Wayland window with one text area that mirrors its text into OUT (replaced whole on every
// change) and creates OUT.focused while it has the keyboard focus.
// Usage: keyloom_test_qt_receiver OUT
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>

namespace {
class Receiver : public QPlainTextEdit
{
public:
    explicit Receiver(QString out) : m_out(std::move(out))
    {
        setWindowTitle(QStringLiteral("Keyloom Qt receiver"));
        resize(640, 400);
        connect(this, &QPlainTextEdit::textChanged, this, &Receiver::mirror);
        mirror();
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusInEvent(event);
        QFile(m_out + QLatin1String(".focused")).open(QIODevice::WriteOnly);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        QFile::remove(m_out + QLatin1String(".focused"));
    }

private:
    void mirror()
    {
        QSaveFile file(m_out);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(toPlainText().toUtf8());
            file.commit();
        }
    }

    QString m_out;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Receiver receiver(QString::fromLocal8Bit(argv[1]));
    receiver.show();
    return app.exec();
}
