// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/Texts.h"

#include "app/LevelCatalogue.h"
#include "app/Paths.h"
#include "app/SiteTrace.h"
#include "assets/MassFile.h"

#include <algorithm>
#include <cctype>
#include <utility>

// Each pair gives an entry number and its built-in text; ResetTexts copies all BuiltinTextCount of
// them into the table after clearing it.
extern const std::pair<int, const char16_t*> BuiltinTexts[];
extern const int BuiltinTextCount;

// Entries 0 … 999, indexed by number: ResetTexts fills the built-in texts, ParseLanguageFile then
// overwrites each entry a language file names.
std::u16string TextTable[TextCount];
std::u16string ApplicationTitle = u"Rollix";
std::u16string VersionLine;

namespace {
// The upper half of Windows-1252, 0x80 … 0x9F; the rest is Latin-1.
const char16_t Ansi80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                             0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The number of a "~N" identifier line: its leading digits, when there are
// any and they make 0 … 999; −1 otherwise.
int32_t IdentifierOf(const std::u16string& line) {
    // Only the leading digits count, so "~12abc" gives 12, while "~1000" gives −1 because n passes
    // 999 at the fourth digit.
    if (line.size() < 2 || line[0] != u'~' || line[1] < u'0' || line[1] > u'9') return -1;
    int64_t n = 0;
    for (size_t i = 1; i < line.size() && line[i] >= u'0' && line[i] <= u'9'; ++i) {
        n = n * 10 + (line[i] - u'0');
        if (n > 999) return -1;
    }
    return int32_t(n);
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A level's text entry base + n, n its texts' number in the catalogue; the
// main level has entries of its own (none for its title).
std::u16string LevelEntry(const std::string& name, int32_t base, int32_t mainLevelEntry) {
    // The main level is checked first, so it never reaches the catalogue; LevelTitle passes −1
    // here, and Text(−1) is empty.
    if (IsMainLevelFile(name)) return Text(mainLevelEntry);
    const int32_t index = CatalogueIndex(name);
    // A name missing from the catalogue gives an empty text rather than an entry.
    return index < 0 ? std::u16string() : Text(base + CatalogueLevels[index].Text);
}
} // namespace

std::u16string Utf8ToUtf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        uint32_t cp = 0xFFFD;
        // Sequence length from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4; a continuation byte or 0xF8 and above gives 0.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            ++i; // a broken sequence becomes one replacement character
        } else {
            // 0x7F >> len keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07
            // for 4.
            cp = len == 1 ? c : c & (0x7F >> len);
            bool ok = true;
            for (size_t k = 1; k < len; ++k) {
                const uint8_t cc = uint8_t(s[i + k]);
                ok = ok && (cc >> 6) == 2;
                cp = cp << 6 | (cc & 0x3F);
            }
            // On a bad continuation byte only the lead byte is consumed, so the bytes after it are
            // read again as new sequences.
            if (!ok) cp = 0xFFFD, len = 1;
            i += len;
        }
        // Code points above the BMP become a surrogate pair: U+1F600 leaves 0xF600, giving 0xD800
        // + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            // A 4-byte sequence decoding above 0x10FFFF does not fit one unit and becomes U+FFFD.
            out.push_back(char16_t(cp > 0xFFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // A high surrogate followed by a low one is joined into one code point; any unpaired
        // surrogate is written as U+FFFD.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | cp >> 6));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | cp >> 12));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | cp >> 18));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string Ansi1252ToUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (char ch : s) {
        const uint8_t c = uint8_t(ch);
        // Bytes 0x80 … 0x9F go through the table at index c − 0x80; every other byte is already
        // its own code point.
        out.push_back(c >= 0x80 && c < 0xA0 ? Ansi80[c - 0x80] : char16_t(c));
    }
    return out;
}

