// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The level file with every section reader it calls. A level always ends
// with a player and finite positions; a file it accepted writes back to bytes
// that read again and write back the same.
#include "FuzzHarness.h"

#include "app/SiteTrace.h"
#include "level/Level.h"

namespace {

void CheckLevel(const TLevel& level) {
    Expect(!level.Loading, "the level is still loading after its file was read");
    Expect(level.Characters.Count() >= 1 && level.Player() != nullptr, "the level has no player");
    ExpectFinite(level.Header.GravityFactor, "gravity factor");
    ExpectFinite(level.Header.CameraStart.X, "camera start");
    ExpectFinite(level.Header.CameraStart.Y, "camera start");
    ExpectFinite(level.CameraX, "camera");
    ExpectFinite(level.CameraY, "camera");
    ExpectFinite(level.Zoom, "zoom");
    for (const auto& c : level.Characters.Items) {
        ExpectFinite(c->Centre.X, "character centre");
        ExpectFinite(c->Centre.Y, "character centre");
        for (const TRollixVertex& v : c->Vertices) {
            ExpectFinite(v.Pos.X, "character node");
            ExpectFinite(v.Pos.Y, "character node");
        }
    }
    for (const auto& w : level.Waters) {
        ExpectFinite(w->RestLevel, "water level");
        for (const TVec2& p : w->Outline) {
            ExpectFinite(p.X, "water outline");
            ExpectFinite(p.Y, "water outline");
        }
    }
}

void Run(const std::vector<uint8_t>& input) {
    const int32_t errors = ErrorCount;
    std::vector<uint8_t> written;
    {
        TLevel level;
        const bool ok = level.LoadFromBytes(input);
        ExpectNoCaughtError(errors, "level file");
        CheckLevel(level);
        if (!ok) return;
        written = WriteLevelBytes(level);
    }
    std::vector<uint8_t> again;
    {
        TLevel level;
        Expect(level.LoadFromBytes(written), "a level written from an accepted file does not read back");
        ExpectNoCaughtError(errors, "level file written back");
        CheckLevel(level);
        again = WriteLevelBytes(level);
    }
    Expect(again == written, "a level written from an accepted file reads back to other bytes");
}

} // namespace

ROLLIX_FUZZ_TARGET(level, (TFuzzBudget{256, size_t(96) << 20}), Run)
