// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/SoundMan.h"

#include "app/Ease.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "assets/MassFile.h"
#include "audio/OggDecode.h"

#include <algorithm>
#include <cmath>

// The one manager the game uses; empty until it is made.
std::unique_ptr<TSoundMan> SoundMan;
// Zeros until BuildWobbleTable fills it.
std::array<float, WobbleTableSize> WobbleTable{};

namespace {

// The smallest record, a 2-byte name length with an empty name plus the parameter block; it bounds
// the count so reserve never asks for more records than the bytes left could hold.
constexpr int32_t MinSampleRecordSize = 2 + TSoundParams::Size;
// Sounds grows 200 slots at a time once it is full.
constexpr size_t OneShotGrowth = 200;
// The output takes only positive pitches.
constexpr float MinPitch = 1.0f / 1024.0f;

// NaN or infinity becomes 1; anything below 1/1024, zero and negatives included, becomes 1/1024.
float SafePitch(float pitch) {
    if (!std::isfinite(pitch)) return 1.0f;
    return std::max(pitch, MinPitch);
}

// Names compared as the archive does, letter by letter, without a copy.
bool SameSampleName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return UpperAnsi(x) == UpperAnsi(y); });
}

// The decoded sound a loaded sample holds: 16-bit frames of its channels.
int64_t DecodedBytes(const TSampleRecord& s) {
    // Worked in 64 bits: a stereo sample of 44100 frames is 2 × 44100 × 2 = 176400 bytes.
    return int64_t(s.Channels) * s.Frames * 2;
}

} // namespace

// ---- Index file ----

bool ReadSoundLib(TByteReader& in, std::vector<TSampleRecord>& samples) {
    // Records are appended; each Index is its position in the whole vector. On a short or
    // inconsistent record it returns false, and the records read before it stay.
    RecordSite(82101);
    const int32_t n = in.ReadInt32();
    if (in.ShortRead || n < 0 || n > in.Remaining() / MinSampleRecordSize) return false;
    samples.reserve(samples.size() + size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // Read as unsigned, so a name is 0 to 65535 bytes, and it must leave room for the
        // parameter block after it.
        const int32_t length = uint16_t(in.ReadInt16());
        if (in.ShortRead || length > in.Remaining() - TSoundParams::Size) return false;
        TSampleRecord r;
        r.Name.resize(size_t(length));
        in.Read(r.Name.data(), length);
        uint8_t block[TSoundParams::Size];
        in.Read(block, TSoundParams::Size);
        if (in.ShortRead) return false;
        r.Params.FromBytes(block);
        r.Index = int32_t(samples.size());
        samples.push_back(std::move(r));
    }
    return true;
}

// The same layout ReadSoundLib reads; a name longer than 65535 bytes is cut so it fits the 16-bit
// length.
void WriteSoundLib(TByteWriter& out, const std::vector<TSampleRecord>& samples) {
    RecordSite(82102);
    out.WriteInt32(int32_t(samples.size()));
    for (const TSampleRecord& r : samples) {
        const size_t length = std::min<size_t>(r.Name.size(), 0xFFFF);
        out.WriteInt16(int16_t(uint16_t(length)));
        out.WriteBlock(r.Name.data(), int32_t(length));
        uint8_t block[TSoundParams::Size];
        r.Params.ToBytes(block);
        out.WriteBlock(block, TSoundParams::Size);
    }
}

// ---- Wobble ----

void BuildWobbleTable() {
    RecordSite(82103);
    // Made once from the generator seeded with 100; the generator is given
    // back as it was, so building the table never moves a level's draws.
    const uint32_t saved = RandSeed;
    Seed(100);
    // The table is filled in runs: each eases from level a to level c over j entries; while more
    // than 30 entries are left a run is 2 + Random(20) long and ends at 0.875 + 0.25 × r, and the
    // last run takes what is left and ends at 1.
    float a = 1.0f;
    int32_t i = 0;
    for (;;) {
        const float r = float(RandomFloat());
        if (i >= WobbleTableSize) break;
        const int32_t b = WobbleTableSize - i;
        const int32_t j = b > 30 ? 2 + Random(20) : b;
        const float c = j < b ? 0.875f + 0.25f * r : 1.0f;
        for (int32_t k = 0; k < j; ++k)
            WobbleTable[size_t(i++)] = a + EaseInOut(float(k) / float(j)) * (c - a);
        a = c;
    }
    RandSeed = saved;
}

