// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameplay/FrmAnim.h"

#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "world/SplineObj.h"

#include <algorithm>
#include <cmath>

namespace {
// The placeholder a new animation shows until a record is loaded.
const std::vector<std::string> PlaceholderFrames = {"Font\\fnt01.png", "Font\\fnt02.png", "Font\\fnt03.png"};

// Reserved byte counts in a stored record: skipped when loading and padded when writing, so the
// fields after them keep their places.
constexpr int32_t ReservedAfterLooping = 20;
constexpr int32_t ReservedAfterFrame = 4;
constexpr int32_t ReservedAtEnd = 22;
// A frame takes at least its string length and its reserved bytes.
constexpr int32_t MinFrameBytes = 4 + ReservedAfterFrame;

// Rates are held to 1 … 1000 before they divide or are written, so a rate of 0 or below never
// reaches a division (0 becomes 1, 5000 becomes 1000).
int32_t BoundedRate(int32_t fps) {
    return std::clamp(fps, MinFramesPerSecond, MaxFramesPerSecond);
}

// A stored rate, truncated toward zero; what is not a number or lies out of
// bounds is held to the bounds.
int32_t RateFromFloat(float fps) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also falls
    // to the minimum; for example 12.7 gives 12 and −3 gives 1.
    if (!(fps >= float(MinFramesPerSecond))) return MinFramesPerSecond;
    if (fps >= float(MaxFramesPerSecond)) return MaxFramesPerSecond;
    return int32_t(fps);
}
} // namespace

// The sizes are compared first, so std::equal never reads past the end of b.
bool SameAnimName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return UpperAnsi(x) == UpperAnsi(y); });
}

// ---- TFrmAnim ----

TFrmAnim::TFrmAnim(TFrmAnimMan* manager) : Manager(manager) {
    // The placeholder has 3 frames at the default 10 frames a second, which gives a Length of 3 ×
    // 1000 / 10 = 300 ms.
    SetFrames(PlaceholderFrames);
    Length = ComputeLength();
}

TFrmAnim::~TFrmAnim() {
    // Clears the shown object's link to this animation, but only if that link still points here.
    Detach();
}

TSoundSink* TFrmAnim::Sink() const {
    return Manager ? Manager->Sound : nullptr;
}

void TFrmAnim::SetFrames(const std::vector<std::string>& names) {
    FrameNames = names;
    Frames.clear();
    Frames.reserve(names.size());
    for (const std::string& n : names)
        Frames.push_back(TexLib.TextureByName(n));
    // Frames runs parallel to FrameNames, and the shown texture goes back to the first frame.
    CurrentTexture = Frames.empty() ? nullptr : Frames.front();
}

int32_t TFrmAnim::ComputeLength() const {
    // The product is taken in 64 bits; for example, 25 frames at 10 frames a second give 2500 ms,
    // and the same 25 frames at a stored rate of 0 give 25000 ms.
    const int64_t count = std::clamp<int64_t>(int64_t(Frames.size()), 0, MaxFrameCount);
    return int32_t(count * 1000 / BoundedRate(FramesPerSecond));
}

void TFrmAnim::Advance(int32_t ms) {
    // Elapsed only grows while the animation is not paused. On reaching Length, a looping
    // animation wraps (Elapsed 320 of 300 becomes 20), and any other animation calls Stop(false),
    // which leaves its sound playing to its end.
    if (!Playing) return;
    if (Length != 0) {
        if (!Paused) Elapsed += ms;
        if (Elapsed >= Length) {
            if (Looping)
                Elapsed %= Length;
            else
                Stop(false);
        }
        // Playing is checked again because Stop has just cleared it; if OnFinish called Play,
        // Elapsed is 0 and so is the frame. With Length 300 and 3 frames, Elapsed 150 gives frame
        // 150 × 3 / 300 = 1.
        if (Playing && Length != 0) FrameIndex = int32_t(int64_t(Elapsed) * FrameCount() / Length);
    } else {
        // With no length there is no timing, so the first frame is shown.
        FrameIndex = 0;
    }
    if (Frames.empty()) return;
    // The clamp keeps the index inside Frames even when Length is stale after SetFrames. A
    // finished animation that does not loop has FrameIndex 0 here, so it goes back to showing its
    // first frame.
    FrameIndex = std::clamp(FrameIndex, 0, FrameCount() - 1);
    CurrentTexture = Frames[size_t(FrameIndex)];
}

