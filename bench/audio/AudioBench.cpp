// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sound: whole-file decoding (MB of PCM a second), the preload of the
// samples Zestars may play (time and PCM memory), the decoded sound each
// shipped level keeps loaded, and the per-tick update of 64 playing sounds. The output is OpenAL's null
// driver.
#include "SoundGen.h"
#include "app/InputState.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/Random.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "audio/MusicMan.h"
#include "audio/OggDecode.h"
#include "audio/OggStream.h"
#include "audio/SoundMan.h"
#include "audio_al/AlAudio.h"
#include "game/GameMan.h"
#include "level/Mechanics.h"
#include "loop/GameHooks.h"
#include "loop/MainLoop.h"
#include "render/NullRenderBackend.h"
#include "render/RenderContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

std::unique_ptr<TAlAudioBackend>& NullDevice() {
    static std::unique_ptr<TAlAudioBackend> device = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        return OpenAudioDevice("");
    }();
    return device;
}

void BM_DecodeOgg(benchmark::State& state) {
    // Five seconds of stereo at 44.1 kHz: a tone sweep over noise.
    const int32_t rate = 44100, frames = rate * 5;
    std::vector<float> pcm(size_t(frames) * 2);
    uint32_t noise = 1;
    for (int32_t i = 0; i < frames; ++i) {
        noise = noise * 1103515245u + 12345u;
        const float t = float(i) / float(rate);
        pcm[size_t(i) * 2] = 0.4f * std::sin(6.2831853f * (300.0f + 200.0f * t) * t);
        pcm[size_t(i) * 2 + 1] = 0.1f * (float(noise >> 16) / 32768.0f - 1.0f);
    }
    const std::vector<uint8_t> ogg = EncodeOggVorbis(pcm, 2, rate, 0.4f);
    TDecodedSample s;
    for (auto _ : state) {
        if (!DecodeOggBytes(ogg.data(), ogg.size(), s)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(s.Pcm.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.Pcm.size()) * 2);
    state.counters["ogg_KB"] = double(ogg.size()) / 1024.0;
}
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond);

// The names Zestars may play, from the shipped level.
std::vector<std::string> ZestarsSampleNames() {
    static std::vector<std::string> names = [] {
        InitAppDir(ROLLIX_BUILD_DIR);
        SetLogSink([](const std::string&) {});
        MassFile.Create();
        TexLib.LoadLibrary();
        CreateMechanics();
        InstallGameHooks();
        std::vector<std::string> n;
        if (GameHooks.LoadLevel && GameHooks.LoadLevel("Zestars.map") && CurrentLevel)
            n = CurrentLevel->SoundLink.SampleNames();
        ResetGame();
        return n;
    }();
    return names;
}

void BM_PreloadZestars(benchmark::State& state) {
    const std::vector<std::string> names = ZestarsSampleNames();
    if (names.empty()) {
        state.SkipWithError("Zestars cannot be loaded (build the content)");
        return;
    }
    TAudioBackend* out = NullDevice().get();
    if (!out) {
        state.SkipWithError("no null device");
        return;
    }
    double pcm = 0.0;
    int32_t loaded = 0;
    for (auto _ : state) {
        TSoundMan man(out);
        man.PrepareForLevels({names});
        state.PauseTiming();
        pcm = 0.0;
        loaded = 0;
        for (const TSampleRecord& r : man.Samples)
            if (r.Loaded) {
                pcm += double(r.Frames) * r.Channels * 2;
                ++loaded;
            }
        state.ResumeTiming();
    }
    state.counters["samples"] = loaded;
    state.counters["pcm_MB"] = pcm / (1024.0 * 1024.0);
}
BENCHMARK(BM_PreloadZestars)->Unit(benchmark::kMillisecond);

// The samples each shipped level lists for its preload, by level.
const std::vector<std::pair<std::string, std::vector<std::string>>>& LevelSampleNames() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> levels = [] {
        ZestarsSampleNames(); // the archive is open
        InstallGameHooks();
        std::vector<std::pair<std::string, std::vector<std::string>>> list;
        for (const auto& file : MassFile.Files)
            for (const auto& dir : file->Dirs)
                for (const TMassFileHeader& f : dir.Files) {
                    const std::string& name = f.StoredName;
                    if (name.size() < 5 || UpperAnsi(name.substr(name.size() - 4)) != ".MAP") continue;
                    if (GameHooks.LoadLevel(name) && CurrentLevel)
                        list.emplace_back(name.substr(0, name.size() - 4),
                                          CurrentLevel->SoundLink.SampleNames());
                }
        ResetGame();
        return list;
    }();
    return levels;
}