// ---- Gain ----

float DistanceGain(float d, float nearDistance, float farDistance) {
    // A straight fall from near to far, times a halving for each near distance beyond the first.
    // Example: near 100, far 500, d 200: (1 − 100/400) × 2^−1 = 0.375. A near distance below 1
    // divides as 1.
    if (d <= nearDistance) return 1.0f;
    if (d >= farDistance) return 0.0f;
    if (nearDistance == farDistance) return 1.0f;
    const float r = std::max(d / std::max(nearDistance, 1.0f), 1.0f);
    return (1.0f - (d - nearDistance) / (farDistance - nearDistance)) * std::exp2(-(r - 1.0f));
}

// ---- Sounds ----

TMySound::~TMySound() {
    // The source is deleted only while the output still knows it.
    if (Man && Man->Output && Man->Output->IsSource(Source)) Man->Output->DeleteSource(Source);
}

// It makes a source when the one held is not valid and binds the sample's buffer: 0 for an index
// out of range, or for a sample not loaded or failed, whose Buffer is 0.
void TMySound::Prepare() {
    TAudioBackend& out = *Man->Output;
    if (!out.IsSource(Source)) Source = out.CreateSource();
    // What Prepare sends is what the output has now.
    LastPitch = 1.0f;
    // Source 0: the output gave none; the sound is still kept and timed, and no output call is
    // made for it.
    if (Source == 0) return;
    const TSampleRecord* sample = SampleIndex >= 0 && size_t(SampleIndex) < Man->Samples.size()
                                      ? &Man->Samples[size_t(SampleIndex)]
                                      : nullptr;
    out.SetSourceBuffer(Source, sample ? sample->Buffer : 0);
    out.SetSourcePitch(Source, 1.0f);
    out.SetSourceGain(Source, 1.0f);
    out.SetSourcePosition(Source, 0.0f, 0.0f, 0.0f);
    out.SetSourceVelocity(Source, 0.0f, 0.0f, 0.0f);
    out.SetSourceLooping(Source, false);
}

void TMySound::Play() {
    RecordSite(82104);
    // One update with zero ticks sets gain, pitch and position (and may Prepare) before the source
    // starts; the clock is cleared after it so it starts at 0.
    Man->UpdateSound(*this, 0);
    PlayedFrames = 0.0;
    Started = true;
    if (Source == 0) return;
    Man->Output->SetSourceLooping(Source, Params.Loop != 0);
    Man->Output->PlaySource(Source);
}

void TMySound::Stop() {
    if (Source != 0) Man->Output->StopSource(Source);
    Started = false;
}

// Judged by the sound's own clock, not by the output: a loop always plays; a one-shot plays until
// PlayedFrames reaches the sample's frame count, and an index out of range counts as not playing.
bool TMySound::IsPlaying() const {
    if (!Started) return false;
    if (Params.Loop) return true;
    const TSampleRecord* sample = SampleIndex >= 0 && size_t(SampleIndex) < Man->Samples.size()
                                      ? &Man->Samples[size_t(SampleIndex)]
                                      : nullptr;
    return sample && PlayedFrames < double(sample->Frames);
}

// ---- Manager ----

TSoundMan::TSoundMan(TAudioBackend* output) : Output(output) {
    // With no output a static default backend stands in, so Output is never null after this.
    RecordSite(82105);
    static TAudioBackend silent;
    if (!Output) Output = &silent;
    Folder = AppDir + "Sounds\\";
    LoadSoundLib();
    Enabled = true;
    NextKey = 1;
}

TSoundMan::~TSoundMan() {
    // The sounds go first: their sources hold the buffers.
    Sounds.clear();
    // The buffers go last, once no source uses them.
    LoopSounds.clear();
    ReleaseAllSamples();
}

// A missing or unreadable index leaves Samples empty; a damaged one keeps the records read before
// the damage.
void TSoundMan::LoadSoundLib() {
    RecordSite(82106);
    Samples.clear();
    const std::string path = Folder + SoundLibName;
    if (!MassFileExists(path)) return;
    std::vector<uint8_t> bytes;
    if (!MassFile.ReadFile(path, bytes)) return;
    TByteReader in(std::move(bytes));
    ReadSoundLib(in, Samples);
}

