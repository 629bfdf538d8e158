// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// rollix-manual README.md OUTDIR: the game's manual as one HTML page
// (OUTDIR/index.html), made from the README, with the pictures it shows
// copied beside it (OUTDIR/docs/…). The game opens it as its own web page.
//
// The README's Markdown is a small one: "#" headings, paragraphs, "-" lists,
// blocks indented by four spaces, "|" tables, pictures, links, `code`,
// **bold** and *emphasis*. Everything else is text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Escapes the four characters that matter in HTML text and in double-quoted attributes. Single
// quotes pass through, so every attribute built here uses double quotes.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only addresses of our own pages and the web: no scripts.
std::string SafeAddress(const std::string& url) {
    // Only addresses that begin exactly with "javascript:" or "data:" are replaced by "#". The
    // check is case-sensitive, and every other address passes through unchanged.
    if (url.rfind("javascript:", 0) == 0 || url.rfind("data:", 0) == 0) return "#";
    return url;
}

// Renders the inline Markdown of one block into HTML. When Pictures is set, each picture source
// found is appended to it, and main later copies those files.
class TInline {
  public:
    std::vector<std::string>* Pictures = nullptr;

    // Scans from left to right and tries code, picture, link and bold, in that order, at each
    // character. A marker with no closing partner falls through and is printed as escaped text.
    // Link labels and bold content are rendered again recursively; code text is not.
    std::string Render(const std::string& s) const {
        std::string out;
        size_t i = 0;
        while (i < s.size()) {
            const char c = s[i];
            if (c == '`') {
                // Example: "a `x<y` b" gives "a <code>x&lt;y</code> b".
                const size_t end = s.find('`', i + 1);
                if (end != std::string::npos) {
                    out += "<code>" + Escape(s.substr(i + 1, end - i - 1)) + "</code>";
                    i = end + 1;
                    continue;
                }
            }
            if (c == '!' && i + 1 < s.size() && s[i + 1] == '[') {
                size_t label = 0, target = 0;
                // Link starts from the "[" at i + 1. In "![Menu](docs/menu.png)" label is 6, so
                // alt is "Menu" and src is the text between "(" and ")".
                if (Link(s, i + 1, label, target)) {
                    const std::string alt = s.substr(i + 2, label - i - 2);
                    const std::string src = s.substr(label + 2, target - label - 2);
                    // The raw source is recorded before escaping, so the copy loop sees the path
                    // as it was written.
                    if (Pictures) Pictures->push_back(src);
                    out += "<figure><img src=\"" + Escape(SafeAddress(src)) + "\" alt=\"" + Escape(alt) +
                           "\"><figcaption>" + Escape(alt) + "</figcaption></figure>";
                    i = target + 1;
                    continue;
                }
            }
            if (c == '[') {
                size_t label = 0, target = 0;
                if (Link(s, i, label, target)) {
                    const std::string text = s.substr(i + 1, label - i - 1);
                    const std::string href = s.substr(label + 2, target - label - 2);
                    out += "<a href=\"" + Escape(SafeAddress(href)) + "\">" + Render(text) + "</a>";
                    i = target + 1;
                    continue;
                }
            }
            if (c == '*' && i + 1 < s.size() && s[i + 1] == '*') {
                // The content ends at the next "**" and is rendered again, so "**a `b`**" gives
                // "<strong>a <code>b</code></strong>".
                const size_t end = s.find("**", i + 2);
                if (end != std::string::npos) {
                    out += "<strong>" + Render(s.substr(i + 2, end - i - 2)) + "</strong>";
                    i = end + 2;
                    continue;
                }
            }
            out += Escape(std::string(1, c));
            ++i;
        }
        return out;
    }

  private:
    // "[label](target)" from at: the positions of "]" and ")".
    static bool Link(const std::string& s, size_t at, size_t& label, size_t& target) {
        // Takes the first "](" after at and the first ")" after that. A newline before "]("
        // rejects the link, so a label cannot span the joined lines of a paragraph.
        label = s.find("](", at);
        if (label == std::string::npos) return false;
        if (s.find('\n', at) < label) return false;
        target = s.find(')', label + 2);
        return target != std::string::npos;
    }
};

