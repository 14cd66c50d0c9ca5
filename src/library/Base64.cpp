// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/Base64.h"

#include "library/HugePages.h"

#include <array>

namespace {

constexpr signed char outside = -1;
constexpr signed char wrapping = -2; // line breaks and spaces, which may stand anywhere

// The value of each byte in either alphabet.
constexpr std::array<signed char, 256> digitValues = [] {
    std::array<signed char, 256> t{};
    t.fill(outside);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 62; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    t['+'] = t['-'] = 62;
    t['/'] = t['_'] = 63;
    t['\n'] = t['\r'] = t[' '] = t['\t'] = wrapping;
    return t;
}();

// The same, each value already in its place within a group of four.
constexpr quint32 outsideAlphabet = 0x80000000u;
constexpr std::array<std::array<quint32, 256>, 4> placedValues = [] {
    std::array<std::array<quint32, 256>, 4> t{};
    for (int place = 0; place < 4; ++place) {
        for (int c = 0; c < 256; ++c)
            t[place][c] =
                digitValues[c] < 0 ? outsideAlphabet : quint32(digitValues[c]) << (18 - 6 * place);
    }
    return t;
}();

} // namespace

std::optional<QByteArray> decodeBase64(QByteArrayView text)
{
    const auto& table = digitValues;
    const auto& shifted = placedValues;
    QByteArray out;
    out.resize(text.size() / 4 * 3 + 3);
    preferHugePages(out);
    char* o = out.data();
    quint32 bits = 0;
    int count = 0;
    qsizetype i = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = text.size();
    for (; i < n; ++i) {
        // Whole groups of four, while nothing but the alphabet comes.
        if (count == 0) {
            for (; n - i >= 4; i += 4) {
                const quint32 group = shifted[0][in[i]] | shifted[1][in[i + 1]] |
                                      shifted[2][in[i + 2]] | shifted[3][in[i + 3]];
                if (group & outsideAlphabet)
                    break;
                o[0] = char(group >> 16);
                o[1] = char(group >> 8);
                o[2] = char(group);
                o += 3;
            }
            if (i == n)
                break;
        }
        const signed char v = table[in[i]];
        if (v >= 0) {
            bits = bits << 6 | quint32(v);
            if (++count == 4) {
                *o++ = char(bits >> 16);
                *o++ = char(bits >> 8);
                *o++ = char(bits);
                count = 0;
                bits = 0;
            }
        } else if (v == outside) {
            break;
        }
    }
    // Padding (optional) and nothing else may follow.
    int padding = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == '=' && padding < 2)
            ++padding;
        else if (table[static_cast<unsigned char>(text[i])] != wrapping)
            return std::nullopt;
    }
    if (count == 1 || (padding && count + padding != 4))
        return std::nullopt;
    if (count == 2) {
        *o++ = char(bits >> 4);
    } else if (count == 3) {
        *o++ = char(bits >> 10);
        *o++ = char(bits >> 2);
    }
    out.truncate(o - out.data());
    return out;
}

QByteArray encodeBase64(QByteArrayView bytes)
{
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out((bytes.size() + 2) / 3 * 4, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* o = out.data();
    qsizetype i = 0;
    for (; bytes.size() - i >= 3; i += 3) {
        const quint32 group = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
        o[0] = alphabet[group >> 18];
        o[1] = alphabet[(group >> 12) & 63];
        o[2] = alphabet[(group >> 6) & 63];
        o[3] = alphabet[group & 63];
        o += 4;
    }
    if (const qsizetype left = bytes.size() - i) {
        const quint32 group = quint32(in[i]) << 16 | (left == 2 ? quint32(in[i + 1]) << 8 : 0);
        o[0] = alphabet[group >> 18];
        o[1] = alphabet[(group >> 12) & 63];
        o[2] = left == 2 ? alphabet[(group >> 6) & 63] : '=';
        o[3] = '=';
    }
    return out;
}
