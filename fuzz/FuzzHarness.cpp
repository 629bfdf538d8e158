// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzHarness.h"

#include "app/FileSave.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "assets/MassFile.h"
#include "assets/PictureWrite.h"
#include "assets/TexLib.h"
#include "physics/Figure.h"
#include "physics/FigureFile.h"
#include "world/Mesh.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <unistd.h>

namespace fs = std::filesystem;

// A function-local static, so the list exists on its first call whatever the order in which static
// objects are initialized; it holds pointers to targets and does not own them.
std::vector<const TFuzzTarget*>& FuzzTargets() {
    static std::vector<const TFuzzTarget*> targets;
    return targets;
}

// ---- The allocation budget ----
//
// With a sanitizer's allocator the hooks below see every allocation and
// release (operator new and the C libraries' malloc alike) and keep the bytes
// held since the input began; without one, operator new still refuses a
// single request over the budget.

extern "C" {
// Weak declarations: without a sanitizer runtime both names are null, and RunFuzzInput installs
// the hooks only when both are present.
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));
}

namespace {
// Counting gates every check, so allocations outside a run, and those made while reporting a
// failure, are never charged.
std::atomic<bool> Counting{false};
std::atomic<int64_t> Held{0};
std::atomic<int64_t> Budget{0};
const char* CurrentTarget = "?";
std::string InputLabel;

// Counting is cleared first so that the allocations fprintf may make do not re-enter the hooks and
// recurse into OverBudget.
[[noreturn]] void OverBudget(int64_t wanted) {
    Counting = false;
    std::fprintf(stderr,
                 "rollix-fuzz: %s: allocation over budget: %lld bytes held or asked for, the input justifies "
                 "%lld%s%s\n",
                 CurrentTarget, (long long)wanted, (long long)Budget.load(), InputLabel.empty() ? "" : " — ",
                 InputLabel.c_str());
    std::abort();
}

void MallocHook(const volatile void*, size_t n) {
    if (!Counting.load(std::memory_order_relaxed)) return;
    // fetch_add returns the value before the addition, so n is added again to get the total that
    // includes this request.
    const int64_t now = Held.fetch_add(int64_t(n), std::memory_order_relaxed) + int64_t(n);
    if (now > Budget.load(std::memory_order_relaxed)) OverBudget(now);
}

void FreeHook(const volatile void* p) {
    if (!Counting.load(std::memory_order_relaxed) || !p) return;
    // The free hook is not given a size, so the block's size is asked of the sanitizer; null
    // releases are ignored.
    Held.fetch_sub(int64_t(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

void* Allocate(std::size_t n) {
    // Checked before malloc, so an oversized request never reaches the allocator: with a budget of
    // 1,000 and 900 held, a request for 200 exceeds the 100 left and aborts, reporting 1,100.
    if (Counting.load(std::memory_order_relaxed) &&
        int64_t(n) > Budget.load(std::memory_order_relaxed) - Held.load(std::memory_order_relaxed))
        OverBudget(Held.load() + int64_t(n));
    // A zero-byte request still gets one byte, so operator new returns a distinct non-null
    // pointer.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
} // namespace

// The replacements pair malloc with free, as the standard allows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
// Turns bad_alloc into nullptr; going over the budget still aborts inside Allocate rather than
// throwing.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
// Every form of delete frees with std::free because every form of new allocated with malloc.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

void SetFuzzInputLabel(const std::string& label) {
    InputLabel = label;
}

void FuzzFail(const std::string& what) {
    Counting = false;
    std::fprintf(stderr, "rollix-fuzz: %s: %s%s%s\n", CurrentTarget, what.c_str(),
                 InputLabel.empty() ? "" : " — ", InputLabel.c_str());
    std::abort();
}

// errorsBefore is the ErrorCount taken before the reader ran; any change means the reader caught
// and logged an error.
void ExpectNoCaughtError(int32_t errorsBefore, const char* reader) {
    if (ErrorCount != errorsBefore) FuzzFail(std::string("an error was caught while reading: ") + reader);
}

void RunFuzzInput(const TFuzzTarget& target, const uint8_t* data, size_t size) {
    // The static initializer runs once, so the hooks are installed on the first input only.
    static const bool hooked = [] {
        if (__sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size)
            __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
        return true;
    }();
    (void)hooked;
    CurrentTarget = target.Name;
    // The input's own copy is not the reader's allocation.
    const std::vector<uint8_t> input(data, data + size);
    Held = 0;
    // The budget grows with the input: a Fixed of 1,000,000 and a PerByte of 16 give 1,016,000
    // bytes for a 1,000-byte input.
    Budget = int64_t(target.Budget.Fixed + target.Budget.PerByte * size);
    Counting = true;
    target.Run(input);
    // Freeing the copy of the input happens after this line, so it is never subtracted from Held.
    Counting = false;
}

// ---- The environment ----

namespace {
fs::path ScratchDir;

void RemoveScratch() {
    // The error_code overload keeps the removal at exit from throwing.
    std::error_code ec;
    if (!ScratchDir.empty()) fs::remove_all(ScratchDir, ec);
}

// One ring of n points: the default character's figure file.
std::vector<uint8_t> RingFigureFile(int32_t n, float radius) {
    TMubFigure f;
    f.SetPointCount(n);
    for (int32_t i = 0; i < n; ++i) {
        // Points are spaced evenly round the circle: for n = 12 and i = 3 the angle is π/2, giving
        // position (0, radius) and texture coordinates (0.5, 1).
        const double a = 2.0 * 3.14159265358979 * i / n;
        f.Points[size_t(i)].Pos = {float(radius * std::cos(a)), float(radius * std::sin(a))};
        f.TexCoords[size_t(i)] = {float(0.5 + 0.5 * std::cos(a)), float(0.5 + 0.5 * std::sin(a))};
    }
    f.BuildPairs();
    f.BuildFan();
    TByteWriter w;
    WriteFigureFile(w, {}, {&f});
    return w.Bytes;
}
} // namespace

std::string FuzzScratchPath(const std::string& name) {
    return (ScratchDir / name).string();
}

void PrepareFuzzGame() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // The process id keeps fuzzers running side by side from sharing a scratch directory.
    ScratchDir = fs::temp_directory_path() / ("rollix-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(ScratchDir);
    fs::create_directories(ScratchDir);
    std::atexit(RemoveScratch);
    ::setenv("ROLLIX_HOME", ScratchDir.string().c_str(), 1);
    InitAppDir(ScratchDir.string());
    SetLogSink([](const std::string&) {});
    ResetSiteTrace();

    // A 64 × 64 RGBA picture, transparent except for an opaque rectangle spanning x 2–61 and y
    // 10–49.
    std::vector<uint8_t> block(64 * 64 * 4, 0);
    for (int y = 10; y < 50; ++y)
        for (int x = 2; x < 62; ++x) {
            uint8_t* p = &block[size_t(y * 64 + x) * 4];
            p[0] = 40, p[1] = 120, p[2] = 60, p[3] = 255;
        }
    std::vector<uint8_t> blockPng, bandPng, gms, cache, archive;
    EncodePng(block.data(), 64, 64, 4, blockPng);
    // An opaque RGB band of 32 × 64 pixels, every channel set to 200.
    std::vector<uint8_t> band(32 * 64 * 3, 200);
    EncodePng(band.data(), 32, 64, 3, bandPng);
    std::string why;
    // The index lists block before band, and any failure to build the meshes or the archive stops
    // the process with the reason.
    if (!MakeMeshFiles({{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 40, gms, cache, why) ||
        !WriteMassFile(
            {{"Textures\\Levels\\", "block.png", blockPng},
             {"Textures\\Levels\\", "band.png", bandPng},
             {"Textures\\", "Rollix.TexLib", WriteTexLibIndex({{"Levels\\block.png"}, {"Levels\\band.png"}})},
             {"Objects\\Rocks\\", "slab.gms", gms},
             {"Objects\\Rocks\\", "slab.cache", cache},
             {"Objects\\Figures\\", "0001.gms", RingFigureFile(12, 20.0f)}},
            archive, why)) {
        std::fprintf(stderr, "rollix-fuzz: the fuzz archive could not be made: %s\n", why.c_str());
        std::abort();
    }
    // The archive is written under the app directory first; only then is MassFile created and the
    // texture library cleared and loaded.
    SaveFileAtomic(AppDir + "Rollix.msf", archive);
    MassFile.Create();
    TexLib.Clear();
    TexLib.LoadLibrary();
}
