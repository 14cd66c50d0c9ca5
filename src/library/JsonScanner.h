// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// The value of hexadecimal digit `c`; -1 when it is none.
int hexDigitValue(char c);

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
    // Reads a string value (after white space), escapes and lone surrogates included. False for
    // anything but a string, and for text that is not valid UTF-8.
    bool readString(QString& out);
    // The raw text of a string without escapes or non-ASCII characters, or false (reading then
    // stands anywhere: reset() to a mark).
    bool readPlainAsciiString(QByteArrayView& out);
    // The raw text of the next value, whatever it is, for QJsonDocument to read.
    bool skipValue(QByteArrayView& out);

private:
    const char* m_at;
    const char* m_end;
    // UTF-16 of the string being read; a string gets its own exact-size copy at the end.
    std::vector<char16_t> m_units;
};
