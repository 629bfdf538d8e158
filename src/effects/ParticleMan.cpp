// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/ParticleMan.h"

#include "app/SiteTrace.h"
#include "effects/DropEmitter.h"
#include "effects/Rain.h"

#include <algorithm>

TParticleSystem_Manager::~TParticleSystem_Manager() {
    Clear();
}

// Systems is only cleared, never walked, so listed systems whose owner has already freed them are
// never touched. The owned ones are then freed from last to first, the reverse of the order they
// were adopted.
void TParticleSystem_Manager::Clear() {
    Systems.clear();
    for (size_t i = Owned.size(); i-- > 0;)
        Owned[i].reset();
    Owned.clear();
}

TParticleSystem* TParticleSystem_Manager::Add(TParticleSystem* system) {
    if (!system) return nullptr;
    system->World = World;
    Systems.push_back(system);
    return system;
}

// Add refuses a null system, so nothing is pushed onto Owned in that case. Each system that is
// adopted is also listed in Systems.
TParticleSystem* TParticleSystem_Manager::Adopt(std::unique_ptr<TParticleSystem> system) {
    TParticleSystem* s = Add(system.get());
    if (s) Owned.push_back(std::move(system));
    return s;
}

TParticleSystem* TParticleSystem_Manager::CreateRain(int32_t capacity) {
    return Adopt(CreateRainSystem(capacity));
}

TParticleSystem* TParticleSystem_Manager::CreateDrops(const TParticleSystem* templ) {
    return Adopt(CreateDropSystem(templ));
}

bool TParticleSystem_Manager::Owns(const TParticleSystem* system) const {
    return std::any_of(Owned.begin(), Owned.end(), [&](const auto& o) { return o.get() == system; });
}

// The owned systems are collected first, in their list order, and the list is then rebuilt from
// the given ones. For example, [a, own1, b, own2] with listed [c] becomes [c, own1, own2]. Add
// drops any null entries in listed.
void TParticleSystem_Manager::ReplaceListed(const std::vector<TParticleSystem*>& listed) {
    std::vector<TParticleSystem*> own;
    for (TParticleSystem* s : Systems)
        if (Owns(s)) own.push_back(s);
    Systems.clear();
    for (TParticleSystem* s : listed)
        Add(s);
    Systems.insert(Systems.end(), own.begin(), own.end());
}

// The system leaves Systems before the Source sweep, so only the remaining systems are checked. An
// owned system is freed last, after every link to it is gone; a system someone else owns stays
// alive.
bool TParticleSystem_Manager::RemoveAt(int32_t index) {
    RecordSite(64020);
    if (index < 0 || size_t(index) >= Systems.size()) return false;
    TParticleSystem* s = Systems[size_t(index)];
    Systems.erase(Systems.begin() + index);
    // Nothing else may still take particles from it.
    for (TParticleSystem* other : Systems)
        if (other->Emitter && other->Emitter->Source == s) other->Emitter->Source = nullptr;
    std::erase_if(Owned, [&](const auto& o) { return o.get() == s; });
    return true;
}

// Scanning from the back hands RemoveAt a valid index. An earlier duplicate entry stays listed.
bool TParticleSystem_Manager::Remove(TParticleSystem* system) {
    for (int32_t i = int32_t(Systems.size()) - 1; i >= 0; --i)
        if (Systems[size_t(i)] == system) return RemoveAt(i);
    return false;
}

// Removing from the end each time clears the emitters' Source links as it goes. The final
// Owned.clear frees anything still owned.
void TParticleSystem_Manager::RemoveAll() {
    while (!Systems.empty())
        RemoveAt(int32_t(Systems.size()) - 1);
    Owned.clear();
}

void TParticleSystem_Manager::TickAll(int32_t ticks) {
    RecordSite(64021);
    for (TParticleSystem* s : Systems)
        s->Tick(ticks);
}

void TParticleSystem_Manager::RestartAll(bool flag) {
    RecordSite(64022);
    for (TParticleSystem* s : Systems)
        s->Restart(flag);
}

// CharacterSlot reads an index past the list as the last one. With 3 characters, an emitter
// storing 7 fires when character 2 dies.
void TParticleSystem_Manager::CharacterDied(int32_t character) {
    RecordSite(64023);
    if (character < 0) return;
    for (TParticleSystem* s : Systems) {
        TParticleSystem_Emiter* e = s->Emitter.get();
        if (e && e->FireOnDeath && e->CharacterSlot(s->World->CharacterCount()) == character) e->Fire();
    }
}

// Only the links are dropped; the systems and their particles stay as they are.
void TParticleSystem_Manager::Unbind() {
    for (TParticleSystem* s : Systems)
        if (s->Emitter) s->Emitter->Unbind();
}
