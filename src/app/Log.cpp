// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Log.h"

#include <cstdio>

namespace {
TLogSink& Sink() {
    static TLogSink sink;
    return sink;
}
} // namespace

void LogLine(const std::string& line) {
    if (Sink()) {
        Sink()(line);
        return;
    }
    std::fprintf(stderr, "rollix: %s\n", line.c_str());
}

void SetLogSink(TLogSink sink) {
    Sink() = std::move(sink);
}
