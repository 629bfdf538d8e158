// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The music player: the level's selected tracks play in turn, streamed from
// their Ogg Vorbis files a few buffers ahead of the ear, crossfading when the
// selection changes, paused with the game, at the music volume. It runs
// between frames (never inside a tick), draws no random number and touches
// nothing of the simulation; without an output it keeps its state and plays
// nothing.
#pragma once

#include "audio/MusicOutput.h"
#include "audio/OggStream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t MusicTrackCount = 12;
// How long a crossfade takes, in ms of unpaused play.
constexpr int32_t MusicFadeMs = 2000;
// One streaming buffer holds this many ms; this many are kept queued.
constexpr int32_t MusicBufferMs = 100;
constexpr int32_t MusicBuffersAhead = 4;
// A blocking pause (a level load) counts as at most this much fade time.
constexpr int32_t MusicMaxStepMs = 100;

// The file of track i (0 … 11) below the music folder: "Track 01.ogg" …
std::string MusicTrackFileName(int32_t track);

class TMusicPlayer {
  public:
    // Reads the file of a track; false when there is none.
    using TReadTrack = std::function<bool(int32_t track, std::vector<uint8_t>& bytes)>;
    TMusicPlayer(std::unique_ptr<TMusicOutput> output, TReadTrack read);
    ~TMusicPlayer();
    TMusicPlayer(const TMusicPlayer&) = delete;
    TMusicPlayer& operator=(const TMusicPlayer&) = delete;

    // The selected tracks, starting at the first selected one from first on.
    // The same selection again changes nothing; a new one that still holds
    // the track playing keeps it; otherwise the playing track fades out while
    // the new one fades in. No track selected fades to silence.
    void Select(const std::array<bool, MusicTrackCount>& flags, int32_t first);
    // Between frames: elapsedMs of real time has passed (at most
    // MusicMaxStepMs counts), the game is paused or not, and the volume
    // (0 … 1). Fades, refills the queues and sets the gains.
    void Update(int32_t elapsedMs, bool paused, float volume);

    // What is heard, for the game's log and the tests. The track being fed
    // (-1 none) and its fade (0 … 1); the track fading out and its fade.
    int32_t PlayingTrack() const;
    float PlayingFade() const;
    int32_t FadingTrack() const;
    float FadingFade() const;
    bool Paused() const { return WasPaused; }
    // Every track opened for play, in order (the last 64).
    const std::vector<int32_t>& Started() const { return StartedTracks; }
    // Frames decoded since the player was made.
    int64_t DecodedFrames() const { return Decoded; }
    TMusicOutput* Output() const { return Out.get(); }

  private:
    struct TVoice {
        uint32_t Id = 0;
        int32_t Track = -1;
        TOggStream Stream;
        int32_t Channels = 0, Rate = 0;
        float Fade = 0.0f;
        bool Dry = false; // no track left to feed it
    };
    std::unique_ptr<TVoice> StartVoice(int32_t track);
    bool OpenTrack(TVoice& v, int32_t track);
    void NoteStarted(int32_t track);
    int32_t NextTrack(int32_t after) const;
    void Feed(TVoice& v);
    void Free(std::unique_ptr<TVoice>& v);
    void SetGain(const TVoice& v, float volume);

    std::unique_ptr<TMusicOutput> Out;
    TReadTrack Read;
    std::array<bool, MusicTrackCount> Flags = {};
    std::unique_ptr<TVoice> Current, Fading;
    bool WasPaused = false;
    std::vector<int32_t> StartedTracks;
    std::vector<int16_t> Scratch;
    int64_t Decoded = 0;
};