// Linear and case-blind through UpperAnsi; with two equal names the first wins.
int32_t TSoundMan::FindSampleIndex(const std::string& name) const {
    // Asked for by every sound a level starts: no name is copied.
    for (size_t i = 0; i < Samples.size(); ++i)
        if (SameSampleName(Samples[i].Name, name)) return int32_t(i);
    return -1;
}

// An unknown name is logged once; Missing remembers it.
int32_t TSoundMan::SampleToPlay(const std::string& name) {
    const int32_t i = FindSampleIndex(name);
    if (i < 0 && std::find(Missing.begin(), Missing.end(), name) == Missing.end()) {
        Missing.push_back(name);
        LogLine("sound \"" + name + "\" is not in the sound library");
    }
    return i;
}

TSampleRecord* TSoundMan::FindSample(const std::string& name) {
    const int32_t i = FindSampleIndex(name);
    return i < 0 ? nullptr : &Samples[size_t(i)];
}

// Needed and Used are set even for a sample already loaded. A sample is decoded at most once while
// Failed stays set; Decodes counts every attempt.
void TSoundMan::UploadSample(int32_t index) {
    RecordSite(82107);
    if (index < 0 || size_t(index) >= Samples.size()) return;
    TSampleRecord& s = Samples[size_t(index)];
    s.Needed = true;
    s.Used = true;
    if (s.Loaded || s.Failed) return;
    TDecodedSample decoded;
    bool ok = false;
    ++Decodes;
    GuardErrors([&] { ok = DecodeOggFile(Folder + s.Name, decoded); });
    if (!ok) {
        // Missing or damaged: never tried again, plays silence.
        s.Failed = true;
        LogLine("sound \"" + s.Name + "\" is missing or damaged; it plays silence");
        return;
    }
    s.Channels = decoded.Channels;
    s.Rate = decoded.Rate;
    s.Frames = decoded.Frames;
    // Without a device the sample is still known by its length; it plays
    // silence (buffer 0).
    s.Buffer = Output->CreateBuffer(decoded.Channels, decoded.Rate, decoded.Pcm.data(), decoded.Frames);
    s.Loaded = true;
}

// Only the buffer goes: Failed and the format fields stay, and a later UploadSample decodes the
// file again.
void TSoundMan::ReleaseSample(int32_t index) {
    if (index < 0 || size_t(index) >= Samples.size()) return;
    TSampleRecord& s = Samples[size_t(index)];
    if (Output->IsBuffer(s.Buffer)) Output->DeleteBuffer(s.Buffer);
    s.Buffer = 0;
    s.Loaded = false;
}

void TSoundMan::LoadSampleByName(const std::string& name) {
    const int32_t i = FindSampleIndex(name);
    if (i >= 0 && !Samples[size_t(i)].Loaded) UploadSample(i);
}

void TSoundMan::ReleaseAllSamples() {
    RecordSite(82108);
    for (size_t i = 0; i < Samples.size(); ++i)
        if (Samples[i].Loaded) ReleaseSample(int32_t(i));
}

// The sample is loaded on demand; if it fails the sound still exists and plays buffer 0. Keys skip
// 0 when NextKey wraps, since key 0 means no sound to FindSound and RemoveSound. The wobble starts
// at a random place in the table, clamped inside it.
TMySound* TSoundMan::NewSound(int32_t index, std::vector<std::unique_ptr<TMySound>>& list) {
    if (!Enabled || index < 0 || size_t(index) >= Samples.size()) return nullptr;
    if (!Samples[size_t(index)].Loaded) UploadSample(index);
    const TSampleRecord& sample = Samples[size_t(index)];
    auto s = std::make_unique<TMySound>();
    s->Man = this;
    s->Level = CurrentLevel;
    s->Key = NextKey++;
    if (NextKey == 0) NextKey = 1;
    s->SampleIndex = index;
    s->Params = sample.Params;
    s->Wobble = sample.Params.Wobble;
    s->WobbleCursor = std::clamp(int32_t(float(WobbleTableSize) * NextRandom()), 0, WobbleTableSize - 1);
    // Sounds are held by unique_ptr, so growing the vector leaves the TMySound pointers handed out
    // valid.
    if (&list == &Sounds && Sounds.size() == Sounds.capacity()) Sounds.reserve(Sounds.size() + OneShotGrowth);
    list.push_back(std::move(s));
    return list.back().get();
}

