// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The level's frame-animation step with 500 live animations, as many faces,
// speeches and blinking objects as a crowded level could hold: each tick
// moves every one on by 10 ms. Half loop; the other half stop at their end
// and a finish callback starts them again, so the step also pays for the
// callbacks. Reports animations stepped per second.
#include "assets/TexLib.h"
#include "gameplay/FrmAnim.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {
void BM_StepAll500(benchmark::State& state) {
    const int32_t count = int32_t(state.range(0));
    TexLib.Clear();
    std::vector<std::string> names;
    for (int32_t i = 0; i < 8; ++i) {
        names.push_back("Anim\\frame" + std::to_string(i) + ".png");
        TexLib.Textures.push_back(std::make_unique<TMyTexture>(&TexLib, i, names.back()));
    }
    TFrmAnimMan man;
    std::function<void(TFrmAnim&)> again = [&](TFrmAnim& a) {
        a.OnFinish = again;
        a.Play(false, true);
    };
    for (int32_t i = 0; i < count; ++i) {
        TFrmAnim* a = man.AddLive("Animations\\" + std::to_string(1000 + i % 97) + ".gms");
        a->SetFrames(std::vector<std::string>(names.begin(), names.begin() + 2 + i % 6));
        a->FramesPerSecond = 5 + i % 20;
        a->Looping = i % 2 == 0;
        a->Rewind();
        if (!a->Looping) a->OnFinish = again;
        a->Play(false, true);
    }
    for (auto _ : state) {
        man.StepAll(10);
        benchmark::DoNotOptimize(man.Live.front()->CurrentTexture);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetLabel("animations");
    TexLib.Clear();
}
BENCHMARK(BM_StepAll500)->Arg(500);
} // namespace
