// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A ".ghost" file's header, read without the rest of the file (the run's
// length is all that ranking runs needs).
#pragma once

#include <cstddef>
#include <cstdint>

// "RXGH", the version (int32) and the tick count (int32).
constexpr size_t GhostHeaderSize = 12;

// The tick count the header gives; 0 when the bytes are no ghost header of
// this game's version, or fewer than GhostHeaderSize.
int32_t GhostHeaderTicks(const uint8_t* head, size_t size);