// A one-shot is prepared at once; a loop sound is not, UpdateSound prepares it when it becomes
// audible.
TMySound* TSoundMan::CreateSound(int32_t index) {
    TMySound* s = NewSound(index, Sounds);
    if (s) s->Prepare();
    return s;
}

TMySound* TSoundMan::CreateSoundByName(const std::string& name) {
    const int32_t i = SampleToPlay(name);
    return i < 0 ? nullptr : CreateSound(i);
}

int32_t TSoundMan::SoundKeyByName(const std::string& name) {
    TMySound* s = CreateSoundByName(name);
    return s ? s->Key : 0;
}

TMySound* TSoundMan::CreateLoopSound(int32_t index, TVec2 position) {
    TMySound* s = NewSound(index, LoopSounds);
    if (!s) return nullptr;
    s->Position = position;
    // Looping whatever the sample's own record says.
    s->Params.Loop = 1;
    return s;
}

TMySound* TSoundMan::CreateLoopSoundByName(const std::string& name, TVec2 position) {
    const int32_t i = SampleToPlay(name);
    return i < 0 ? nullptr : CreateLoopSound(i, position);
}

int32_t TSoundMan::LoopSoundKey(const std::string& name, TVec2 position) {
    TMySound* s = CreateLoopSoundByName(name, position);
    return s ? s->Key : 0;
}

// A negative radius means the sample's far distance; out of range, no sound is made and nothing is
// uploaded.
TMySound* TSoundMan::CreateSoundNear(const std::string& name, TVec2 position, float radius) {
    const int32_t i = SampleToPlay(name);
    if (i < 0) return nullptr;
    const TSoundParams& p = Samples[size_t(i)].Params;
    if (!IsInRange(position, radius < 0.0f ? p.FarDistance : radius, p.Depth)) return nullptr;
    TMySound* s = CreateSound(i);
    if (s) s->Position = position;
    return s;
}

int32_t TSoundMan::SoundKeyNear(const std::string& name, TVec2 position, float radius) {
    TMySound* s = CreateSoundNear(name, position, radius);
    return s ? s->Key : 0;
}

// Newest first, one-shots before loop sounds.
TMySound* TSoundMan::FindSound(int32_t key) const {
    if (key == 0) return nullptr;
    for (auto it = Sounds.rbegin(); it != Sounds.rend(); ++it)
        if ((*it)->Key == key) return it->get();
    for (auto it = LoopSounds.rbegin(); it != LoopSounds.rend(); ++it)
        if ((*it)->Key == key) return it->get();
    return nullptr;
}

// Erasing frees the sound, whose destructor deletes its source; any pointer to it is dangling from
// here on.
bool TSoundMan::RemoveSound(int32_t key) {
    if (key == 0) return false;
    for (auto* list : {&Sounds, &LoopSounds}) {
        for (auto it = list->end(); it != list->begin();) {
            --it;
            if ((*it)->Key != key) continue;
            (*it)->Stop();
            list->erase(it);
            return true;
        }
    }
    return false;
}

// One-shots with no level survive; every loop sound goes.
void TSoundMan::StopLevelSounds() {
    RecordSite(82109);
    for (auto& s : Sounds)
        if (s->Level) s->Stop();
    std::erase_if(Sounds, [](const std::unique_ptr<TMySound>& s) { return s->Level != nullptr; });
    for (auto& s : LoopSounds)
        s->Stop();
    LoopSounds.clear();
}

// Stopped but kept: the level is matched by address only.
void TSoundMan::SilenceLevel(const void* level) {
    for (auto* list : {&Sounds, &LoopSounds})
        for (auto& s : *list)
            if (s->Level == level) s->Stop();
}