// Strips spaces and tabs from both ends; an all-blank string gives "".
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// "| a | b |" gives {"a", "b"}. One outer pipe is dropped from each side and the rest is split on
// '|', so every inner pipe starts a new cell.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string t = Trim(line);
    if (!t.empty() && t.front() == '|') t.erase(0, 1);
    if (!t.empty() && t.back() == '|') t.pop_back();
    std::stringstream in(t);
    std::string cell;
    while (std::getline(in, cell, '|'))
        cells.push_back(Trim(cell));
    return cells;
}

// A table separator row is non-blank and made only of '|', '-', ':' and spaces, such as
// "|---|:--:|".
bool Rule(const std::string& line) {
    const std::string t = Trim(line);
    return !t.empty() && t.find_first_not_of("|-: ") == std::string::npos;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rollix-manual README.md OUTDIR\n");
        return 2;
    }
    const fs::path readme = argv[1], out = argv[2];
    std::ifstream in(readme);
    if (!in) {
        std::fprintf(stderr, "rollix-manual: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    std::vector<std::string> pictures;
    TInline inl;
    inl.Pictures = &pictures;
    std::string body;
    size_t i = 0;
    // Each pass looks at the first unconsumed line and picks the block kind in a fixed order:
    // blank, heading, four-space block, table, list, and otherwise paragraph. Each branch moves i
    // past the lines it used.
    while (i < lines.size()) {
        const std::string& line = lines[i];
        if (Trim(line).empty()) {
            ++i;
            continue;
        }
        if (line[0] == '#') {
            // level is the number of leading '#'; the tag is capped at h6, so "####### x" still
            // gives an h6.
            const size_t level = line.find_first_not_of('#');
            const std::string text = Trim(line.substr(level));
            std::string id;
            // The id keeps ASCII letters and digits in lower case, drops other bytes and turns
            // each gap between words into one '-'. For example, "Keys & Mouse" becomes
            // "keys-mouse".
            for (char c : text)
                if (std::isalnum(static_cast<unsigned char>(c)))
                    id += char(std::tolower(static_cast<unsigned char>(c)));
                else if (c == ' ' && !id.empty() && id.back() != '-')
                    id += '-';
            const std::string h = std::to_string(std::min<size_t>(level, 6));
            body += "<h" + h + " id=\"" + id + "\">" + inl.Render(text) + "</h" + h + ">\n";
            ++i;
            continue;
        }
        // A line that starts with four spaces opens a <pre>. Each line loses those four spaces and
        // is escaped; lines shorter than four characters become empty lines.
        if (line.rfind("    ", 0) == 0) {
            body += "<pre>";
            while (i < lines.size() && (lines[i].rfind("    ", 0) == 0 || Trim(lines[i]).empty())) {
                // A blank line inside a block belongs to it only when the block goes on.
                if (Trim(lines[i]).empty() && (i + 1 >= lines.size() || lines[i + 1].rfind("    ", 0) != 0))
                    break;
                body += Escape(lines[i].size() >= 4 ? lines[i].substr(4) : "") + "\n";
                ++i;
            }
            body += "</pre>\n";
            continue;
        }
        // Trim(line) is non-empty here because blank lines were already skipped. A table needs a
        // '|' line with a separator row right below it. The separator itself emits nothing, and
        // rows go on while trimmed lines start with '|'. Without a separator the line falls
        // through to a paragraph.
        if (Trim(line)[0] == '|' && i + 1 < lines.size() && Rule(lines[i + 1])) {
            body += "<table>\n<tr>";
            for (const std::string& c : Cells(line))
                body += "<th>" + inl.Render(c) + "</th>";
            body += "</tr>\n";
            i += 2;
            while (i < lines.size() && !Trim(lines[i]).empty() && Trim(lines[i])[0] == '|') {
                body += "<tr>";
                for (const std::string& c : Cells(lines[i]))
                    body += "<td>" + inl.Render(c) + "</td>";
                body += "</tr>\n";
                ++i;
            }
            body += "</table>\n";
            continue;
        }
        // Once "- " opens a list, every following non-blank line belongs to it. A trimmed line
        // starting with "- " begins a new item, so nested items become flat siblings. Any other
        // line, even a heading or a four-space line, is joined to the current item with a space.
        if (line.rfind("- ", 0) == 0) {
            // A list, items and their indented continuation lines; nested
            // items (two spaces in) are kept as items of their own.
            body += "<ul>\n";
            std::string item;
            // Emits the pending item, if there is one, and clears it. It runs before each new item
            // and once after the last line.
            auto flush = [&] {
                if (!item.empty()) body += "<li>" + inl.Render(item) + "</li>\n";
                item.clear();
            };
            while (i < lines.size() && !Trim(lines[i]).empty()) {
                const std::string t = Trim(lines[i]);
                if (t.rfind("- ", 0) == 0) {
                    flush();
                    item = t.substr(2);
                } else {
                    item += " " + t;
                }
                ++i;
            }
            flush();
            body += "</ul>\n";
            continue;
        }
        std::string paragraph;
        // A paragraph stops at a blank line, a '#' line, a four-space line or a "- " line; '|'
        // lines do not stop it. It always takes at least the current line, since the earlier
        // branches claimed those stops. Lines stay joined by '\n', which HTML shows as spaces.
        while (i < lines.size() && !Trim(lines[i]).empty() && lines[i][0] != '#' &&
               lines[i].rfind("    ", 0) != 0 && lines[i].rfind("- ", 0) != 0) {
            paragraph += (paragraph.empty() ? "" : "\n") + lines[i];
            ++i;
        }
        const std::string rendered = inl.Render(paragraph);
        // A picture alone is a figure of its own, not a paragraph.
        const bool figure =
            rendered.rfind("<figure>", 0) == 0 && rendered.find("</figure>") + 9 == rendered.size();
        body += figure ? rendered + "\n" : "<p>" + rendered + "</p>\n";
    }

    // Errors from making the folder are ignored here; a failure shows up in the stream check after
    // writing.
    std::error_code ec;
    fs::create_directories(out, ec);
    std::ofstream page(out / "index.html");
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<title>Rollix manual</title>\n<style>\n"
         << "body{font-family:sans-serif;max-width:60em;margin:2em auto;padding:0 1em;line-height:1.5;"
            "background:#10122a;color:#e8e8f4}\n"
         << "a{color:#9fd0ff}h1,h2,h3{color:#ffdc6e}pre,code{background:#1d2140;border-radius:4px}"
            "pre{padding:.6em;overflow-x:auto}\n"
         << "table{border-collapse:collapse}td,th{border:1px solid #3a3f6a;padding:.2em .5em}\n"
         << "img{max-width:100%}figure{margin:1em 0}figcaption{font-size:.9em;color:#b8bcd8}\n"
         << "</style>\n</head>\n<body>\n"
         << body << "</body>\n</html>\n";
    if (!page) {
        std::fprintf(stderr, "rollix-manual: cannot write %s\n", (out / "index.html").c_str());
        return 1;
    }
    // The pictures the page shows, beside it under the same relative names.
    for (const std::string& p : pictures) {
        // Sources holding "://" or ".." are not copied, which skips web addresses and paths that
        // climb above the README's folder. Other pictures are copied from beside the README to the
        // same relative path under OUTDIR.
        if (p.find("://") != std::string::npos || p.find("..") != std::string::npos) continue;
        const fs::path from = readme.parent_path() / p, to = out / p;
        fs::create_directories(to.parent_path(), ec);
        // overwrite_existing lets a rerun refresh the pictures. A failed copy is only reported and
        // does not change the exit status.
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec)
            std::fprintf(stderr, "rollix-manual: %s is not copied: %s\n", p.c_str(), ec.message().c_str());
    }
    return 0;
}