void TFrmAnim::Play(bool interrupting, bool interruptible) {
    RecordSite(56001);
    Paused = false;
    Playing = true;
    FrameIndex = 0;
    Elapsed = 0;
    // Recomputed so that changes to the rate or the frames since the last run take effect.
    Length = ComputeLength();
    Interrupting = interrupting ? 1 : 0;
    Interruptible = interruptible ? 1 : 0;
    CurrentTexture = Frames.empty() ? nullptr : Frames.front();
    if (Shape)
        for (TObjectEmitter* e : Shape->Emitters)
            if (e && e->WhileFrameAnim()) e->Restart(false);
    // The old sound is stopped first, so at most one SoundId is kept per animation.
    StopSound();
    StartSound();
}

void TFrmAnim::Stop(bool stopSound) {
    RecordSite(56002);
    Playing = false;
    Paused = false;
    FrameIndex = 0;
    Elapsed = 0;
    if (stopSound) StopSound();
    // Cleared before the call: a callback that arms the animation again keeps
    // what it armed.
    if (OnFinish) {
        // Moved into a local and then set to null explicitly, because a moved-from std::function
        // is not guaranteed to be empty; the callback can then install a new OnFinish safely.
        std::function<void(TFrmAnim&)> finish = std::move(OnFinish);
        OnFinish = nullptr;
        finish(*this);
    }
}

// Unlike Stop, this drops OnFinish without calling it and leaves any sound playing.
void TFrmAnim::Rewind() {
    Length = ComputeLength();
    Elapsed = 0;
    FrameIndex = 0;
    Playing = false;
    Paused = false;
    CurrentTexture = Frames.empty() ? nullptr : Frames.front();
    OnFinish = nullptr;
}

bool TFrmAnim::SoundPlaying() const {
    TSoundSink* sink = Sink();
    return SoundId != 0 && sink && sink->KeptPlaying(SoundId);
}

void TFrmAnim::StopSound() {
    // SoundId is reset even when there is no sink to stop the sound.
    if (SoundId == 0) return;
    if (TSoundSink* sink = Sink()) sink->StopKept(SoundId);
    SoundId = 0;
}

void TFrmAnim::StartSound() {
    TSoundSink* sink = Sink();
    // With no sound name or no sink, SoundId stays 0. Manager is not null past this point, because
    // the sink came from it.
    if (SoundName.empty() || !sink) return;
    TSoundPlay how;
    how.FollowId = SoundFollowId;
    how.Pitch = SoundPitch;
    SoundId = sink->StartKept(SoundName, SoundPlaced ? SoundAt : Manager->SoundPoint, how);
}

void TFrmAnim::AttachTo(TSplineObj* object) {
    if (!object) {
        Detach();
        return;
    }
    // When the object and this animation already point at each other, nothing changes.
    if (object == Shape && object->FrameAnim == this) return;
    // A different object that showed this animation is released first.
    if (Shape && Shape != object) Detach();
    Shape = object;
    object->SetFrameAnim(this);
}

void TFrmAnim::Detach() {
    TSplineObj* shape = Shape;
    Shape = nullptr;
    // The object is cleared only while it still shows this animation, so a link made since to
    // another animation is left alone.
    if (shape && shape->FrameAnim == this) shape->ClearFrameAnim();
}

void TFrmAnim::ShownBy(TSplineObj* object) {
    // The object that showed this animation before is released only if it still shows it.
    if (Shape && Shape != object && Shape->FrameAnim == this) Shape->ClearFrameAnim();
    Shape = object;
}

void TFrmAnim::Forgotten(TSplineObj* object) {
    if (Shape == object) Shape = nullptr;
}

bool TFrmAnim::LoadRecord(TByteReader& in) {
    RecordSite(56003);
    // Every frame needs at least MinFrameBytes, so a count that the remaining bytes cannot hold is
    // refused.
    const int32_t count = in.ReadCount(MinFrameBytes);
    if (count < 0 || count > MaxFrameCount) return false;
    FramesPerSecond = RateFromFloat(in.ReadFloat32());
    Looping = in.ReadInt32() != 0;
    in.Skip(ReservedAfterLooping);
    // A short read is checked before each allocation, so a damaged record stops early. The rate
    // and looping values already read stay in place.
    if (in.ShortRead) return false;
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        names.push_back(in.ReadString());
        in.Skip(ReservedAfterFrame);
        if (in.ShortRead) return false;
    }
    // Frames are replaced only once every name has been read.
    SetFrames(names);
    Length = ComputeLength();
    // The 32-bit mark is consumed either way; any value other than FrmAnimSoundMark means there is
    // no sound.
    SoundName = in.ReadInt32() == FrmAnimSoundMark ? in.ReadString() : std::string();
    const uint8_t keyMark = in.ReadByte();
    const int32_t key = in.ReadInt32();
    // The key is always stored, and the 0xE8 mark replaces it with −1.
    OwnerKey = keyMark == FrmAnimNoKeyMark ? -1 : key;
    if (in.ReadByte() == FrmAnimTextMark)
        ExtraText = in.ReadString();
    else {
        ExtraText.clear();
        // Without the text mark, a 32-bit filler is skipped, matching the 0 that WriteRecord
        // writes.
        in.ReadInt32();
    }
    in.Skip(ReservedAtEnd);
    return !in.ShortRead;
}

