// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/LevelSounds.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/MassFile.h"
#include "audio/SoundMan.h"
#include "level/Level.h"
#include "level/UsedFrameAnims.h"

#include <algorithm>

namespace {

constexpr const char* SpoutSound = "Water\\Bublina vo vode.ogg";
constexpr const char* RainSound = "FX\\dazd.ogg";

// The player's centre is the listener; with no player the camera stands in.
TVec2 ListenerOf(const TLevel& level) {
    const TRollix* p = level.Player();
    return p ? p->Centre : TVec2{level.CameraX, level.CameraY};
}

} // namespace

// Every one-shot and loop sound tagged with this level is stopped and removed from the sound
// manager, and the manager no longer points at the level; other levels' sounds stay.
TLevelSoundLink::~TLevelSoundLink() {
    if (!SoundMan) return;
    for (auto* list : {&SoundMan->Sounds, &SoundMan->LoopSounds}) {
        for (auto& s : *list)
            if (s->Level == &Level) s->Stop();
        std::erase_if(*list, [this](const std::unique_ptr<TMySound>& s) { return s->Level == &Level; });
    }
    if (SoundMan->CurrentLevel == &Level) SoundMan->CurrentLevel = nullptr;
}

// Linear search by Id; the first match wins.
TLevelSound* TLevelSoundLink::FindPlaced(int32_t id) const {
    for (const auto& s : Level.LevelSounds)
        if (s->Id == id) return s.get();
    return nullptr;
}

// A negative id or an id naming no placed sound allows playing; a placed sound allows it only when
// its pause is over.
bool TLevelSoundLink::PlacedSoundAllows(int32_t placedId) {
    TLevelSound* placed = placedId >= 0 ? FindPlaced(placedId) : nullptr;
    return !placed || PauseOver(*placed);
}

// The shared path of every play call. The hearing radius is the placed sound's far distance, else
// how.Far when positive, else -1. None is returned with no sound manager, an empty name, a running
// pause or no sound made.
TMySound* TLevelSoundLink::Start(const std::string& name, TVec2 at, const TSoundPlay& how) {
    if (!SoundMan || name.empty()) return nullptr;
    SoundMan->CurrentLevel = &Level;
    TLevelSound* placed = how.PlacedId >= 0 ? FindPlaced(how.PlacedId) : nullptr;
    // A governing placed sound whose pause runs plays nothing.
    if (placed && !PauseOver(*placed)) return nullptr;
    float radius = placed ? placed->Params.FarDistance : -1.0f;
    if (!placed && how.Far > 0.0f) radius = how.Far;
    TMySound* s = SoundMan->CreateSoundNear(name, at, radius);
    if (!s) return nullptr;
    s->Position = at;
    s->PitchFactor = how.Pitch;
    s->Volume = how.Volume;
    s->Wobble = how.Wobble ? 1 : 0;
    // Only a free sound with a positive far distance gets its own distance and pitch settings; a
    // placed sound's settings are laid over the new sound by ApplyPlacedSound instead.
    if (!placed && how.Far > 0.0f) {
        s->Params.NearDistance = how.Near;
        s->Params.FarDistance = how.Far;
        s->Params.NearPitch = how.NearPitch;
        s->Params.FarPitch = how.FarPitch;
    }
    // A following sound's point is moved to its character by FollowCharacters on each Update.
    if (how.FollowId >= 0) {
        s->FollowId = how.FollowId;
        s->Follows = true;
        s->FollowPoint = at;
    }
    if (placed) ApplyPlacedSound(*s, *placed);
    s->Play();
    return s;
}

void TLevelSoundLink::PlayAt(const std::string& name, TVec2 at, float pitch, int32_t followId) {
    RecordSite(82201);
    TSoundPlay how;
    how.Pitch = pitch;
    how.FollowId = followId;
    Start(name, at, how);
}

void TLevelSoundLink::Play(const std::string& name, TVec2 at, const TSoundPlay& how) {
    RecordSite(82202);
    Start(name, at, how);
}

// The key lets callers reach the sound later; 0 means nothing started. The kept calls below look
// the key up each time, so a sound already gone gives false or does nothing.
int32_t TLevelSoundLink::StartKept(const std::string& name, TVec2 at, const TSoundPlay& how) {
    RecordSite(82206);
    TMySound* s = Start(name, at, how);
    return s ? s->Key : 0;
}

bool TLevelSoundLink::KeptPlaying(int32_t key) const {
    const TMySound* s = SoundMan ? SoundMan->FindSound(key) : nullptr;
    return s && s->IsPlaying();
}

void TLevelSoundLink::StopKept(int32_t key) {
    if (SoundMan) SoundMan->RemoveSound(key);
}

void TLevelSoundLink::SetKeptVolume(int32_t key, float volume) {
    if (TMySound* s = SoundMan ? SoundMan->FindSound(key) : nullptr) s->Volume = volume;
}

// The rain, spout and placed sound keys are cleared too, so later lookups find nothing left over
// from the stopped sounds.
void TLevelSoundLink::StopLevelSounds() {
    RecordSite(82203);
    if (SoundMan) SoundMan->StopLevelSounds();
    RainKey = 0;
    AmbientKeys.clear();
    for (auto& s : Level.LevelSounds)
        s->SoundKey = 0;
}