void ResetTexts() {
    RecordSite(75001);
    // Clearing first means an entry absent from the built-ins stays empty until a language file
    // sets it.
    for (auto& t : TextTable)
        t.clear();
    for (int i = 0; i < BuiltinTextCount; ++i)
        TextTable[BuiltinTexts[i].first] = BuiltinTexts[i].second;
}

void ParseLanguageFile(const std::vector<uint8_t>& bytes) {
    RecordSite(75002);
    std::u16string text;
    // A leading FF FE marks little-endian UTF-16; an odd trailing byte is dropped. Anything else
    // is read as Windows-1252.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(char16_t(bytes[i] | bytes[i + 1] << 8));
    } else {
        text = Ansi1252ToUtf16(std::string(bytes.begin(), bytes.end()));
    }
    int32_t entry = -1;
    bool first = true;
    size_t start = 0;
    // Running to start == size lets the last line be handled without a closing newline.
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        const int32_t id = IdentifierOf(line);
        if (id >= 0) {
            entry = id;
            // A repeated identifier clears its entry, so the later block wins; lines before the
            // first identifier are ignored, since entry is still −1.
            TextTable[entry].clear();
            first = true;
        } else if (entry >= 0 && !(end == text.size() && line.empty())) {
            // Lines are joined with "~", the line-break mark: "~5\nA\nB" sets entry 5 to "A~B",
            // and a blank middle line gives "A~~B".
            if (!first) TextTable[entry] += u'~';
            TextTable[entry] += line;
            first = false;
        }
        start = end + 1;
    }
}

bool LoadLanguageFile(const std::string& path) {
    RecordSite(75003);
    if (!MassFileExists(path)) return false;
    TMassFileStream in(path, 0);
    ParseLanguageFile(in.ToMemoryStream(0, in.Size));
    const std::u16string product = Utf8ToUtf16(ProductName), version = Utf8ToUtf16(ProductVersion);
    // Entry 999 is the word set between product name and version; the title changes only when a
    // file loads.
    ApplicationTitle = product + u" " + TextTable[999] + u" " + version;
    VersionLine = TextTable[999] + u" " + version;
    return true;
}

void SetLanguage(const std::string& languageName) {
    RecordSite(75004);
    ResetTexts();
    // Lowered so the name matches in any case.
    const std::string name = Lower(languageName);
    std::string code;
    if (name == "slovak" || name == "slovensky")
        code = "SK";
    else if (name == "czech" || name == "cesky")
        code = "CZ";
    else if (name == "english")
        code = "EN";
    else if (name == "polski")
        code = "PL";
    // An unknown name or a missing file falls back to the Russian file; if that fails too, only
    // the built-in texts remain.
    if (code.empty() || !LoadLanguageFile(AppDir + "Languages\\Rollix" + code + ".txt"))
        LoadLanguageFile(AppDir + "Languages\\RollixRU.txt");
}

std::u16string Text(int32_t id) {
    return id >= 0 && id < TextCount ? TextTable[id] : std::u16string();
}

std::u16string ResolveReference(const std::u16string& text) {
    if (text.size() < 2 || text[0] != u'~' || text[1] < u'0' || text[1] > u'9') return text;
    int64_t n = 0;
    // The loop stops once n exceeds 999, so the value cannot overflow: "~1234" gives empty, and
    // "~12 x" gives entry 12.
    for (size_t i = 1; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n <= 999; ++i)
        n = n * 10 + (text[i] - u'0');
    return n <= 999 ? Text(int32_t(n)) : std::u16string();
}

std::u16string LevelTask(const std::string& levelFileName) {
    // Task, hint and title entries start at 300, 500 and 100, each offset by the level's catalogue
    // text number.
    return LevelEntry(levelFileName, 300, SpecialLevels.MainLevelTask);
}
std::u16string LevelHint(const std::string& levelFileName) {
    return LevelEntry(levelFileName, 500, SpecialLevels.MainLevelHint);
}
std::u16string LevelTitle(const std::string& levelFileName) {
    return LevelEntry(levelFileName, 100, -1);
}
