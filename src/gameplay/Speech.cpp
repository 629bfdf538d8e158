// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameplay/Speech.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "gameplay/FrmAnim.h"
#include "world/SplineObj.h"

namespace {
constexpr uint8_t IndexMarker = 0x9B;
// Name, object marker, four flags, character marker, next quest, reserved.
constexpr int32_t MinSpeechRecordBytes = 4 + 1 + 4 + 1 + 4 + 10;
} // namespace

// Fields are read in stored order. A speaker index is read only when the byte before it equals
// IndexMarker; any other byte gives −1. The ten trailing bytes are skipped, and any short read
// turns the result false. With empty strings and no markers a record takes the 24 bytes of
// MinSpeechRecordBytes.
bool TSpeech::Read(TByteReader& in) {
    RecordSite(53001);
    Name = in.ReadString();
    SpeakerObjectIndex = in.ReadByte() == IndexMarker ? in.ReadInt32() : -1;
    PlayOnStart = in.ReadByte();
    PlayOnCompletion = in.ReadByte();
    Reserved = in.ReadByte();
    AfterPrevious = in.ReadByte();
    SpeakerCharacterIndex = in.ReadByte() == IndexMarker ? in.ReadInt32() : -1;
    NextQuest = in.ReadString();
    in.Skip(10);
    return !in.ShortRead;
}

// Mirrors Read. A marker byte and the index are written only for a set index; otherwise a 0 byte
// is written and no index, which Read turns back into −1.
void TSpeech::Write(TByteWriter& out) const {
    RecordSite(53002);
    out.WriteString(Name);
    out.WriteByte(SpeakerObjectIndex != -1 ? IndexMarker : 0);
    if (SpeakerObjectIndex != -1) out.WriteInt32(SpeakerObjectIndex);
    out.WriteByte(PlayOnStart);
    out.WriteByte(PlayOnCompletion);
    out.WriteByte(Reserved);
    out.WriteByte(AfterPrevious);
    out.WriteByte(SpeakerCharacterIndex != -1 ? IndexMarker : 0);
    if (SpeakerCharacterIndex != -1) out.WriteInt32(SpeakerCharacterIndex);
    out.WriteString(NextQuest);
    out.Pad(10);
}

// Example: with objectCount 3, an object index of 5 becomes −1. With characterCount 4, a character
// index of 2 stays, and it also clears the object index, so that line is said by the character.
void TSpeech::ResolveSpeakers(int32_t objectCount, int32_t characterCount) {
    RecordSite(53003);
    if (SpeakerObjectIndex < 0 || SpeakerObjectIndex >= objectCount) SpeakerObjectIndex = -1;
    if (SpeakerCharacterIndex < 0 || SpeakerCharacterIndex >= characterCount) SpeakerCharacterIndex = -1;
    if (SpeakerCharacterIndex >= 0) SpeakerObjectIndex = -1;
}

// Clear runs first, so the old speeches' animations leave the live list before the list is
// replaced.
bool TSpeechMan::Read(TByteReader& in) {
    RecordSite(53004);
    Clear();
    CurrentIndex = -1;
    int32_t count = in.ReadInt32();
    in.Skip(16);
    // The count must fit the bytes left at 24 bytes a speech: with 100 bytes remaining at most 4
    // speeches are accepted. Otherwise nothing is built.
    if (in.ShortRead || count < 0 || count > in.Remaining() / MinSpeechRecordBytes) return false;
    for (int32_t i = 0; i < count; ++i) {
        TSpeech s;
        // A speech that reads short ends the read; the speeches pushed before it stay in Items.
        if (!s.Read(in)) return false;
        Items.push_back(std::move(s));
    }
    return true;
}

void TSpeechMan::Write(TByteWriter& out) const {
    RecordSite(53005);
    out.WriteInt32(Count());
    out.Pad(16);
    for (const TSpeech& s : Items)
        s.Write(out);
}

TSpeechMan::~TSpeechMan() {
    Clear();
}

// The finish callback is dropped before removal, as it holds this manager and an index into the
// list being cleared.
void TSpeechMan::Clear() {
    for (TSpeech& s : Items)
        if (s.Anim && s.Anim->Manager) {
            s.Anim->OnFinish = nullptr;
            s.Anim->Manager->RemoveLive(s.Anim);
        }
    Items.clear();
    CurrentIndex = -1;
}

