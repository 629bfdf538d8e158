// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target shares. A target reads one input with the game's own
// reader and checks what the reader promises: it returns, it stays inside its
// buffer (the sanitizers watch that), it allocates no more than the input can
// justify, the values it hands on are finite, and a record it accepted writes
// back and reads again to the same record. A broken promise ends the process
// with a line that names the target and the promise.
//
// A target is defined once, with ROLLIX_FUZZ_TARGET, and built two ways: as a
// libFuzzer executable (ROLLIX_FUZZ_ENTRY defined) and into the regression
// test, which runs every kept crashing input through the same checks.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The allocation budget of one input: perByte bytes for every input byte plus
// a fixed allowance, counted as the peak of the bytes held at once while the
// input is read.
struct TFuzzBudget {
    size_t PerByte = 64;
    size_t Fixed = size_t(8) << 20;
};

struct TFuzzTarget {
    const char* Name;
    TFuzzBudget Budget;
    void (*Run)(const std::vector<uint8_t>& input);
};

// Every target linked into this program (the regression test links them all).
std::vector<const TFuzzTarget*>& FuzzTargets();
struct TFuzzRegistrar {
    explicit TFuzzRegistrar(const TFuzzTarget* target) { FuzzTargets().push_back(target); }
};

// The quiet environment every reader runs in: a scratch data folder, no log,
// no error exit, and a small archive holding the default character's figure
// file, two textures and their index, a mesh and its cache. Made once.
void PrepareFuzzGame();
// A path in the scratch folder, for readers that open a file by name.
std::string FuzzScratchPath(const std::string& name);

// Runs target on input under its allocation budget.
void RunFuzzInput(const TFuzzTarget& target, const uint8_t* data, size_t size);
// What the failure lines name as the input ("" under the fuzzer).
void SetFuzzInputLabel(const std::string& label);

// Ends the process: "rollix-fuzz: <target>: <what>".
[[noreturn]] void FuzzFail(const std::string& what);

inline void ExpectFinite(double v, const char* what) {
    if (!std::isfinite(v)) FuzzFail(std::string("a value read is not finite: ") + what);
}
inline void Expect(bool ok, const char* what) {
    if (!ok) FuzzFail(what);
}
// Fails when the game caught an error while the reader ran.
void ExpectNoCaughtError(int32_t errorsBefore, const char* reader);

#ifdef ROLLIX_FUZZ_ENTRY
#define ROLLIX_FUZZ_TARGET(name, budget, run)                                                                \
    static const TFuzzTarget FuzzTarget_##name{#name, budget, run};                                          \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                                                     \
        PrepareFuzzGame();                                                                                   \
        return 0;                                                                                            \
    }                                                                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                                \
        RunFuzzInput(FuzzTarget_##name, data, size);                                                         \
        return 0;                                                                                            \
    }
#else
#define ROLLIX_FUZZ_TARGET(name, budget, run)                                                                \
    static const TFuzzTarget FuzzTarget_##name{#name, budget, run};                                          \
    static const TFuzzRegistrar FuzzRegistrar_##name{&FuzzTarget_##name};
#endif
