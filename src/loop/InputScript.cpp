// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "loop/InputScript.h"

#include "app/FileSave.h"
#include "app/InputState.h"
#include "app/SiteTrace.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <sstream>

namespace {
// Pairs a script name with a virtual key or mouse pseudo-key code.
struct TKeyName {
    const char* Name;
    int32_t Key;
};

// Both directions search this table in order: parsing compares names without regard to case, and
// writing takes the first entry whose key matches.
constexpr TKeyName KeyNames[] = {
    {"Backspace", Vk::Back},
    {"Tab", Vk::Tab},
    {"Enter", Vk::Return},
    {"Shift", Vk::Shift},
    {"Control", Vk::Control},
    {"Alt", Vk::Menu},
    {"Pause", Vk::Pause},
    {"Escape", Vk::Escape},
    {"Space", Vk::Space},
    {"PageUp", Vk::Prior},
    {"PageDown", Vk::Next},
    {"End", Vk::End},
    {"Home", Vk::Home},
    {"Left", Vk::Left},
    {"Up", Vk::Up},
    {"Right", Vk::Right},
    {"Down", Vk::Down},
    {"Insert", Vk::Insert},
    {"Delete", Vk::Delete},
    {"MouseLeft", KeyMouseLeft},
    {"MouseRight", KeyMouseRight},
    {"MouseMiddle", KeyMouseMiddle},
    {"WheelUp", KeyWheelUp},
    {"WheelDown", KeyWheelDown},
};

// Walks b up to its terminator and fails on the first differing letter, ignoring case. Extra
// characters in a also fail: "left" matches "Left", but "Lefty" does not.
bool SameName(const std::string& a, const char* b) {
    size_t n = 0;
    for (; b[n]; ++n)
        if (n >= a.size() || std::tolower((unsigned char)a[n]) != std::tolower((unsigned char)b[n]))
            return false;
    return n == a.size();
}

// A whole number without sign, decimal or 0x-hexadecimal, up to INT32_MAX.
bool ParseCount(const std::string& s, int64_t& value) {
    if (s.empty()) return false;
    int base = 10;
    size_t i = 0;
    // The size test needs at least one digit after the prefix, so "0x" alone is read as decimal
    // and fails on the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    }
    value = 0;
    for (; i < s.size(); ++i) {
        // Hex letters count only in base 16, so "1a" is rejected as a decimal number.
        int d = std::isdigit((unsigned char)s[i]) ? s[i] - '0'
                : base == 16 && std::isxdigit((unsigned char)s[i])
                    ? std::tolower((unsigned char)s[i]) - 'a' + 10
                    : -1;
        if (d < 0) return false;
        value = value * base + d;
        // The limit is checked after every digit, so the int64 value never grows far past
        // INT32_MAX: "2147483648" fails at its last digit.
        if (value > INT32_MAX) return false;
    }
    return true;
}
} // namespace

std::string KeyScriptName(int32_t key) {
    for (const TKeyName& k : KeyNames)
        if (k.Key == key) return k.Name;
    // Letter and digit keys whose codes are the ASCII uppercase letters and digits are written as
    // that single character.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
    if (key >= Vk::F1 && key <= Vk::F12) return "F" + std::to_string(key - Vk::F1 + 1);
    // Other keys by number, in hexadecimal so that no number reads as a digit key.
    char buf[16];
    // The "0x" form reads back through ParseCount's hexadecimal branch, so a written key parses to
    // the same code.
    std::snprintf(buf, sizeof buf, "0x%02X", unsigned(key));
    return buf;
}

int32_t KeyFromScriptName(const std::string& name) {
    RecordSite(11001);
    for (const TKeyName& k : KeyNames)
        if (SameName(name, k.Name)) return k.Key;
    // A single letter becomes its uppercase code, so "a" and "A" give the same key.
    if (name.size() == 1 && std::isalpha((unsigned char)name[0])) return std::toupper((unsigned char)name[0]);
    // A name of F followed by a digit is taken as a function key or nothing: "F13" and "F0" give
    // -1 rather than reaching the number branch. "F" alone is a letter.
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') && std::isdigit((unsigned char)name[1])) {
        int64_t n = 0;
        if (ParseCount(name.substr(1), n) && n >= 1 && n <= 12) return Vk::F1 + int32_t(n) - 1;
        return -1;
    }
    // A lone digit is the digit key's character code, not the number: "7" gives '7', so the key
    // numbered 7 must be written "07" or "0x07".
    if (name.size() == 1 && std::isdigit((unsigned char)name[0])) return name[0];
    int64_t n = 0;
    // Numbers name virtual keys and pseudo keys; 0 is no key.
    if (ParseCount(name, n) && n >= 1 && n < KeyTableSize) return int32_t(n);
    return -1;
}