// Only samples named by the given levels stay Needed, and each is uploaded. Then, while the
// decoded total is over the budget, samples that are loaded, not needed and held by no sound are
// released in index order. Example: 12 MB loaded over a 10 MB budget frees unneeded samples until
// the total is at most 10 MB.
void TSoundMan::PrepareForLevels(const std::vector<std::vector<std::string>>& names) {
    RecordSite(82110);
    for (TSampleRecord& s : Samples)
        s.Needed = false;
    for (const auto& level : names)
        for (const std::string& n : level) {
            const int32_t i = FindSampleIndex(n);
            if (i < 0) continue;
            Samples[size_t(i)].Needed = true;
            if (!Samples[size_t(i)].Loaded) UploadSample(i);
        }
    int64_t loaded = LoadedBytes();
    if (loaded <= SampleMemoryBudget) return;
    // A buffer a sound holds stays until the sound is gone.
    std::vector<bool> held(Samples.size(), false);
    for (auto* list : {&Sounds, &LoopSounds})
        for (auto& s : *list)
            if (s->SampleIndex >= 0 && size_t(s->SampleIndex) < held.size())
                held[size_t(s->SampleIndex)] = true;
    for (size_t i = 0; i < Samples.size() && loaded > SampleMemoryBudget; ++i) {
        TSampleRecord& s = Samples[i];
        if (!s.Loaded || s.Needed || held[i]) continue;
        loaded -= DecodedBytes(s);
        ReleaseSample(int32_t(i));
    }
}

int64_t TSoundMan::LoadedBytes() const {
    int64_t bytes = 0;
    for (const TSampleRecord& s : Samples)
        if (s.Loaded) bytes += DecodedBytes(s);
    return bytes;
}

// A cheap box test first; then the distance with depth as the third axis must be strictly below
// the radius.
bool TSoundMan::IsInRange(TVec2 position, float radius, float depth) const {
    const float dx = position.X - ListenerX, dy = position.Y - ListenerY;
    if (std::fabs(dx) > radius || std::fabs(dy) > radius) return false;
    return std::sqrt(dx * dx + dy * dy + depth * depth) < radius;
}

void TSoundMan::Update(TVec2 listener, int32_t ticks) {
    RecordSite(82111);
    ListenerX = listener.X;
    ListenerY = listener.Y;
    Output->SetListener(ListenerX, ListenerY, MasterVolume / 100.0f);
    for (auto& s : LoopSounds)
        UpdateSound(*s, ticks);
    // A one-shot that is no longer audible is removed; i stays put because the next sound slides
    // into slot i.
    for (size_t i = 0; i < Sounds.size();) {
        if (UpdateSound(*Sounds[i], ticks)) {
            ++i;
            continue;
        }
        RemoveSound(Sounds[i]->Key);
    }
}

