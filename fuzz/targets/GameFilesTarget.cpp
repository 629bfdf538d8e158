// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file ("RollixSettings.ini"), a run's ghost (".ghost") and the
// outbox of replays waiting to be sent ("ReplayUploads.txt"); an outbox read
// writes back to a text that reads again the same.
// Settings read keep every index and percentage inside its range and write
// back to a text that reads again the same; a ghost read has finite points
// and writes back to the same bytes.
#include "FuzzHarness.h"

#include "game/ReplayUpload.h"
#include "game/Settings.h"
#include "level/GhostTrack.h"

namespace {

void RunSettings(const std::vector<uint8_t>& input) {
    const TDisplayModeInfo desktop{1280, 1024, 24, 60, 0};
    const TSettings s = ParseSettings(std::string(input.begin(), input.end()), desktop);
    for (int32_t k : {s.KeybLeft, s.KeybRight, s.KeybTurbo, s.KeybJump})
        Expect(k >= 0 && k <= MaxKeyIndex, "a key index outside the key list");
    for (int32_t j : {s.JoyLeft, s.JoyRight, s.JoyTurbo, s.JoyJump, s.JoyMenu})
        Expect(j >= 0 && j <= MaxJoyIndex, "a joystick index outside the button list");
    Expect(s.TextureCompression >= 0 && s.TextureCompression <= MaxCompression,
           "a compression outside its range");
    Expect(s.MasterVolume >= 0 && s.MasterVolume <= MaxVolume && s.MusicVolume >= 0 &&
               s.MusicVolume <= MaxVolume,
           "a volume outside its range");
    Expect(s.ResolutionX >= 0 && s.ResolutionY >= 0, "a negative display size");
    const std::string text = SettingsText(s);
    const std::string again = SettingsText(ParseSettings(text, desktop));
    Expect(again == text, "settings written back read as others");
}

void RunGhost(const std::vector<uint8_t>& input) {
    TGhostTrack ghost;
    std::string why;
    if (!ghost.Read(input, why)) {
        Expect(!why.empty() && ghost.Ticks() == 0, "a refused ghost gives no reason or keeps ticks");
        return;
    }
    Expect(ghost.Ticks() <= TGhostTrack::MaxTicks, "a ghost holds more ticks than one may");
    for (int32_t t = 1; t <= ghost.Ticks(); t += 1 + ghost.Ticks() / 64)
        for (const TVec2& p : ghost.OutlineAt(t)) {
            ExpectFinite(p.X, "ghost point");
            ExpectFinite(p.Y, "ghost point");
        }
    const std::vector<uint8_t> written = ghost.Write();
    TGhostTrack again;
    Expect(again.Read(written, why) && again.Write() == written, "a ghost written back reads as another");
}

void RunOutbox(const std::vector<uint8_t>& input) {
    const std::vector<TWaitingUpload> runs = ReadUploadOutbox(std::string(input.begin(), input.end()));
    Expect(runs.size() <= TReplayUploader::MaxQueued, "an outbox holds more runs than may wait");
    const std::string text = WriteUploadOutbox(runs);
    Expect(WriteUploadOutbox(ReadUploadOutbox(text)) == text, "an outbox written back reads as another");
}

} // namespace

#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_SETTINGS)
ROLLIX_FUZZ_TARGET(settings, (TFuzzBudget{128, size_t(2) << 20}), RunSettings)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_GHOST)
ROLLIX_FUZZ_TARGET(ghost, (TFuzzBudget{64, size_t(1) << 20}), RunGhost)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_OUTBOX)
ROLLIX_FUZZ_TARGET(outbox, (TFuzzBudget{64, size_t(1) << 20}), RunOutbox)
#endif
