// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/MusicPlayer.h"

#include "app/SiteTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr size_t StartedKept = 64;
} // namespace

std::string MusicTrackFileName(int32_t track) {
    char name[32];
    std::snprintf(name, sizeof name, "Track %02d.ogg", int(std::clamp(track, 0, 98)) + 1);
    return name;
}

TMusicPlayer::TMusicPlayer(std::unique_ptr<TMusicOutput> output, TReadTrack read)
    : Out(std::move(output)), Read(std::move(read)) {}

TMusicPlayer::~TMusicPlayer() {
    Free(Current);
    Free(Fading);
}

int32_t TMusicPlayer::PlayingTrack() const {
    return Current ? Current->Track : -1;
}
float TMusicPlayer::PlayingFade() const {
    return Current ? Current->Fade : 0.0f;
}
int32_t TMusicPlayer::FadingTrack() const {
    return Fading ? Fading->Track : -1;
}
float TMusicPlayer::FadingFade() const {
    return Fading ? Fading->Fade : 0.0f;
}

int32_t TMusicPlayer::NextTrack(int32_t after) const {
    for (int32_t step = 1; step <= MusicTrackCount; ++step) {
        const int32_t t = ((after + step) % MusicTrackCount + MusicTrackCount) % MusicTrackCount;
        if (Flags[size_t(t)]) return t;
    }
    return -1;
}

void TMusicPlayer::Free(std::unique_ptr<TVoice>& v) {
    if (!v) return;
    if (Out && v->Id != 0) Out->DeleteVoice(v->Id);
    v.reset();
}

bool TMusicPlayer::OpenTrack(TVoice& v, int32_t track) {
    std::vector<uint8_t> bytes;
    if (!Read || !Read(track, bytes)) return false;
    TOggStream& s = v.Stream;
    if (!s.Open(std::move(bytes))) return false;
    // A voice's queue holds one format: a track in another is passed over.
    if (v.Channels != 0 && (s.Channels != v.Channels || s.Rate != v.Rate)) return false;
    v.Channels = s.Channels;
    v.Rate = s.Rate;
    v.Track = track;
    NoteStarted(track);
    return true;
}

void TMusicPlayer::NoteStarted(int32_t track) {
    if (StartedTracks.size() >= StartedKept) StartedTracks.erase(StartedTracks.begin());
    StartedTracks.push_back(track);
}

std::unique_ptr<TMusicPlayer::TVoice> TMusicPlayer::StartVoice(int32_t track) {
    RecordSite(83101);
    if (!Out || track < 0) return nullptr;
    auto v = std::make_unique<TVoice>();
    // A missing or broken file passes to the next selected track.
    bool opened = false;
    for (int32_t tries = 0; tries < MusicTrackCount && track >= 0 && !opened; ++tries) {
        opened = OpenTrack(*v, track);
        if (!opened) track = NextTrack(track);
    }
    if (!opened) return nullptr;
    v->Id = Out->CreateVoice();
    if (v->Id == 0) return nullptr;
    Out->SetVoiceGain(v->Id, 0.0f);
    return v;
}

void TMusicPlayer::Select(const std::array<bool, MusicTrackCount>& flags, int32_t first) {
    RecordSite(83102);
    if (flags == Flags) return;
    Flags = flags;
    const bool any = std::find(flags.begin(), flags.end(), true) != flags.end();
    // The track playing goes on when the new selection holds it.
    if (Current && any && Flags[size_t(Current->Track)]) return;
    // A selection back to the track fading out turns it round.
    if (Fading && any && Flags[size_t(Fading->Track)]) {
        std::swap(Current, Fading);
        return;
    }
    Free(Fading);
    Fading = std::move(Current);
    if (!any) return;
    const int32_t start = Flags[size_t(std::clamp(first, 0, MusicTrackCount - 1))]
                              ? std::clamp(first, 0, MusicTrackCount - 1)
                              : NextTrack(std::clamp(first, 0, MusicTrackCount - 1));
    Current = StartVoice(start);
}

void TMusicPlayer::Feed(TVoice& v) {
    Out->TakePlayedBuffers(v.Id);
    const int32_t frames = std::max(1, v.Rate * MusicBufferMs / 1000);
    // Never more than the buffers ahead in one go, whatever the output says
    // it holds.
    for (int32_t queued = 0;
         !v.Dry && queued < MusicBuffersAhead && Out->QueuedBuffers(v.Id) < MusicBuffersAhead; ++queued) {
        Scratch.resize(size_t(frames) * size_t(v.Channels));
        int32_t got = 0;
        // The end of a track goes straight on into the next selected one
        // (the same one again when it is alone: the tracks loop seamlessly).
        while (got < frames) {
            const int32_t n = v.Stream.Read(Scratch.data() + size_t(got) * size_t(v.Channels), frames - got);
            got += n;
            if (n > 0) continue;
            // A track fading out goes round on itself: the new selection
            // is not its own.
            const int32_t next = &v == Fading.get() ? v.Track : NextTrack(v.Track);
            bool opened = false;
            for (int32_t tries = 0, t = next; tries < MusicTrackCount && t >= 0 && !opened; ++tries) {
                // The same track again needs no new file.
                if (t == v.Track && v.Stream.Rewind()) {
                    NoteStarted(t);
                    opened = true;
                } else {
                    opened = OpenTrack(v, t);
                }
                if (!opened) t = NextTrack(t);
            }
            // Nothing left that plays: what was decoded plays out.
            if (!opened) {
                v.Dry = true;
                break;
            }
        }
        Decoded += got;
        if (got == 0 || !Out->QueueBuffer(v.Id, v.Channels, v.Rate, Scratch.data(), got)) {
            v.Dry = true;
            break;
        }
    }
}

void TMusicPlayer::SetGain(const TVoice& v, float volume) {
    // Equal power: two unrelated tracks halfway through a fade sound as loud
    // as one.
    const float fade = std::clamp(v.Fade, 0.0f, 1.0f);
    Out->SetVoiceGain(v.Id, std::clamp(volume, 0.0f, 1.0f) * std::sin(fade * 1.5707963f));
}

void TMusicPlayer::Update(int32_t elapsedMs, bool paused, float volume) {
    RecordSite(83103);
    if (!Out) return;
    if (paused) {
        if (!WasPaused)
            for (TVoice* v : {Current.get(), Fading.get()})
                if (v) Out->PauseVoice(v->Id);
        WasPaused = true;
        return;
    }
    WasPaused = false;
    const float step = float(std::clamp(elapsedMs, 0, MusicMaxStepMs)) / float(MusicFadeMs);
    if (Current) Current->Fade = std::min(1.0f, Current->Fade + step);
    if (Fading) {
        Fading->Fade -= step;
        if (Fading->Fade <= 0.0f) Free(Fading);
    }
    for (TVoice* v : {Current.get(), Fading.get()}) {
        if (!v) continue;
        Feed(*v);
        SetGain(*v, volume);
        // Started, resumed after a pause, or restarted after running dry
        // (a load that kept the frames away longer than the queue lasts).
        if (Out->QueuedBuffers(v->Id) > 0 && !Out->VoicePlaying(v->Id)) Out->PlayVoice(v->Id);
    }
    // A voice with nothing left to play is done.
    if (Current && Current->Dry && Out->QueuedBuffers(Current->Id) == 0) Free(Current);
}