// Each tick counts as 0.01 s of the sample's rate. Example: 3 ticks at 44100 Hz and pitch 1 add
// 1323 frames.
bool TSoundMan::UpdateSound(TMySound& s, int32_t ticks) {
    // The sample's clock runs at the pitch the output plays it at.
    if (s.Started && ticks > 0 && s.SampleIndex >= 0 && size_t(s.SampleIndex) < Samples.size())
        s.PlayedFrames +=
            double(ticks) * 0.01 * double(Samples[size_t(s.SampleIndex)].Rate) * double(s.LastPitch);
    const TSoundParams& p = s.Params;
    const TVec2 at = s.HeardAt();
    bool audible = false;
    // Zero, negative or NaN volume stops the sound and leaves it inaudible, so Update removes a
    // one-shot.
    if (!(s.Volume > 0.0f)) {
        if (s.IsPlaying()) s.Stop();
    } else {
        const float dx = at.X - ListenerX, dy = at.Y - ListenerY;
        // The negated tests let a NaN distance count as heard here, which the sqrt test below then
        // turns to not heard.
        bool heard = !(std::fabs(dx) > p.FarDistance || std::fabs(dy) > p.FarDistance);
        float d = 0.0f;
        if (heard) {
            d = std::sqrt(dx * dx + dy * dy + p.Depth * p.Depth);
            heard = !(d > p.FarDistance);
        }
        const bool playing = s.IsPlaying();
        // A started one-shot that has played out is neither, so it is not audible and Update
        // removes it; a sound never started is audible when heard.
        if (playing || !s.Started) {
            audible = heard;
            if (playing && !heard) s.Stop();
        }
        if (audible) {
            // A sound not playing yet is prepared, which rebinds its buffer and sets LastPitch to
            // 1.
            if (!s.IsPlaying()) s.Prepare();
            const float gain =
                DistanceGain(d, p.NearDistance, p.FarDistance) * s.Volume * float(p.VolumePercent) / 100.0f;
            s.LastGain = gain;
            if (s.Source != 0) Output->SetSourceGain(s.Source, std::max(gain, 0.0f));
            float c = s.PitchFactor;
            // Near and far pitch both 0 or both 100 mean no pitch change with distance.
            const bool distancePitch = !((p.NearPitch == 0.0f && p.FarPitch == 0.0f) ||
                                         (p.NearPitch == 100.0f && p.FarPitch == 100.0f));
            if (distancePitch) {
                // Linear between near and far. Example: near 100, far 500, pitches 100 and 50, d
                // 300: q = 75, so c = 0.75 × PitchFactor.
                float q;
                if (d > p.FarDistance)
                    q = p.FarPitch;
                else if (p.FarDistance != p.NearDistance && d >= p.NearDistance)
                    q = p.NearPitch +
                        (p.FarPitch - p.NearPitch) * (d - p.NearDistance) / (p.FarDistance - p.NearDistance);
                else
                    q = p.NearPitch;
                c = q / 100.0f * s.PitchFactor;
            }
            if (s.Wobble) {
                // The cursor moves by ticks and goes back to 0, not round, once past the end.
                s.WobbleCursor += ticks;
                if (s.WobbleCursor >= WobbleTableSize || s.WobbleCursor < 0) s.WobbleCursor = 0;
                c *= WobbleTable[size_t(s.WobbleCursor)];
            }
            // The pitch factor counts twice: in c and in the value sent.
            const float pitch = SafePitch(c * s.PitchFactor * p.PitchPercent / 100.0f);
            // Only a changed pitch reaches the output.
            if (pitch != s.LastPitch) {
                s.LastPitch = pitch;
                if (s.Source != 0) Output->SetSourcePitch(s.Source, pitch);
            }
        }
    }
    // The position is sent on every update, audible or not, with the depth as z.
    if (s.Source != 0) Output->SetSourcePosition(s.Source, at.X, at.Y, p.Depth);
    // For a one-shot this decides whether Update keeps it.
    return audible;
}

// ---- Preload ----

std::vector<std::string> PreloadSampleNames(const std::string& levelFileName) {
    // The samples every level uses, plus a set for levels whose file name starts with FAZULKY or
    // ZESTAR.
    std::vector<std::string> names = {"Water\\Rollix bubbles.ogg"};
    for (int n = 1; n <= 4; ++n) {
        const std::string k = std::to_string(n);
        names.push_back("Acid\\Acid Splech " + k + ".ogg");
        names.push_back("Water\\Splech " + k + ".ogg");
        names.push_back("FX\\Lep " + k + ".ogg");
    }
    for (const char* n : {"FX\\woda prask.ogg", "FX\\Baloon blast.ogg", "Acid\\Acid Hukot vody.ogg",
                          "Water\\Bublina vo vode.ogg", "FX\\Menu tick.ogg", "FX\\GateEff2.ogg",
                          "FX\\GateEff.ogg", "FX\\RotateEff.ogg", "FX\\Crep.ogg", "Boosts\\StarPut.ogg"})
        names.push_back(n);
    std::string file = levelFileName;
    const size_t cut = file.find_last_of("\\/");
    // Both kinds of separator count; the name is then compared in upper case.
    if (cut != std::string::npos) file = file.substr(cut + 1);
    const std::string head = UpperAnsi(file).substr(0, 7);
    // "ZESTAR" is shorter than the seven characters compared: every name that
    // starts with it counts.
    if (head == "FAZULKY" || head.rfind("ZESTAR", 0) == 0) {
        for (const char* n : {"Fazulky\\Fazulka ahoj.ogg",
                              "Fazulky\\Fazulka bum.ogg",
                              "Fazulky\\Fazulka hwuii.ogg",
                              "Fazulky\\Fazulka pink.ogg",
                              "Fazulky\\Fazulka tip top.ogg",
                              "Fazulky\\Fazulka tuk.ogg",
                              "Fazulky\\Fazulka uf.ogg",
                              "Fazulky\\Fazulka uiiiiiiii.ogg",
                              "Fazulky\\Fazulka wini wini.ogg",
                              "Fazulky\\Fazulka wini.ogg",
                              "Fazulky\\Fazulka wintaramparam.ogg",
                              "Fazulky\\Fazulka yeah.ogg",
                              "Fazulky\\Fazulka yep.ogg",
                              "xRollix\\uff.ogg",
                              "xRollix\\chi je je.ogg",
                              "xRollix\\tuk tuk.ogg",
                              "xRollix\\ihiihihi.ogg",
                              "xRollix\\sibi sibi sibi.ogg",
                              "xRollix\\tuki tuki.ogg",
                              "xRollix\\bmmmm.ogg"})
            names.push_back(n);
    }
    names.push_back("Untitled\\Zvoncoky.ogg");
    names.push_back("FX\\openGate.ogg");
    return names;
}

