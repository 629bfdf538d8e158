// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SiteTrace.h"

#include "app/FileSave.h"
#include "app/GameState.h"
#include "app/Log.h"
#include "app/Paths.h"

// WriteErrorLog reads all SiteRingSize entries from SiteIndex onward, wrapping around.
int32_t SiteRing[SiteRingSize];
int32_t SiteIndex = 0;
int32_t LastSite = 0;
bool TraceFrozen = false;
int32_t ErrorCount = 0;
bool LogWritten = false;

namespace {
TFatalErrorHandler& FatalHandler() {
    static TFatalErrorHandler h;
    return h;
}
std::function<void()>& StopTimer() {
    static std::function<void()> h;
    return h;
}
} // namespace

void SetFatalErrorHandler(TFatalErrorHandler handler) {
    FatalHandler() = std::move(handler);
}
void SetStopTimerHandler(std::function<void()> handler) {
    StopTimer() = std::move(handler);
}

std::string ErrorLogPath() {
    return UserDataDir() + "Rollix_Error.txt";
}

// The first nine errors each try to write the trace; LogWritten lets only the first call write it.
// The tenth stops the timer, asks the loop to quit, logs and calls the fatal handler. Later errors
// do nothing.
void HandleError() {
    try {
        TraceFrozen = true;
        ErrorCount += 1;
        if (ErrorCount > 9) {
            // Ending here would skip the shutdown that gives the display its
            // mode back; the loop ends the game instead, once.
            if (ErrorCount > 10) return;
            if (StopTimer()) StopTimer()();
            QuitRequested = true;
            std::string message = "Error " + std::to_string(LastSite);
            LogLine(message);
            if (FatalHandler()) FatalHandler()(message);
            return;
        }
        WriteErrorLog(ErrorLogPath(), "");
    } catch (...) {
        // The error handler is the last line of defence: it never throws.
    }
}

bool TooManyErrors() {
    return ErrorCount > 9;
}

void WriteErrorLog(const std::string& path, const std::string& extra) {
    // Set before writing, so a failed write is not tried again until ResetSiteTrace.
    if (LogWritten) return;
    LogWritten = true;
    try {
        // The trace text: the last site, the extra text, then the ring's entries comma-separated,
        // with "\r\n" line ends.
        std::string text = "Last Err_Site: " + std::to_string(LastSite) + "\r\n";
        text += "plusstring: " + extra + "\r\n";
        int32_t i = SiteIndex;
        for (int n = 0; n < SiteRingSize; ++n) {
            text += std::to_string(SiteRing[i]) + ",";
            if (++i > SiteRingSize - 1) i = 0;
        }
        if (!SaveFileAtomic(path, text.data(), text.size()))
            LogLine("could not write the error trace " + path);
    } catch (...) {
    }
}

// Back to the start-of-run state: an empty ring, no errors, and the trace may be written again.
void ResetSiteTrace() {
    for (int32_t& s : SiteRing)
        s = 0;
    SiteIndex = 0;
    LastSite = 0;
    TraceFrozen = false;
    ErrorCount = 0;
    LogWritten = false;
}