void TFrmAnim::WriteRecord(TByteWriter& out) const {
    out.WriteInt32(int32_t(FrameNames.size()));
    // The rate is written already bounded, so reading it back gives the same value.
    out.WriteFloat32(float(BoundedRate(FramesPerSecond)));
    out.WriteInt32(Looping ? 1 : 0);
    out.Pad(ReservedAfterLooping);
    for (const std::string& n : FrameNames) {
        out.WriteString(n);
        out.Pad(ReservedAfterFrame);
    }
    out.WriteInt32(SoundName.empty() ? 0 : FrmAnimSoundMark);
    if (!SoundName.empty()) out.WriteString(SoundName);
    out.WriteByte(OwnerKey == -1 ? FrmAnimNoKeyMark : 0);
    out.WriteInt32(OwnerKey);
    out.WriteByte(ExtraText.empty() ? 0 : FrmAnimTextMark);
    if (ExtraText.empty())
        out.WriteInt32(0);
    else
        out.WriteString(ExtraText);
    out.Pad(ReservedAtEnd);
}

void TFrmAnim::CopyFrom(const TFrmAnim& other) {
    // Play state is copied, but Playing, Paused, OwnerKey, Shape, the sound fields and OnFinish
    // are not. Callers set OwnerKey and call Rewind themselves.
    FrameNames = other.FrameNames;
    Frames = other.Frames;
    CurrentTexture = other.CurrentTexture;
    FramesPerSecond = other.FramesPerSecond;
    Looping = other.Looping;
    Elapsed = other.Elapsed;
    FrameIndex = other.FrameIndex;
    Length = other.Length;
    ExtraText = other.ExtraText;
    SoundName = other.SoundName;
    Name = other.Name;
    GroupName = other.GroupName;
}

// ---- TFrmAnimMan ----

TFrmAnimMan::TFrmAnimMan() = default;

TFrmAnimMan::~TFrmAnimMan() {
    // Live copies go first; none calls back into the manager as it goes.
    for (auto& a : Live)
        a->OnFinish = nullptr;
    Live.clear();
    Templates.clear();
}

int32_t TFrmAnimMan::IndexOfLive(const TFrmAnim* anim) const {
    // The stored LiveIndex is trusted only when the slot it names holds this same pointer, so a
    // stale index gives −1.
    if (!anim || anim->LiveIndex < 0 || size_t(anim->LiveIndex) >= Live.size()) return -1;
    return Live[size_t(anim->LiveIndex)].get() == anim ? anim->LiveIndex : -1;
}

void TFrmAnimMan::Renumber(size_t from) {
    for (size_t i = from; i < Live.size(); ++i)
        Live[i]->LiveIndex = int32_t(i);
}

// upper_bound places the new animation after equal names; inserting B into A, B, B, C gives index
// 3. Positions from there on are renumbered, and CurrentIndex follows the Current animation if it
// moved.
TFrmAnim* TFrmAnimMan::InsertLive(std::unique_ptr<TFrmAnim> anim) {
    const auto at = std::upper_bound(
        Live.begin(), Live.end(), anim->Name,
        [](const std::string& name, const std::unique_ptr<TFrmAnim>& a) { return name < a->Name; });
    const size_t index = size_t(at - Live.begin());
    TFrmAnim* raw = anim.get();
    Live.insert(at, std::move(anim));
    Renumber(index);
    if (Current) CurrentIndex = IndexOfLive(Current);
    return raw;
}