// ---- Placed sounds ----

bool PauseOver(TLevelSound& placed) {
    // While the countdown runs, false; once it is 0 the next pause is drawn and true is returned.
    // Example: min 100, max 300, draw 0.5: a countdown of 200.
    if (placed.PauseCountdown > 0) return false;
    if (placed.PauseMin != 0 || placed.PauseMax != 0)
        placed.PauseCountdown =
            placed.PauseMin + int32_t(NextRandom() * float(placed.PauseMax - placed.PauseMin));
    else
        placed.PauseCountdown = 0;
    return true;
}

void ApplyPlacedSound(TMySound& sound, TLevelSound& placed) {
    sound.Params = placed.Params;
    sound.Wobble = placed.Wobble;
    sound.LastGain = 0.0f;
    sound.LastPitch = 0.0f;
    sound.Started = false;
    if (placed.RandomPitch != 0.0f)
        sound.Params.PitchPercent += NextRandom() * (placed.RandomPitch - sound.Params.PitchPercent);
    // A kept home pins the sound at the placed position; otherwise the placed sound takes the
    // sound's position as its new home.
    if (placed.KeepHome) {
        sound.Position = placed.Position;
        sound.Follows = false;
        sound.FollowId = -1;
    } else {
        placed.Position = placed.HomePosition = sound.Position;
    }
}

void ResetLevelSound(TLevelSound& placed) {
    placed.Position = placed.HomePosition;
    placed.PauseCountdown = 0;
}

// Run once per tick. The countdown falls even while disabled. Out of range or with its boost
// hidden the sound is removed and the key cleared, so it starts fresh when back in range.
void StepLevelSound(TLevelSound& placed, TSoundMan& man, const TPlacedSoundBoost& boost) {
    if (placed.FollowBoost && boost.Attached) placed.Position = boost.Centre;
    placed.PauseCountdown = std::max(placed.PauseCountdown - 1, 0);
    if (placed.Disabled) return;
    const bool present = !boost.Attached || boost.Shown;
    const bool inRange =
        present && man.IsInRange(placed.Position, placed.Params.FarDistance, placed.Params.Depth);
    TMySound* sound = man.FindSound(placed.SoundKey);
    if (!present || !inRange) {
        if (sound) {
            sound->Stop();
            man.RemoveSound(placed.SoundKey);
        }
        placed.SoundKey = 0;
        return;
    }
    if (sound) {
        if (sound->IsPlaying()) return;
        // Not started again, so Update keeps the finished one-shot as audible while the pause
        // runs.
        sound->Started = false;
        if (!PauseOver(placed)) return;
    } else {
        if (!PauseOver(placed)) return;
        // Loop sounds are made without a range test here, since range was checked above; one-shots
        // go through CreateSoundNear with the far distance.
        sound = placed.Params.Loop
                    ? man.CreateLoopSoundByName(placed.SampleName, placed.Position)
                    : man.CreateSoundNear(placed.SampleName, placed.Position, placed.Params.FarDistance);
        if (!sound) return;
    }
    sound->Position = placed.Position;
    placed.SoundKey = sound->Key;
    ApplyPlacedSound(*sound, placed);
    sound->Play();
}
