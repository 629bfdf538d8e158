// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// --profile-frame: run the level's first N ticks, then draw that tick's
// frame again and again in a real window and print what each pass of it
// costs, beside the cost of one full-screen textured pass.
#pragma once

#include "loop/CommandLine.h"

#include <iosfwd>

// Exit code: 0 printed, 1 no window, 2 bad input script, 3 the level cannot be loaded.
int RunFrameProfile(const TCommandLine& options, std::ostream& out, std::ostream& err);
