#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// A forward reader over JSON text for the two large documents the library reads at start (the
// preferences file and the snippet list), which QJsonDocument would first turn into a tree.
// It reads strict JSON only; anything it does not handle makes a step return false, and the
// caller then reads the text with QJsonDocument, which decides what is valid.
class JsonScanner
{
public:
    explicit JsonScanner(QByteArrayView text);

    bool atEnd() const { return m_at == m_end; }
    // Where reading stands, to come back to it.
    const char* mark() const { return m_at; }
    void reset(const char* mark) { m_at = mark; }
    void skipSpace();
    // Consumes `c` (after white space) when it comes next.
    bool take(char c);
    bool peek(char c);
    // Reads a string value (after white space), escapes and lone surrogates included.
    bool readString(QString& out);
    // The raw text of a string without escapes or non-ASCII characters, or false.
    bool readPlainAsciiString(QByteArrayView& out);
    // The raw text of the next value, whatever it is, for QJsonDocument to read.
    bool skipValue(QByteArrayView& out);

private:
    const char* m_at;
    const char* m_end;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};
