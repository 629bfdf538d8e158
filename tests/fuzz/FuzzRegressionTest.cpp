// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The table of inputs the fuzzers found faults with, one folder per target
// under tests/fuzz-regressions, and the hand-made seeds under fuzz/seeds:
// each is read again with its target's checks (bounds, allocation budget,
// finite values, write-back). A broken check ends the run naming the input.
#include "FuzzHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> InputsOf(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file() && e.path().filename().string().front() != '.') files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const TFuzzTarget* t : FuzzTargets())
        names.push_back(t->Name);
    std::sort(names.begin(), names.end());
    return names;
}

const TFuzzTarget& TargetNamed(const std::string& name) {
    for (const TFuzzTarget* t : FuzzTargets())
        if (name == t->Name) return *t;
    std::abort();
}

class FuzzInputs : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzInputs, EveryKeptInputPassesTheChecks) {
    PrepareFuzzGame();
    const TFuzzTarget& target = TargetNamed(GetParam());
    int32_t read = 0;
    for (const char* root : {ROLLIX_FUZZ_REGRESSIONS, ROLLIX_FUZZ_SEEDS})
        for (const fs::path& file : InputsOf(fs::path(root) / target.Name)) {
            SCOPED_TRACE(file.string());
            SetFuzzInputLabel(file.string());
            const std::vector<uint8_t> bytes = Bytes(file);
            RunFuzzInput(target, bytes.data(), bytes.size());
            ++read;
        }
    SetFuzzInputLabel("");
    RecordProperty("inputs", read);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(TargetNames()),
                         [](const auto& info) { return info.param; });

} // namespace