// Sounds are stopped before the placed sounds reset; then each bubble spout of every water gets a
// loop, and the rain a silent loop following the player that Update turns up.
void TLevelSoundLink::Restart() {
    RecordSite(82204);
    StopLevelSounds();
    for (auto& s : Level.LevelSounds)
        ResetLevelSound(*s);
    if (!SoundMan) return;
    SoundMan->CurrentLevel = &Level;
    for (const auto& w : Level.Waters)
        for (const TBubbleSpout& spout : w->Spouts)
            if (TMySound* s = SoundMan->CreateLoopSoundByName(SpoutSound, spout.Pos))
                AmbientKeys.push_back(s->Key);
    if (const TRollix* p = Level.Player())
        if (TMySound* s = SoundMan->CreateLoopSoundByName(RainSound, p->Centre)) {
            s->Volume = 0.0f;
            s->FollowId = p->Id;
            s->Follows = true;
            s->FollowPoint = p->Centre;
            RainKey = s->Key;
        }
}

// Each of this level's sounds that follows an id takes the centre of the character with that id,
// the last one listed when ids repeat. The sound manager is not checked here: Update calls this
// only after its own check.
void TLevelSoundLink::FollowCharacters() {
    for (auto* list : {&SoundMan->Sounds, &SoundMan->LoopSounds})
        for (auto& s : *list) {
            if (s->Level != &Level || s->FollowId < 0) continue;
            const TRollix* c = nullptr;
            for (const auto& item : Level.Characters.Items)
                if (item->Id == s->FollowId) c = item.get();
            if (c)
                s->FollowPoint = c->Centre;
            else
                s->FollowId = -1; // it stays where the character was last
        }
}

// Each update sets the listener, steps the placed sounds with their boost's state, moves following
// sounds, sets the rain, restarts spouts in range, then runs the manager.
void TLevelSoundLink::Update(bool updateListener) {
    RecordSite(82205);
    if (!SoundMan) return;
    SoundMan->CurrentLevel = &Level;
    const TVec2 listener =
        updateListener ? ListenerOf(Level) : TVec2{SoundMan->ListenerX, SoundMan->ListenerY};
    SoundMan->ListenerX = listener.X;
    SoundMan->ListenerY = listener.Y;
    // The placed sounds, each with what its boost says.
    const int32_t boostCount = int32_t(Level.Boosts.Items.size());
    for (auto& placed : Level.LevelSounds) {
        TPlacedSoundBoost boost;
        // AttachesBoost is given the boost count, and only when it agrees is BoostIndex used to
        // index the boost list.
        if (placed->AttachesBoost(boostCount)) {
            const TBoost& b = *Level.Boosts.Items[size_t(placed->BoostIndex)];
            boost.Attached = true;
            // A gate is there for its sound only while it is open.
            boost.Shown = b.Visible && (b.Type != BoostType::Gate || b.Switch('A'));
            // With a shape the boost's centre is the shape's; otherwise the placed sound keeps its
            // own position.
            boost.Centre = b.Shape ? ShapeCentre(b) : placed->Position;
        }
        StepLevelSound(*placed, *SoundMan, boost);
    }
    FollowCharacters();
    // The rain is heard as loud as it falls.
    if (TMySound* rain = SoundMan->FindSound(RainKey)) {
        // No rain, or a negative intensity, gives volume 0 and stops the loop.
        rain->Volume = Level.Rain ? std::max(Level.Rain->Intensity, 0.0f) : 0.0f;
        // The negated test also treats a NaN volume as silence.
        if (rain->Volume > 0.0f && !rain->IsPlaying())
            rain->Play();
        else if (!(rain->Volume > 0.0f) && rain->IsPlaying())
            rain->Stop();
    }
    // A spout's loop starts again when the listener comes back to it.
    for (int32_t key : AmbientKeys)
        if (TMySound* s = SoundMan->FindSound(key))
            if (!s->IsPlaying() && SoundMan->IsInRange(s->HeardAt(), s->Params.FarDistance, s->Params.Depth))
                s->Play();
    SoundMan->Update(listener, 1);
}

// Empty names, "default" and " no sample" are dropped; each other name is kept once, in first-seen
// order.
std::vector<std::string> TLevelSoundLink::SampleNames() const {
    std::vector<std::string> names = PreloadSampleNames(Level.FileName);
    // What the level plays besides: the rain, the deaths, the hiccup's ticks.
    for (const char* n : {RainSound, "FX\\Alarm.ogg", "FX\\Pad 4.ogg", "FX\\ticks.ogg"})
        names.push_back(n);
    for (const auto& b : Level.Boosts.Items) {
        names.push_back(Level.BoostHooks.TakeSoundOf(*b));
        names.push_back(b->ShowSound);
        names.push_back(b->VoiceName);
        // A teleport's crossing plays its own sound.
        if (b->Type == BoostType::Teleport) names.push_back("Boosts\\teleporter.ogg");
    }
    auto system = [&](const TParticleSystem* s) {
        if (!s) return;
        for (const std::string* n : {&s->BounceSound, &s->WaterSound, &s->ContactSound, &s->EmitSound})
            names.push_back(*n);
    };
    for (const auto& s : Level.DropSystems)
        system(s.get());
    for (const auto& s : Level.LevelSounds)
        names.push_back(s->SampleName);
    // The sounds of the faces, voices and speeches the level plays, and the
    // voices it names by sound (played without an animation when none is
    // bound to them).
    for (const std::string& n : Level.ListUsedResources())
        if (n.size() > 4 && UpperAnsi(n.substr(n.size() - 4)) == ".OGG") names.push_back(n);
    for (const TFrmAnim* a : FrameAnimsInUse(Level))
        names.push_back(a->SoundName);
    std::vector<std::string> unique;
    for (std::string& n : names)
        if (!n.empty() && n != "default" && n != " no sample" &&
            std::find(unique.begin(), unique.end(), n) == unique.end())
            unique.push_back(std::move(n));
    return unique;
}
