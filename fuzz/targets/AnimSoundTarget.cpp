// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Frame animations, Ogg Vorbis sounds and the sound index. An animation runs
// at a rate the game can divide by; a decoded sound's samples match its frame
// count and channels; records read write back and read again the same. (The
// sound parameters are taken as stored: the mixer's distance tests are
// written so that a NaN there means "not heard".)
#include "FuzzHarness.h"

#include "assets/ByteStream.h"
#include "audio/OggDecode.h"
#include "audio/SoundMan.h"
#include "gameplay/FrmAnim.h"

namespace {

void RunFrmAnim(const std::vector<uint8_t>& input) {
    TFrmAnimMan manager;
    TFrmAnim& anim = manager.LoadBuffer;
    TByteReader in(input);
    if (!anim.LoadRecord(in)) return;
    Expect(anim.FramesPerSecond >= MinFramesPerSecond && anim.FramesPerSecond <= MaxFramesPerSecond,
           "an animation's rate is outside what the game divides by");
    Expect(anim.FrameCount() <= MaxFrameCount, "an animation holds more frames than one may");
    Expect(anim.Length >= 0, "an animation's length is negative");
    TByteWriter w;
    anim.WriteRecord(w);
    TFrmAnim again(&manager);
    TByteReader back(w.Bytes);
    Expect(again.LoadRecord(back), "an animation written from an accepted one is refused");
    TByteWriter w2;
    again.WriteRecord(w2);
    Expect(w2.Bytes == w.Bytes, "an animation written from an accepted one reads back to another");
}

void RunOgg(const std::vector<uint8_t>& input) {
    (void)EstimateOggFrames(input.data(), input.size());
    TDecodedSample sample;
    if (!DecodeOggBytes(input.data(), input.size(), sample)) {
        Expect(sample.Pcm.empty(), "a refused sound keeps samples");
        return;
    }
    Expect(sample.Channels == 1 || sample.Channels == 2, "a sound has neither one nor two channels");
    Expect(sample.Rate > 0, "a sound has no sample rate");
    Expect(sample.Frames >= 0 && sample.Pcm.size() == size_t(sample.Frames) * size_t(sample.Channels),
           "a sound's samples do not match its frames");
}

void RunSoundLib(const std::vector<uint8_t>& input) {
    TByteReader in(input);
    std::vector<TSampleRecord> samples;
    ReadSoundLib(in, samples);
    Expect(samples.size() * 34 <= input.size(), "the index holds more records than its bytes");
    TByteWriter w;
    WriteSoundLib(w, samples);
    TByteReader back(w.Bytes);
    std::vector<TSampleRecord> again;
    Expect(ReadSoundLib(back, again), "a sound index written back is refused");
    TByteWriter w2;
    WriteSoundLib(w2, again);
    Expect(w2.Bytes == w.Bytes, "a sound index written back reads as another");
}

} // namespace

#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_FRMANIM)
ROLLIX_FUZZ_TARGET(frmanim, (TFuzzBudget{256, size_t(4) << 20}), RunFrmAnim)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_OGG)
// Vorbis packs long silences into a few bytes: a sound may decode to far more
// samples than bytes.
ROLLIX_FUZZ_TARGET(ogg, (TFuzzBudget{8192, size_t(32) << 20}), RunOgg)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_SOUNDLIB)
ROLLIX_FUZZ_TARGET(soundlib, (TFuzzBudget{64, size_t(1) << 20}), RunSoundLib)
#endif
