// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Log.h"

#include "app/TextFormat.h"

#include <cstdio>

namespace {
TLogSink& Sink() {
    static TLogSink sink;
    return sink;
}
} // namespace

void LogLine(const std::string& line) {
    // Lines name files, levels and players read from files: their control
    // characters are shown, never sent to the terminal.
    const std::string shown = PrintableText(line);
    if (Sink()) {
        Sink()(shown);
        return;
    }
    std::fprintf(stderr, "rollix: %s\n", shown.c_str());
}

void SetLogSink(TLogSink sink) {
    Sink() = std::move(sink);
}
