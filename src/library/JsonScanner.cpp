// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/JsonScanner.h"

#include <bit>
#include <cstring>

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// Eight bytes with the first one lowest, whatever the machine's byte order.
quint64 loadBytes(const void* p)
{
    quint64 word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// Writes the eight bytes of `word` (first one lowest) as eight UTF-16 units.
void widen(quint64 word, char16_t* o)
{
    if constexpr (std::endian::native == std::endian::little) {
        const auto spread = [](quint64 x) {
            x = (x | x << 16) & 0x0000FFFF0000FFFFull;
            return (x | x << 8) & 0x00FF00FF00FF00FFull;
        };
        const quint64 low = spread(word & 0xFFFFFFFFu);
        const quint64 high = spread(word >> 32);
        std::memcpy(o, &low, 8);
        std::memcpy(o + 4, &high, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            o[i] = char16_t((word >> (8 * i)) & 0xFF);
    }
}

constexpr quint64 ones = 0x0101010101010101ull;
constexpr quint64 highBits = 0x8080808080808080ull;

// The high bit of each byte of `word` below `n` (n <= 0x80). Bytes above the lowest marked one
// may be marked wrongly; the lowest mark is always right.
constexpr quint64 bytesBelow(quint64 word, unsigned n)
{
    return (word - ones * n) & ~word & highBits;
}

// The high bit of each byte that does not stand for itself in a JSON string (not ASCII, a
// control character, a quote or a backslash); the lowest mark is always right.
constexpr quint64 specialBytes(quint64 word)
{
    return (word & highBits) | bytesBelow(word, 0x20) | bytesBelow(word ^ (ones * '"'), 1) |
           bytesBelow(word ^ (ones * '\\'), 1);
}

} // namespace

JsonScanner::JsonScanner(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size())
{}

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
    const auto* p = reinterpret_cast<const unsigned char*>(m_at);
    const auto* end = reinterpret_cast<const unsigned char*>(m_end);
    if (m_units.size() < 64)
        m_units.resize(64);
    char16_t* o = m_units.data();
    char16_t* room = o + m_units.size();
    while (true) {
        // A step writes at most eight units, and ten when a sequence follows plain bytes.
        if (room - o < 16) {
            const size_t used = size_t(o - m_units.data());
            m_units.resize(m_units.size() * 2);
            o = m_units.data() + used;
            room = m_units.data() + m_units.size();
        }
        if (end - p >= 8) {
            const quint64 word = loadBytes(p);
            const quint64 special = specialBytes(word);
            // The plain bytes before the first special one (all eight when there is none).
            const int plain = special ? std::countr_zero(special) / 8 : 8;
            widen(word, o);
            o += plain;
            p += plain;
            if (plain == 8)
                continue;
        }
        if (p >= end)
            return false;
        const unsigned b = *p;
        if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
            *o++ = char16_t(b);
            ++p;
            continue;
        }
        if (b == '"') {
            ++p;
            break;
        }
        if (b == '\\') {
            if (end - p < 2)
                return false;
            const char e = char(p[1]);
            p += 2;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                *o++ = char16_t(e);
                break;
            case 'b':
                *o++ = u'\b';
                break;
            case 'f':
                *o++ = u'\f';
                break;
            case 'n':
                *o++ = u'\n';
                break;
            case 'r':
                *o++ = u'\r';
                break;
            case 't':
                *o++ = u'\t';
                break;
            case 'u': {
                if (end - p < 4)
                    return false;
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hexDigitValue(char(p[i]));
                    if (h < 0)
                        return false;
                    unit = unit * 16 + h;
                }
                p += 4;
                *o++ = char16_t(unit); // surrogates pair up, or stay alone, as written
                break;
            }
            default:
                return false;
            }
            continue;
        }
        if (b < 0x20)
            return false; // a control character must be escaped
        // A run of multi-byte sequences, checked as strictly as Qt's UTF-8 decoder does: no
        // overlong forms, no surrogates, nothing past U+10FFFF.
        // The continuation bytes of a sequence of `length` bytes, or false.
        const auto continues = [&](qsizetype length) {
            if (end - p < length)
                return false;
            unsigned bad = 0;
            for (qsizetype i = 1; i < length; ++i)
                bad |= (p[i] & 0xC0) ^ 0x80;
            return bad == 0;
        };
        do {
            const unsigned lead = *p;
            if (lead < 0xC2) {
                return false;
            } else if (lead < 0xE0) {
                if (!continues(2))
                    return false;
                *o++ = char16_t((lead & 0x1F) << 6 | (p[1] & 0x3F));
                p += 2;
            } else if (lead < 0xF0) {
                if (!continues(3))
                    return false;
                const char32_t c = (lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
                if (c < 0x800 || QChar::isSurrogate(c))
                    return false;
                *o++ = char16_t(c);
                p += 3;
            } else if (lead < 0xF5) {
                if (!continues(4))
                    return false;
                const char32_t c =
                    (lead & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
                if (c < 0x10000 || c > 0x10FFFF)
                    return false;
                *o++ = QChar::highSurrogate(c);
                *o++ = QChar::lowSurrogate(c);
                p += 4;
            } else {
                return false;
            }
        } while (p < end && *p >= 0x80 && room - o >= 2);
    }
    m_at = reinterpret_cast<const char*>(p);
    out = QString(reinterpret_cast<const QChar*>(m_units.data()), o - m_units.data());
    return true;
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
    const char* p = start;
    // Blocks of 64 bytes, one verdict each (this reads megabytes of base64 at start).
    quint64 special = 0;
    for (; stop - p >= 64 && !special; p += 64) {
        for (int i = 0; i < 64; i += 8) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            special |=
                (word & highBits) | bytesBelow(word, 0x20) | bytesBelow(word ^ (ones * '\\'), 1);
        }
    }
    if (special)
        return false;
    for (; stop - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (specialBytes(word))
            return false;
    }
    for (; p < stop; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (u < 0x20 || u >= 0x80 || u == '\\')
            return false;
    }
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
