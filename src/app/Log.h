// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's log: one line per message, to standard error unless a test or
// tool replaces the sink. Logged lines are not caught errors. Control
// characters in a line reach the sink escaped ("\x1B"), newlines too.
#pragma once

#include <functional>
#include <string>

using TLogSink = std::function<void(const std::string& line)>;

void LogLine(const std::string& line);
// Replaces the sink; an empty function restores standard error.
void SetLogSink(TLogSink sink);
