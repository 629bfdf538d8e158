// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// rollix-music: composes and renders the game's music, as the style files of
// STYLEDIR (content/music) say, into a folder laid out as the archive's
// "Music\" folder ("Track 01.ogg" …), Ogg Vorbis stereo.
//
//   rollix-music STYLEDIR OUTDIR [--table]
//
// --table prints each track's length, mood, loudness, peak and the step
// across its loop seam, measured on the decoded file (the largest step of
// either channel from the last frame to the first, beside the 99.9th
// percentile of the steps inside the track), and the seam's step before
// encoding.
#include "MusicGen.h"
#include "SoundGen.h"
#include "app/FileSave.h"
#include "audio/MusicPlayer.h"
#include "audio/OggDecode.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {
constexpr float Quality = 0.3f;

struct TMade {
    std::vector<uint8_t> Bytes;
    float RawSeam = 0.0f;
    std::string Error;
};
} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "--table")) {
        std::fprintf(stderr, "usage: rollix-music STYLEDIR OUTDIR [--table]\n");
        return 2;
    }
    TMusicBook book;
    if (const std::string error = book.Load(argv[1]); !error.empty()) {
        std::fprintf(stderr, "rollix-music: %s\n", error.c_str());
        return 1;
    }
    const fs::path out = argv[2];
    const bool table = argc == 4;
    const std::vector<TTrackInfo> infos = book.Infos();
    // Two tracks at a time: rendering and encoding take a core each.
    std::vector<TMade> made(infos.size());
    auto make = [&](size_t k) {
        const std::vector<float> pcm = RenderMusicTrack(book, k);
        made[k].Bytes = EncodeOggVorbis(pcm, 2, MusicRate, Quality);
        made[k].RawSeam = SeamStep(pcm);
        if (made[k].Bytes.empty()) made[k].Error = "the encoder refused the track";
    };
    for (size_t k = 0; k < infos.size(); k += 2) {
        std::thread second;
        if (k + 1 < infos.size()) second = std::thread(make, k + 1);
        make(k);
        if (second.joinable()) second.join();
    }
    std::error_code ec;
    fs::create_directories(out, ec);
    if (table)
        std::printf(
            "| File | Title | Mood | Levels | Key, tempo | Length | Loudness | Peak | Seam step | "
            "99.9 %% of steps | Seam before encoding |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (size_t k = 0; k < infos.size(); ++k) {
        const TTrackInfo& t = infos[k];
        const fs::path file = out / MusicTrackFileName(t.Number - 1);
        if (!made[k].Error.empty() || !SaveFileAtomic(file.string(), made[k].Bytes)) {
            std::fprintf(stderr, "rollix-music: cannot write %s: %s\n", file.c_str(),
                         made[k].Error.empty() ? "save failed" : made[k].Error.c_str());
            return 1;
        }
        if (!table) continue;
        TDecodedSample s;
        if (!DecodeOggBytes(made[k].Bytes.data(), made[k].Bytes.size(), s) || s.Channels != 2) {
            std::fprintf(stderr, "rollix-music: %s does not decode\n", file.c_str());
            return 1;
        }
        std::vector<float> pcm(s.Pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = float(s.Pcm[i]) / 32768.0f;
        std::printf(
            "| %s | %s | %s | %s | %s, %.0f bpm | %d:%04.1f (%d bars) | %.1f dB RMS | %.1f dBFS | %.4f | "
            "%.4f | %.4f |\n",
            MusicTrackFileName(t.Number - 1).c_str(), t.Title.c_str(), t.Mood.c_str(), t.Family.c_str(),
            t.Key.c_str(), double(t.Bpm), int(s.Frames / s.Rate / 60),
            std::fmod(double(s.Frames) / s.Rate, 60.0), t.Bars, double(LoudnessDb(pcm)),
            20.0 * std::log10(std::max(1e-9f, PeakLevel(pcm))), double(SeamStep(pcm)),
            double(StepQuantile(pcm, 0.999)), double(made[k].RawSeam));
    }
    return 0;
}
