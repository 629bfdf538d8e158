// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's one HTTP request: a form POST over libcurl with time limits.
#pragma once

#include "game/WebRecords.h"

#include <cstddef>

// Connecting may take 10 s and the whole request 30 s; https checks the
// certificate and the host; redirects are not followed; only http and https
// are spoken. A 2xx status is ok; a body longer than maxBody bytes fails.
constexpr long HttpConnectSeconds = 10;
constexpr long HttpTotalSeconds = 30;
constexpr size_t MaxRecordsAnswer = 64;
// The body goes as a form unless another content type is named.
THttpAnswer HttpPost(const std::string& url, const std::string& body, size_t maxBody = MaxRecordsAnswer,
                     const char* contentType = "application/x-www-form-urlencoded");