bool ParseInputScript(const std::string& text, const std::string& fileName, TInputScript& script,
                      std::string& error) {
    RecordSite(11002);
    // On a failed parse the script keeps the events of the lines before the bad one.
    script.Events.clear();
    std::istringstream in(text);
    std::string line;
    int32_t lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // The trailing carriage return is dropped so that files with CRLF line ends parse like LF
        // files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto hash = line.find('#');
        // A '#' anywhere starts a comment, so a typed text can never contain '#'.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string tickText, action, keyText, extra;
        // A line with no words left, whether blank or only a comment, is skipped without error.
        if (!(words >> tickText)) continue;
        const std::string where = fileName + ":" + std::to_string(lineNo) + ": ";
        if (!(words >> action >> keyText)) {
            error = where + "expected \"TICK down|up KEY\"";
            return false;
        }
        if (words >> extra) {
            error = where + "unexpected \"" + extra + "\" after the key";
            return false;
        }
        int64_t tick = 0;
        // Tick 0 is refused because ticks count from 1.
        if (!ParseCount(tickText, tick) || tick < 1) {
            error =
                where + "tick \"" + tickText + "\" is not a number from 1 to " + std::to_string(INT32_MAX);
            return false;
        }
        TInputEvent event;
        event.Tick = int32_t(tick);
        if (action == "type") {
            // What a player types at a name entry, one word.
            if (keyText.size() > 64) {
                error = where + "a typed text is at most 64 bytes";
                return false;
            }
            // Type events keep Key 0 and Down false; only the text marks them.
            event.Typed = keyText;
            script.Events.push_back(event);
            continue;
        }
        if (action == "down") {
            event.Down = true;
        } else if (action != "up") {
            error = where + "\"" + action + "\" is neither down, up nor type";
            return false;
        }
        event.Key = KeyFromScriptName(keyText);
        if (event.Key < 0) {
            error = where + "unknown key \"" + keyText + "\"";
            return false;
        }
        script.Events.push_back(event);
    }
    // The stable sort keeps events of one tick in file order, which ApplyScriptTick then follows.
    std::stable_sort(script.Events.begin(), script.Events.end(),
                     [](const TInputEvent& a, const TInputEvent& b) { return a.Tick < b.Tick; });
    return true;
}

bool LoadInputScript(const std::string& path, TInputScript& script, std::string& error) {
    RecordSite(11003);
    auto bytes = LoadPlainFile(path);
    if (!bytes) {
        error = path + ": cannot be read";
        return false;
    }
    // A script is a few lines; a huge file is a mistake, not a script.
    if (bytes->size() > 64u * 1024u * 1024u) {
        error = path + ": too large for an input script";
        return false;
    }
    return ParseInputScript(std::string(bytes->begin(), bytes->end()), path, script, error);
}

// Each event becomes one line that ParseInputScript reads back to an equal event. Comments and the
// original spelling are lost: "left" is written "Left", and "0x41" is written "A".
std::string WriteInputScript(const TInputScript& script) {
    std::string out;
    for (const TInputEvent& e : script.Events)
        out += std::to_string(e.Tick) +
               (!e.Typed.empty() ? " type " + e.Typed : (e.Down ? " down " : " up ") + KeyScriptName(e.Key)) +
               "\n";
    return out;
}

void ApplyScriptTick(const TInputScript& script, size_t& next, int32_t tick) {
    const std::vector<TInputEvent>& events = script.Events;
    // Events of ticks before the given one are passed over unapplied, so a caller that skips ticks
    // drops their events.
    while (next < events.size() && events[next].Tick < tick)
        ++next;
    for (; next < events.size() && events[next].Tick == tick; ++next) {
        const TInputEvent& e = events[next];
        if (e.Typed.empty()) {
            SetKey(e.Key, e.Down);
            continue;
        }
        // UTF-8 to code points; a damaged sequence types nothing more.
        for (size_t i = 0; i < e.Typed.size();) {
            const unsigned char c = static_cast<unsigned char>(e.Typed[i]);
            // The lead byte fixes the length: 0xxxxxxx is 1 byte, 110xxxxx is 2, 1110xxxx is 3 and
            // 11110xxx is 4. A continuation byte or 11111xxx gives 0, and so does a sequence cut
            // short at the end, which stops the text.
            const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            if (n == 0 || i + size_t(n) > e.Typed.size()) break;
            // The mask keeps the lead byte's payload bits. For "é" = C3 A9: n = 2, so 0xC3 & 0x1F
            // = 0x03, then (0x03 << 6) | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9.
            uint32_t cp = n == 1 ? c : c & (0x7F >> n);
            for (int k = 1; k < n; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(e.Typed[i + size_t(k)]) & 0x3F);
            TypeCharacter(cp);
            i += size_t(n);
        }
    }
}
