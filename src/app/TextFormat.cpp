// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TextFormat.h"

// Leading zeros fill up to width, and a longer number comes back whole: PadInt(7, 3) gives "007"
// and PadInt(1234, 2) gives "1234".
std::string PadInt(int64_t n, int width) {
    std::string s = std::to_string(n);
    if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

// Dots go in from the right after padding, and the second test counts the first dot. So 1234567
// becomes "1234.567" (8 characters) and then "1.234.567"; at most two dots are ever inserted.
std::string FormatScore(int64_t n, int width) {
    std::string s = PadInt(n, width);
    if (s.size() > 3) s.insert(s.size() - 3, 1, '.');
    if (s.size() > 7) s.insert(s.size() - 7, 1, '.');
    return s;
}

// 6000 ticks make a minute, and minutes are neither padded nor capped: 12345 ticks give 2 minutes,
// 3 seconds and 45 hundredths, "2:03.45".
std::string FormatTime(int64_t ticks) {
    int64_t minutes = ticks / 6000;
    int64_t seconds = (ticks / 100) % 60;
    int64_t hundredths = ticks % 100;
    return std::to_string(minutes) + ":" + PadInt(seconds, 2) + "." + PadInt(hundredths, 2);
}

int DigitCount(int64_t n) {
    // The magnitude is taken in unsigned arithmetic so that INT64_MIN does not overflow. The sign
    // is not counted, so -120 gives 3 and 0 gives 1.
    uint64_t v = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    int count = 1;
    while (v >= 10) {
        v /= 10;
        ++count;
    }
    return count;
}

bool IsAllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string PrintableText(std::string_view text) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](unsigned char c) {
        out += "\\x";
        out += Hex[c >> 4];
        out += Hex[c & 15];
    };
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            escape(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // A UTF-8 sequence stays when it is well formed and no C1 control.
        const size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                         : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4
                                                  : 0;
        // Lead bytes below 0xC2, lead bytes above 0xF4 and lone continuation bytes got length 0,
        // so they fail here and are escaped below.
        bool sound = n > 0 && i + n <= text.size();
        uint32_t cp = n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
        for (size_t k = 1; sound && k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            sound = (t & 0xC0) == 0x80;
            cp = cp << 6 | (t & 0x3Fu);
        }
        // Values below 0xA0 are the encoded C1 controls. Overlong three- and four-byte forms,
        // surrogates and values above 0x10FFFF are refused too; overlong two-byte forms never pass
        // the lead test.
        sound = sound && cp >= 0xA0 && !(n == 3 && cp < 0x800) && !(n == 4 && cp < 0x10000) &&
                cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        // Only the lead byte is escaped and the bytes after it are examined again on their own, so
        // the bytes C3 28 come out as \xC3 followed by "(".
        if (!sound) {
            escape(c);
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}
