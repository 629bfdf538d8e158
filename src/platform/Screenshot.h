// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// --screenshot: run the level's first N ticks, draw that tick's frame in a
// real window and save it as a PNG file.
#pragma once

#include "loop/CommandLine.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Saves GL's read-back (RGBA rows bottom-up) as an RGB PNG, rows top-down.
// False when the size does not match the pixels or the file cannot be written.
bool SaveScreenshot(const std::string& path, int32_t width, int32_t height,
                    const std::vector<uint8_t>& rgbaBottomUp);
// Reads the drawn frame (width × height from the bottom left) and saves it the same way.
bool SaveFramePicture(const std::string& path, int32_t width, int32_t height);

class TGameWindow;
class TSdlVideo;
struct TInputScript;

// The start of a scripted run drawn in a real window (--screenshot,
// --profile-frame): the input script read, a window of the asked size
// without vsync, GL ready and the view sized to the window. 0, or the exit
// code (1 no window, 2 bad input script) with the error told.
int OpenScriptedWindow(const TCommandLine& options, const char* purpose, TInputScript& script,
                       TSdlVideo& video, TGameWindow& window, std::ostream& err);

// The whole run. Exit code: 0 saved, 1 no window or file, 2 bad input script,
// 3 the level cannot be loaded.
int RunScreenshot(const TCommandLine& options, std::ostream& out, std::ostream& err);
