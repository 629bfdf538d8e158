// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/MusicMan.h"

#include "app/Log.h"
#include "app/Paths.h"
#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "assets/MassFile.h"
#include "audio/AudioBackend.h"
#include "audio/SoundMan.h"

#include <algorithm>
#include <chrono>

TMusicMan MusicMan;
std::function<std::unique_ptr<TAudioBackend>(const std::string& device)> AudioDeviceOpener;
std::unique_ptr<TAudioBackend> AudioOutput;

namespace {

// Each record is one selected flag followed by five skipped bytes.
constexpr int32_t TrackRecordSize = 6;

// The millisecond count is cut to 32 bits. Tick's unsigned subtraction still gives the right
// difference across a wrap.
uint32_t SteadyMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

bool TLevelMusic::Read(TByteReader& in) {
    RecordSite(83001);
    CurrentMusic = in.ReadByte();
    const int32_t n = in.ReadInt32();
    // Each flag takes one byte, so n may not exceed the bytes left.
    if (in.ShortRead || n < 0 || n > in.Remaining()) return false;
    // Flags beyond the first MusicTrackCount are skipped. For example, n = 15 reads 12 flags and
    // skips 3, while with a smaller n the flags past n keep their values.
    const int32_t kept = std::min(n, MusicTrackCount);
    for (int32_t i = 0; i < kept; ++i)
        TrackFlags[size_t(i)] = in.ReadBool();
    in.Skip(n - kept);
    in.Skip(16);
    return !in.ShortRead;
}

void TLevelMusic::Write(TByteWriter& out) const {
    RecordSite(83002);
    out.WriteByte(CurrentMusic);
    // The full table is always written, so Read keeps every flag.
    out.WriteInt32(MusicTrackCount);
    for (bool f : TrackFlags)
        out.WriteBool(f);
    out.Pad(16);
}

bool TMusicMan::LoadTracks(TByteReader& in) {
    RecordSite(83003);
    const int32_t n = in.ReadInt32();
    // With 60 bytes left, for example, at most 60 / 6 = 10 track records are accepted.
    if (in.ShortRead || n < 0 || n > in.Remaining() / TrackRecordSize) return false;
    for (int32_t i = 0; i < n; ++i) {
        const bool selected = in.ReadBool();
        in.Skip(5);
        if (i < MusicTrackCount) Tracks[size_t(i)].Selected = selected;
    }
    in.Skip(32);
    return !in.ShortRead;
}

void TMusicMan::WriteTracks(TByteWriter& out) const {
    RecordSite(83004);
    out.WriteInt32(MusicTrackCount);
    for (const TMusicTrack& t : Tracks) {
        out.WriteBool(t.Selected);
        out.Pad(5);
    }
    out.Pad(32);
}

void TMusicMan::ApplyLevel(const TLevelMusic& level) {
    RecordSite(83005);
    for (size_t i = 0; i < Tracks.size(); ++i)
        Tracks[i].Selected = level.TrackFlags[i];
    CurrentMusic = level.CurrentMusic;
}

void TMusicMan::Create() {
    RecordSite(83009);
    // SoundMan is still null here during StartGameAudio, which makes the sound manager only after
    // Create.
    if (SoundMan) SoundMan->MasterVolume = 100.0f;
    Tracks = {};
    CurrentMusic = 0;
    StartAudio();
}

void TMusicMan::StartAudio() {
    RecordSite(83006);
    // The player goes before the output whose voices it may hold.
    Player.reset();
    AudioOutput.reset();
    // Without an opener, AudioOutput stays null and the player is handed a null output.
    if (AudioDeviceOpener) GuardErrors([&] { AudioOutput = AudioDeviceOpener(DeviceName); });
    MusicVolume = 1.0f;
    MusicFolder = AppDir + "Music\\";
    // The lambda keeps its own copy of the folder, so a later change to MusicFolder does not
    // redirect the player.
    const std::string folder = MusicFolder;
    Player = std::make_unique<TMusicPlayer>(AudioOutput ? AudioOutput->CreateMusicOutput() : nullptr,
                                            [folder](int32_t track, std::vector<uint8_t>& bytes) {
                                                const std::string path = folder + MusicTrackFileName(track);
                                                // A track whose file is missing or cannot be read
                                                // yields false.
                                                return MassFileExists(path) && MassFile.ReadFile(path, bytes);
                                            });
    // Clearing Ticked makes the next Tick count 0 ms instead of the time since an old LastTickMs.
    Ticked = false;
}

void TMusicMan::StopAudio() {
    RecordSite(83007);
    // The voices go before the device they play on.
    Player.reset();
    AudioOutput.reset();
}

void TMusicMan::Tick(bool paused) {
    RecordSite(83010);
    if (!Player) return;
    const uint32_t now = Clock ? Clock() : SteadyMs();
    // The gap is capped at 1000 ms, so a 3-second stall advances the player by only 1000.
    const int32_t elapsed = Ticked ? int32_t(std::min<uint32_t>(now - LastTickMs, 1000)) : 0;
    LastTickMs = now;
    Ticked = true;
    std::array<bool, MusicTrackCount> flags = {};
    for (size_t i = 0; i < Tracks.size(); ++i)
        flags[i] = Tracks[i].Selected;
    GuardErrors([&] {
        Player->Select(flags, CurrentMusic);
        // The gain is MusicVolume × VolumeSetting / 100, with the setting clamped to 0 … 100. For
        // example, 1.0 × 70 / 100 gives 0.7, and a setting of 150 gives 1.0.
        Player->Update(elapsed, paused, MusicVolume * float(std::clamp(VolumeSetting, 0, 100)) / 100.0f);
    });
}

void StartGameAudio() {
    RecordSite(83008);
    MusicMan.Create();
    BuildWobbleTable();
    // The master volume stays 100 until the settings hold one.
    SoundMan = std::make_unique<TSoundMan>(AudioOutput.get());
}

void FreeSoundMan() {
    if (!SoundMan) return;
    int32_t loaded = 0;
    for (const TSampleRecord& r : SoundMan->Samples)
        loaded += r.Loaded ? 1 : 0;
    LogLine("sound: " + std::to_string(SoundMan->NextKey - 1) + " sounds made, " + std::to_string(loaded) +
            " of " + std::to_string(SoundMan->Samples.size()) + " samples loaded, " +
            std::to_string(SoundMan->Missing.size()) + " names missing, " +
            (AudioOutput && AudioOutput->HasDevice() ? "through the device" : "without a device"));
    SoundMan.reset();
}

void FreeMusicMan() {
    // Only the player and the output are closed. The track table, the current music and the volume
    // settings stay.
    MusicMan.StopAudio();
}
