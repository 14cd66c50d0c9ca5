#include "library/JsonScanner.h"

#include <cstring>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

JsonScanner::JsonScanner(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size())
{
}

void JsonScanner::skipSpace()
{
    while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
        ++m_at;
}

bool JsonScanner::take(char c)
{
    skipSpace();
    if (m_at < m_end && *m_at == c) {
        ++m_at;
        return true;
    }
    return false;
}

bool JsonScanner::peek(char c)
{
    skipSpace();
    return m_at < m_end && *m_at == c;
}

bool JsonScanner::readString(QString& out)
{
    if (!take('"'))
        return false;
    out.clear();
    while (true) {
        // A run of plain characters, decoded in one go.
        const char* run = m_at;
        while (m_at < m_end && *m_at != '"' && *m_at != '\\' &&
               static_cast<unsigned char>(*m_at) >= 0x20)
            ++m_at;
        if (m_at > run) {
            if (out.isEmpty() && m_at < m_end && *m_at == '"')
                out = QString(m_utf8.decode(QByteArrayView(run, m_at - run)));
            else
                out += QString(m_utf8.decode(QByteArrayView(run, m_at - run)));
            if (m_utf8.hasError())
                return false;
        }
        if (m_at >= m_end)
            return false;
        const char c = *m_at++;
        if (c == '"')
            return true;
        if (c != '\\' || m_at >= m_end)
            return false; // a control character must be escaped
        const char e = *m_at++;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out += QLatin1Char(e);
            break;
        case 'b':
            out += u'\b';
            break;
        case 'f':
            out += u'\f';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'r':
            out += u'\r';
            break;
        case 't':
            out += u'\t';
            break;
        case 'u': {
            if (m_end - m_at < 4)
                return false;
            int unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int h = hexValue(m_at[i]);
                if (h < 0)
                    return false;
                unit = unit * 16 + h;
            }
            m_at += 4;
            out += QChar(char16_t(unit)); // surrogates pair up, or stay alone, as written
            break;
        }
        default:
            return false;
        }
    }
}

bool JsonScanner::readPlainAsciiString(QByteArrayView& out)
{
    if (!take('"'))
        return false;
    const char* start = m_at;
    const void* quote = std::memchr(m_at, '"', size_t(m_end - m_at));
    if (!quote)
        return false;
    const char* stop = static_cast<const char*>(quote);
    unsigned char bad = 0;
    for (const char* p = start; p < stop; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        bad |= static_cast<unsigned char>((u < 0x20) | (u >= 0x80) | (u == '\\'));
    }
    if (bad)
        return false;
    m_at = stop + 1;
    out = QByteArrayView(start, stop - start);
    return true;
}

bool JsonScanner::skipValue(QByteArrayView& out)
{
    skipSpace();
    const char* start = m_at;
    int depth = 0;
    while (m_at < m_end) {
        const char c = *m_at;
        if (c == '"') {
            ++m_at;
            while (m_at < m_end && *m_at != '"')
                m_at += *m_at == '\\' ? 2 : 1;
            if (m_at >= m_end)
                return false;
            ++m_at;
        } else if (c == '{' || c == '[') {
            ++depth;
            ++m_at;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                break;
            --depth;
            ++m_at;
        } else if (c == ',' && depth == 0) {
            break;
        } else {
            ++m_at;
        }
        if (depth == 0 && (c == '"' || c == '}' || c == ']'))
            break;
    }
    if (depth != 0 || m_at == start)
        return false;
    out = QByteArrayView(start, m_at - start);
    return true;
}
