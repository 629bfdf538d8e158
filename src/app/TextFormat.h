// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Formatting of numbers, scores and times for the screen (8-bit text), and
// of names from files for a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string PadInt(int64_t n, int width);
// 1234567 → "1.234.567"
std::string FormatScore(int64_t n, int width);
// ticks of 10 ms → "m:ss.hh"
std::string FormatTime(int64_t ticks);
int DigitCount(int64_t n);
bool IsAllDigits(const std::string& text);

// The text with its control characters shown as "\xNN": C0 controls, DEL,
// the C1 controls (raw or UTF-8 encoded) and bytes that are no UTF-8. Names
// read from files go through it before they reach a terminal or the log, so
// that a name cannot move the cursor, retitle the window or clear the screen.
std::string PrintableText(std::string_view text);