void TFrmAnimMan::StepAll(int32_t ms) {
    // Stepping lets RemoveLive leave the animation being stepped alive until its Advance returns.
    RecordSite(56004);
    // Each animation is found again by the position it keeps after its
    // step, since a finish callback may insert or remove others before it.
    size_t i = 0;
    while (i < Live.size()) {
        TFrmAnim* a = Live[i].get();
        Stepping = a;
        a->Advance(ms);
        Stepping = nullptr;
        if (SteppingRemoved) {
            // Removed by its own callback: the next one took its place.
            i = size_t(std::max(SteppingRemoved->LiveIndex, 0));
            SteppingRemoved->LiveIndex = -1;
            SteppingRemoved.reset();
            continue;
        }
        // If a callback inserted an animation before a, a moved from 2 to 3, so stepping goes on
        // at 4.
        i = size_t(a->LiveIndex) + 1;
    }
}

TFrmAnim* TFrmAnimMan::LiveCopyOf(const TFrmAnim& templ, int32_t key) {
    auto copy = std::make_unique<TFrmAnim>(this);
    copy->CopyFrom(templ);
    // Rewind drops the template's elapsed time and frame, so the copy starts at rest.
    copy->Rewind();
    copy->OwnerKey = key;
    return InsertLive(std::move(copy));
}

void TFrmAnimMan::EnsureTemplates() {
    if (TemplatesLoaded) return;
    // The flag is set before the loader runs, so a loader that calls Acquire does not load again,
    // and a manager without a loader never retries.
    TemplatesLoaded = true;
    if (LoadTemplates) LoadTemplates(*this);
}

TFrmAnim* TFrmAnimMan::Acquire(const std::string& name, int32_t key) {
    RecordSite(56005);
    // A live animation with the same key and name, compared without case, is reused first.
    // Otherwise the first matching template in load order is copied, and null comes back when none
    // matches.
    for (auto& a : Live)
        if (a->OwnerKey == key && SameAnimName(a->Name, name)) return a.get();
    EnsureTemplates();
    for (auto& t : Templates)
        if (SameAnimName(t->Name, name)) return LiveCopyOf(*t, key);
    return nullptr;
}

TFrmAnim* TFrmAnimMan::AcquireBySound(int32_t key, const std::string& soundName) {
    RecordSite(56006);
    // Sound names are compared exactly, with case.
    for (auto& a : Live)
        if (a->OwnerKey == key && a->SoundName == soundName) return a.get();
    EnsureTemplates();
    for (auto& t : Templates)
        if (t->SoundName == soundName) return LiveCopyOf(*t, key);
    return nullptr;
}

bool TFrmAnimMan::RemoveLive(TFrmAnim*& anim) {
    const int32_t index = IndexOfLive(anim);
    if (index < 0) return false;
    std::unique_ptr<TFrmAnim> gone = std::move(Live[size_t(index)]);
    // The animation is erased and the positions after it are renumbered before Current is fixed.
    Live.erase(Live.begin() + index);
    Renumber(size_t(index));
    if (Current == anim) {
        Current = nullptr;
        CurrentIndex = -1;
    } else if (Current) {
        CurrentIndex = IndexOfLive(Current);
    }
    gone->OnFinish = nullptr;
    // When the animation is not the one being stepped, it is freed on return, and its destructor
    // releases its object.
    if (gone.get() == Stepping) {
        // Freed when its step is over; it remembers where it stood.
        gone->LiveIndex = index;
        SteppingRemoved = std::move(gone);
    }
    anim = nullptr;
    return true;
}

void TFrmAnimMan::ResetAll() {
    RecordSite(56007);
    // Rewinds each animation without calling finish callbacks or stopping sounds.
    for (auto& a : Live)
        a->Rewind();
}

void TFrmAnimMan::UnlinkAll() {
    // No object is touched; only this side's pointers are dropped.
    for (auto& a : Live)
        a->Shape = nullptr;
    for (auto& t : Templates)
        t->Shape = nullptr;
    LoadBuffer.Shape = nullptr;
}

TFrmAnim* TFrmAnimMan::AddLive(const std::string& name) {
    auto a = std::make_unique<TFrmAnim>(this);
    a->Name = name;
    // The new animation shows the placeholder frames and becomes the selected one.
    Current = InsertLive(std::move(a));
    CurrentIndex = IndexOfLive(Current);
    return Current;
}

TFrmAnim* TFrmAnimMan::AddTemplate(const TFrmAnim& source) {
    auto t = std::make_unique<TFrmAnim>(this);
    t->CopyFrom(source);
    t->OwnerKey = source.OwnerKey;
    t->Rewind();
    // Templates are appended unsorted, so Acquire finds them in load order.
    Templates.push_back(std::move(t));
    return Templates.back().get();
}