// Indices are resolved against objects.size() first, so the objects[] lookup is always in range.
void TSpeechMan::LinkSpeakers(const std::vector<TSplineObj*>& objects, int32_t characterCount) {
    RecordSite(53006);
    for (TSpeech& s : Items) {
        s.ResolveSpeakers(int32_t(objects.size()), characterCount);
        s.SpeakerObject = s.SpeakerObjectIndex >= 0 ? objects[size_t(s.SpeakerObjectIndex)] : nullptr;
    }
}

void TSpeechMan::SayOnStart() {
    for (int32_t i = 0; i < Count(); ++i)
        if (Items[size_t(i)].PlayOnStart) Say(i);
}

void TSpeechMan::SayOnCompletion() {
    for (int32_t i = 0; i < Count(); ++i)
        if (Items[size_t(i)].PlayOnCompletion) Say(i);
}

// Nothing is said without hooks or for an index outside the list.
void TSpeechMan::Say(int32_t index) {
    RecordSite(53007);
    if (index < 0 || index >= Count() || !Hooks) return;
    TSpeech& s = Items[size_t(index)];
    auto ended = [this, index](TFrmAnim&) { SpeechEnded(index); };
    if (!s.SpeakerObject) {
        // A character speaker is looked up by index on every say. Its animation comes from
        // SayAnimation, takes the finish callback and is not kept in Anim.
        TRollix* c = s.SpeakerCharacterIndex >= 0 ? Hooks->CharacterAt(s.SpeakerCharacterIndex) : nullptr;
        if (!c) return;
        if (TFrmAnim* anim = Hooks->SayAnimation(*c, s.Name)) anim->OnFinish = ended;
        return;
    }
    // The line is being said already.
    if (const auto* shown = dynamic_cast<const TFrmAnim*>(s.SpeakerObject->FrameAnim);
        shown && shown->Playing && SameAnimName(shown->Name, s.Name))
        return;
    // The object speaker's animation is acquired once under a new key and reused on later says.
    if (!s.Anim) {
        TFrmAnimMan* anims = Hooks->FrameAnims();
        if (!anims) return;
        s.Anim = anims->Acquire(s.Name, anims->NewKey());
        if (!s.Anim) return;
    }
    // Attaching and rewinding on each say make a repeated line start again from its first frame on
    // the current speaker.
    s.Anim->AttachTo(s.SpeakerObject);
    s.Anim->Rewind();
    if (!s.Anim->SoundName.empty()) {
        // Heard where the speaker stands, each time a little differently.
        s.Anim->SoundPlaced = true;
        s.Anim->SoundAt = Hooks->BodyCentre(*s.SpeakerObject);
        s.Anim->SoundPitch = 0.97f + 0.05f * NextRandom();
    }
    s.Anim->Play(true, true);
    // The callback is set on every say because Clear may have removed it.
    s.Anim->OnFinish = ended;
}

void TSpeechMan::SpeechEnded(int32_t index) {
    RecordSite(53008);
    if (index < 0 || index >= Count()) return;
    // Only the next line is said here. If that line also waits for the one before it, its own end
    // says the one after, so a chain plays one line at a time.
    if (index + 1 < Count() && Items[size_t(index + 1)].AfterPrevious) Say(index + 1);
    // The name is copied, so it does not refer into Items while the hook runs other code.
    const std::string next = Items[size_t(index)].NextQuest;
    if (!next.empty() && Hooks) Hooks->StartQuestByName(next);
}

// The index is cleared together with the pointer, so a later LinkSpeakers does not attach the line
// to whatever object then holds that index.
void TSpeechMan::ForgetObject(const TSplineObj* object) {
    for (TSpeech& s : Items)
        if (s.SpeakerObject == object) {
            s.SpeakerObject = nullptr;
            s.SpeakerObjectIndex = -1;
        }
}

// Anim is set to null without RemoveLive, unlike Clear. The destructor's Clear then finds no
// animation to remove.
void TSpeechMan::ForgetSpeakers() {
    for (TSpeech& s : Items) {
        s.SpeakerObject = nullptr;
        s.SpeakerCharacterIndex = -1;
        s.SpeakerObjectIndex = -1;
        s.Anim = nullptr;
    }
}
