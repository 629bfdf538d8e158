// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// rollix-manpage: writes the game's manual page (section 6) from the same
// option table --help prints, so the two never disagree.
//
//   rollix-manpage OUT.6
#include "app/FileSave.h"
#include "app/Version.h"
#include "loop/CommandLine.h"

#include <cstdio>
#include <string>

namespace {

// Text for roff: backslashes and hyphens escaped, and a line that would
// start with a control character guarded.
std::string Roff(const std::string& text) {
    // Works byte by byte, so "a-b\c" becomes "a\-b\ec". roff prints \e as a backslash and \- as a
    // plain minus, which options copied from the page need.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // roff reads a line that starts with '.' or '\'' as a request, and the zero-width \& turns it
    // back into text. Only the start of the string is checked, so main turns help-text newlines
    // into spaces first.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// An option's usage with the option words bold and the arguments italic.
std::string RoffUsage(const std::string& usage) {
    // Splits on single spaces and keeps each word's leading '[' and trailing ']' outside the font
    // change. For example, "[--opt VALUE]" becomes "[\fB\-\-opt\fR \fIVALUE\fR]".
    std::string out;
    size_t start = 0;
    while (start < usage.size()) {
        size_t end = usage.find(' ', start);
        if (end == std::string::npos) end = usage.size();
        std::string word = usage.substr(start, end - start);
        std::string open, close;
        while (!word.empty() && (word.front() == '['))
            open += word.front(), word.erase(0, 1);
        while (!word.empty() && (word.back() == ']'))
            close.insert(0, 1, word.back()), word.pop_back();
        // Only words that start with "--" are bold. Every other word, single-dash ones included,
        // is set in italic as an argument.
        const bool option = word.rfind("--", 0) == 0;
        out += (out.empty() ? "" : " ") + Roff(open) + (option ? "\\fB" : "\\fI") + Roff(word) + "\\fR" +
               Roff(close);
        start = end + 1;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rollix-manpage OUT.6\n");
        return 2;
    }
    std::string page;
    // The .TH fields, in order: page title, section 6, an empty date, the source line carrying the
    // version, and the manual's heading.
    page += ".TH ROLLIX 6 \"\" \"Rollix " + std::string(ProductVersion) + "\" \"Games\"\n";
    page += ".SH NAME\nrollix \\- a soft\\-body physics platform game\n";
    page += ".SH SYNOPSIS\n.B rollix\n[\\fIoptions\\fR]\n";
    page += ".SH DESCRIPTION\n"
            "You steer a soft rubber ring \\(em a closed ring of nodes held together by springs \\(em "
            "that rolls, turbo\\-rolls and jumps, sticks to glue, and floats, swims or sinks by its "
            "material, through levels of spline\\-warped terrain with water, wind and lights.\n"
            ".PP\n"
            "Started without options, the game opens its start window, whose options choose the "
            "language (English, Czech, Slovak, Polish or Russian), the display mode, the sound device "
            "and the keys. Left and Right roll, Control is turbo, Up jumps only while the character "
            "carries a hiccup boost, Escape opens the game menu (whose EXIT LEVEL leads to the level "
            "choice) and F1 the level's help.\n";
    page += ".SH OPTIONS\n";
    // One .TP entry per OptionHelp row, in table order. The usage is the tag line, then the help
    // text follows as one roff line.
    for (size_t i = 0; i < OptionHelpCount; ++i) {
        page += ".TP\n" + RoffUsage(OptionHelp[i].Usage) + "\n";
        std::string text = OptionHelp[i].Text;
        for (char& c : text)
            if (c == '\n') c = ' ';
        page += Roff(text) + "\n";
    }
    // .I and .BR set paths and variable names in italic or alternating fonts. The '.' after ".BR
    // XDG_DATA_DIRS" is set roman, right against the name.
    page += ".SH FILES\n"
            ".TP\n.I Rollix.msf\n"
            "The game data. It is looked for in the program's folder, then in\n"
            ".I ../share/rollix\nbeside it, then in\n.I rollix\nunder each folder of\n"
            ".BR XDG_DATA_DIRS .\n"
            ".TP\n.I RollixSettings.ini\n"
            "The settings, in\n.I $XDG_CONFIG_HOME/rollix\n(by default\n.IR ~/.config/rollix ).\n"
            "Without a language in it, the game speaks the language of the locale.\n"
            ".TP\n.I MubDat.ini\n"
            "The players, their results and records, in\n.I $XDG_DATA_HOME/rollix\n(by default\n"
            ".IR ~/.local/share/rollix ),\nwith the saved replays under\n.IR Gbvs .\n";
    page += ".SH ENVIRONMENT\n"
            ".TP\n.B ROLLIX_HOME\nWhen set, the settings and the player data are kept in this folder.\n"
            ".TP\n.BR LC_ALL \", \" LC_MESSAGES \", \" LANG\n"
            "The first of them that is set chooses the language of a first start.\n"
            ".TP\n.B XDG_DATA_DIRS\nFolders searched for the game data.\n";
    // The whole page is saved in one call. A failed save gives exit status 1, and wrong arguments
    // give status 2.
    if (!SaveFileAtomic(argv[1], page.data(), page.size())) {
        std::fprintf(stderr, "rollix-manpage: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
