// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "world/MaterialMan.h"

#include "app/SiteTrace.h"
#include "assets/ByteStream.h"
#include "render/RenderContext.h"

#include <algorithm>

// The blend pair is taken as a unit: if either own factor is unset, both come from the parent.
// Example: own (770, −1) with parent (1, 1) gives (1, 1). With a parent, only an own 1, or an
// unset value over a parent's 1, is lit. Without a parent, unset counts as lit.
void TMaterial::Apply() const {
    RecordSite(34010);
    int32_t env, src, dst;
    bool lit;
    if (Parent) {
        env = TexEnv != -1 ? TexEnv : Parent->TexEnv;
        bool own = BlendSrc != -1 && BlendDst != -1;
        src = own ? BlendSrc : Parent->BlendSrc;
        dst = own ? BlendDst : Parent->BlendDst;
        lit = Lit == 1 || (Lit == -1 && Parent->Lit == 1);
    } else {
        env = TexEnv != -1 ? TexEnv : int32_t(Gl::Modulate);
        bool own = BlendSrc != -1 && BlendDst != -1;
        src = own ? BlendSrc : int32_t(Gl::SrcAlpha);
        dst = own ? BlendDst : int32_t(Gl::OneMinusSrcAlpha);
        lit = Lit == -1 || Lit == 1;
    }
    // A parent with unset values leaves nothing sensible to send: keep the
    // defaults a material without a parent would use.
    if (env == -1) env = int32_t(Gl::Modulate);
    if (src == -1 || dst == -1) {
        src = int32_t(Gl::SrcAlpha);
        dst = int32_t(Gl::OneMinusSrcAlpha);
    }
    SetTexEnv(uint32_t(env));
    SetBlend(uint32_t(src), uint32_t(dst));
    SetLighting(lit);
}

// The defaults are copies of the base, not children of it, because CopyFrom copies the base's own
// parent. Drops and bubbles are unlit.
TMaterialMan::TMaterialMan() {
    Base = DefaultBaseMaterial();
    Waters.CopyFrom(&Base);
    Drops.CopyFrom(&Base);
    Drops.Lit = 0;
    Bubbles.CopyFrom(&Base);
    Bubbles.Lit = 0;
    SplineObjects.CopyFrom(&Base);
    Figures.CopyFrom(&Base);
}

TMaterial* TMaterialMan::NewMaterial() {
    // Materials are held by unique_ptr, so pointers already handed out stay valid when the vector
    // grows.
    if (Materials.capacity() == Materials.size()) Materials.reserve(Materials.size() + 512);
    Materials.push_back(std::make_unique<TMaterial>());
    return Materials.back().get();
}

TMaterial* TMaterialMan::NewChild(TMaterial* parent) {
    TMaterial* m = NewMaterial();
    m->Parent = parent;
    return m;
}

// The caller's pointer is nulled even when it is not found. Removal swaps with the last entry, so
// the order of Materials changes.
bool TMaterialMan::FreeMaterial(TMaterial*& material) {
    auto it =
        std::find_if(Materials.begin(), Materials.end(), [&](const auto& m) { return m.get() == material; });
    material = nullptr;
    if (it == Materials.end()) return false;
    if (it != Materials.end() - 1) std::swap(*it, Materials.back());
    Materials.pop_back();
    return true;
}

void TMaterialMan::ReadDefaults(TByteReader& in) {
    RecordSite(34011);
    int32_t k = in.ReadInt32();
    TMaterial* slots[6] = {&Base, &Waters, &SplineObjects, &Figures, &Drops, &Bubbles};
    // A section with more than six records still has them in the file: they
    // are read past so that the sections after it stay in step.
    int32_t records = std::clamp(k, 0, in.Remaining() / 24);
    for (int32_t i = 0; i < records; ++i) {
        TMaterial scratch;
        (i < 6 ? *slots[i] : scratch).Read(in);
    }
    // Drops and bubbles stay unlit whatever the file holds.
    Drops.Lit = 0;
    Bubbles.Lit = 0;
}

void TMaterialMan::WriteDefaults(TByteWriter& out) const {
    const TMaterial* slots[6] = {&Base, &Waters, &SplineObjects, &Figures, &Drops, &Bubbles};
    // Always six records, in the same slot order that ReadDefaults fills.
    out.WriteInt32(6);
    for (const TMaterial* m : slots)
        m->Write(out);
}