// The decoded sound each shipped level keeps loaded when it is loaded alone
// ("<level> KB", 16-bit PCM), the largest of them, and the whole library
// decoded (what stays loaded once every level has been played, at most).
void BM_LevelSampleMemory(benchmark::State& state) {
    const auto& levels = LevelSampleNames();
    TAudioBackend* out = NullDevice().get();
    if (levels.empty() || !out) {
        state.SkipWithError("no levels (build the content) or no null device");
        return;
    }
    std::vector<int64_t> bytes(levels.size(), 0);
    int64_t library = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < levels.size(); ++i) {
            TSoundMan man(out);
            man.PrepareForLevels({levels[i].second});
            bytes[i] = man.LoadedBytes();
        }
        TSoundMan all(out);
        for (size_t i = 0; i < all.Samples.size(); ++i)
            all.UploadSample(int32_t(i));
        library = all.LoadedBytes();
    }
    int64_t largest = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        state.counters[levels[i].first + " KB"] = double(bytes[i]) / 1024.0;
        largest = std::max(largest, bytes[i]);
    }
    state.counters["largest level KB"] = double(largest) / 1024.0;
    state.counters["library KB"] = double(library) / 1024.0;
    state.counters["budget KB"] = double(DefaultSampleMemoryBudget) / 1024.0;
}
BENCHMARK(BM_LevelSampleMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Update64Sounds(benchmark::State& state) {
    const std::vector<std::string> names = ZestarsSampleNames();
    TAudioBackend* out = NullDevice().get();
    if (names.empty() || !out) {
        state.SkipWithError("no content or no null device");
        return;
    }
    BuildWobbleTable();
    FillRandomTable();
    TSoundMan man(out);
    int32_t k = 0;
    for (const std::string& n : {"FX\\dazd.ogg", "Water\\Bublina vo vode.ogg", "Acid\\Acid Hukot vody.ogg"})
        for (int32_t i = 0; i < 22 && k < 64; ++i, ++k) {
            TMySound* s =
                man.CreateLoopSoundByName(n, {float(k % 8) * 120.0f - 400.0f, float(k / 8) * 90.0f - 300.0f});
            if (!s) {
                state.SkipWithError("a sample is missing");
                return;
            }
            s->Wobble = uint8_t(k % 2);
            s->PitchFactor = 0.9f + 0.01f * float(k % 20);
            s->Play();
        }
    int32_t tick = 0;
    for (auto _ : state) {
        ++tick;
        man.Update({300.0f * std::sin(float(tick) * 0.01f), 0.0f}, 1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
    state.counters["sounds"] = double(man.LoopSounds.size());
}
BENCHMARK(BM_Update64Sounds)->Unit(benchmark::kMicrosecond);

// The music's decoder: a track from the archive streamed in the player's
// 100 ms pieces. "audio s/s" is seconds of music decoded per second: its
// inverse is the share of a core the music's decoding takes while it plays.
void BM_MusicStreamDecode(benchmark::State& state) {
    ZestarsSampleNames(); // the archive is open
    std::vector<uint8_t> bytes;
    const std::string path = AppDir + "Music\\" + MusicTrackFileName(0);
    if (!MassFileExists(path) || !MassFile.ReadFile(path, bytes)) {
        state.SkipWithError("no music in the archive (build the content)");
        return;
    }
    TOggStream stream;
    if (!stream.Open(bytes)) {
        state.SkipWithError("the track does not open");
        return;
    }
    const int32_t piece = stream.Rate * MusicBufferMs / 1000;
    std::vector<int16_t> pcm(size_t(piece) * size_t(stream.Channels));
    int64_t frames = 0;
    for (auto _ : state) {
        int32_t n = stream.Read(pcm.data(), piece);
        if (n == 0) {
            stream.Rewind();
            n = stream.Read(pcm.data(), piece);
        }
        frames += n;
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["audio s/s"] =
        benchmark::Counter(double(frames) / stream.Rate, benchmark::Counter::kIsRate);
    // Time over audio seconds, in percent.
    state.counters["core %"] = benchmark::Counter(double(frames) / stream.Rate / 100.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MusicStreamDecode)->Unit(benchmark::kMicrosecond);

// A frame of Zestars as the main loop makes it (one tick, the music's turn,
// the frame drawn by the null renderer) with the music streaming to
// OpenAL's null driver (1), which plays in real time, against none (0).
void BM_ZestarsFrameMusic(benchmark::State& state) {
    if (ZestarsSampleNames().empty()) {
        state.SkipWithError("Zestars cannot be loaded (build the content)");
        return;
    }
    const bool music = state.range(0) != 0;
    setenv("ALSOFT_DRIVERS", "null", 1);
    AudioDeviceOpener = [](const std::string&) -> std::unique_ptr<TAudioBackend> {
        return OpenAudioDevice("");
    };
    StartGameAudio();
    InitRenderContext(std::make_unique<TNullRenderBackend>());
    ScreenWidth = 1024;
    ScreenHeight = 768;
    InstallGameHooks();
    FillRandomTable();
    Seed(100);
    if (!GameHooks.LoadLevel("Zestars.map") || !LoopLevel) {
        state.SkipWithError("Zestars does not load");
        return;
    }
    SetKey(Vk::Right, true);
    int64_t frames = 0;
    for (auto _ : state) {
        RunOneTick(*LoopLevel);
        Seed(100);
        if (music) MusicMan.Tick();
        DrawFrame(*LoopLevel);
        if (++frames % 900 == 0) {
            state.PauseTiming();
            CurrentLevel->RestartLevel(false, false);
            state.ResumeTiming();
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    if (music && MusicMan.Player)
        state.counters["music s"] = double(MusicMan.Player->DecodedFrames()) / 32000.0; // the tracks' rate
    SetKey(Vk::Right, false);
    ResetGame();
    FreeSoundMan();
    FreeMusicMan();
    ReleaseRenderContext();
}
BENCHMARK(BM_ZestarsFrameMusic)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

} // namespace
