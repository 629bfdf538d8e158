// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "world/Layers.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "render/FrameProfile.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cmath>

// A non-finite factor is still stored in Parallax, but the depth factor falls back to 1. Example:
// p = 0.5 gives 2; p = 0.0002 is divided as 0.001 and gives 1000; p = −0.0002 gives −1000; p = 0
// gives 1000.
void TLayer::SetParallax(float p) {
    Parallax = p;
    if (!std::isfinite(p)) {
        DepthFactor = 1.0f;
        return;
    }
    // A factor near zero would make the layer endlessly large: divide by at
    // least 0.001 in size, keeping the sign.
    float divisor = std::fabs(p) < 0.001f ? std::copysign(0.001f, p) : p;
    DepthFactor = 1.0f / divisor;
}

// Parallax and DepthFactor are only consistent when set through SetParallax. SetView reads this
// rect, so it must be refreshed before drawing. Example: camera (100, 50), parallax 0.5, view
// 800×600 and depth factor 2 give centre (50, 25), size 1600×1200, so the rect is (−750, −575,
// 850, 625).
void TLayer::UpdateRect(TVec2 camera, float viewWidth, float viewHeight) {
    float cx = camera.X * Parallax, cy = camera.Y * Parallax;
    float w = viewWidth * DepthFactor, h = viewHeight * DepthFactor;
    LayerRect = {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

void TLayer::TickFlicker(int32_t dt) {
    if (!Flicker) {
        CurrentLight = LightColor;
        return;
    }
    // A span ends once the elapsed time reaches its duration. A duration of 0 (as after Reset)
    // starts a new span on the first tick. Time beyond the end is dropped, not carried over.
    FlickerElapsed += dt;
    if (FlickerElapsed >= FlickerDuration || FlickerDuration <= 0) {
        FlickerElapsed = 0;
        FlickerDuration = FlickerMin + Random(FlickerRandom);
        FromLight = ToLight;
        // One factor r mixes all four channels, so every target lies between LightColor and
        // LightColor2. The old target becomes the new start, so the light glides on from where it
        // stood.
        float r = float(RandomFloat());
        for (size_t c = 0; c < 4; ++c)
            ToLight[c] = LightColor[c] + (LightColor2[c] - LightColor[c]) * r;
    }
    // FlickerMin plus the random part may still be ≤ 0. Forcing 1 avoids a division by zero, and
    // since elapsed is 0 then, t is 0.
    if (FlickerDuration <= 0) FlickerDuration = 1;
    // Example: from (1,1,1,1) to (0.5,0.5,0.5,0.5), elapsed 50 of 200, gives t = 0.25 and 0.875
    // per channel.
    float t = float(FlickerElapsed) / float(FlickerDuration);
    for (size_t c = 0; c < 4; ++c)
        CurrentLight[c] = FromLight[c] + (ToLight[c] - FromLight[c]) * t;
}

// All three colours start at the steady colour, and the zero duration makes the next flicker tick
// pick a fresh target. Visible returns to the loaded state.
void TLayer::Reset() {
    CurrentLight = FromLight = ToLight = LightColor;
    FlickerElapsed = FlickerDuration = 0;
    Visible = VisibleAsLoaded;
}

// Only the lists are emptied; the members themselves are not destroyed here.
void TLayer::ClearMembers() {
    SplineObjects.clear();
    Waters.clear();
    Winds.clear();
    ParticleSystems.clear();
}

TLayers::TLayers() {
    CreateDefault();
}

void TLayers::CreateDefault() {
    Layers.clear();
    auto layer = std::make_unique<TLayer>();
    layer->Owner = this;
    layer->CharacterLight = true;
    Layers.push_back(std::move(layer));
    MinNumber = MaxNumber = 0;
}

void TLayers::Read(TByteReader& in, const TLightColor& skyAmbient) {
    RecordSite(35001);
    // Layout: int32 lowest number, int32 stored count, then 104-byte records. The fields read make
    // 51 bytes; the 53 skipped keep each record in step.
    int32_t m = in.ReadInt32();
    int32_t n = in.ReadInt32();
    // The playing layer must exist: a lowest number above 0 or a count that
    // stops short of 0 is widened; records beyond the bytes left are not read.
    int32_t stored = std::max(n, 0);
    // Example: n = 10 with 520 bytes left reads only 5 records. A negative count reads none.
    int32_t readable = std::min(stored, in.Remaining() / LayerRecordSize);
    std::vector<TLayerRecord> records(static_cast<size_t>(readable));
    for (TLayerRecord& r : records) {
        r.Parallax = in.ReadFloat32();
        r.ColorSource = in.ReadInt32();
        for (float& c : r.LightColor)
            c = in.ReadFloat32();
        r.CharacterLight = in.ReadBool();
        r.Flicker = in.ReadBool();
        for (float& c : r.LightColor2)
            c = in.ReadFloat32();
        r.FlickerMin = in.ReadInt32();
        r.FlickerRandom = in.ReadInt32();
        r.Hidden = in.ReadBool();
        in.Skip(53);
    }
    // Records are matched to layers from the lowest layer up after the lowest number is clamped
    // into [−100000, 0]. Example: m = −3 with 2 records gives count 4, layers −3..0, and records
    // for −3 and −2. A stored m of 2 becomes 0.
    if (m > 0) m = 0;
    if (m < -100000) m = -100000;
    int32_t count = std::max(readable, 1 - m);
    Layers.clear();
    for (int32_t i = 0; i < count; ++i) {
        auto layer = std::make_unique<TLayer>();
        layer->Owner = this;
        layer->Number = m + i;
        layer->CharacterLight = layer->Number == 0;
        if (i < readable) {
            const TLayerRecord& r = records[size_t(i)];
            layer->SetParallax(r.Parallax);
            // Colour source 0 takes the sky's ambient; any other value uses the stored colour.
            layer->LightColor = r.ColorSource == 0 ? skyAmbient : r.LightColor;
            layer->CharacterLight = r.CharacterLight;
            layer->Flicker = r.Flicker;
            layer->LightColor2 = r.LightColor2;
            layer->FlickerMin = r.FlickerMin;
            layer->FlickerRandom = r.FlickerRandom;
            layer->VisibleAsLoaded = layer->Visible = !r.Hidden;
        }
        // Reset runs after the record is applied, so the current, start and target colours equal
        // the loaded colour.
        layer->Reset();
        Layers.push_back(std::move(layer));
    }
    MinNumber = m;
    MaxNumber = m + count - 1;
    SelectedNumber = 0;
}

// The layers are built through Read from an empty record stream, so lowest gets the same clamping
// and layers lowest..0 exist. The list is then extended upward for extra factors. Example: lowest
// −2 with four factors makes −2..0, adds layer 1, and gives the factors to −2, −1, 0, 1 in order.
void TLayers::Create(int32_t lowest, const std::vector<float>& parallaxes) {
    TByteWriter w;
    w.WriteInt32(lowest);
    w.WriteInt32(0);
    TByteReader none(std::move(w.Bytes));
    Read(none, {}); // the layers up to 0 with defaults
    const int32_t count = std::max(int32_t(parallaxes.size()), MaxNumber - MinNumber + 1);
    for (int32_t i = int32_t(Layers.size()); i < count; ++i) {
        auto layer = std::make_unique<TLayer>();
        layer->Owner = this;
        layer->Number = MinNumber + i;
        Layers.push_back(std::move(layer));
    }
    MaxNumber = MinNumber + count - 1;
    for (size_t i = 0; i < parallaxes.size(); ++i)
        Layers[i]->SetParallax(parallaxes[i]);
}

void TLayers::Write(TByteWriter& out) const {
    out.WriteInt32(MinNumber);
    out.WriteInt32(int32_t(Layers.size()));
    for (const auto& l : Layers) {
        out.WriteFloat32(l->Parallax);
        // The colour source is always written as 1, so a layer that took the sky ambient rereads
        // that colour as its own. Hidden comes from VisibleAsLoaded, so visibility toggled at run
        // time is not saved.
        out.WriteInt32(1);
        for (float c : l->LightColor)
            out.WriteFloat32(c);
        out.WriteBool(l->CharacterLight);
        out.WriteBool(l->Flicker);
        for (float c : l->LightColor2)
            out.WriteFloat32(c);
        out.WriteInt32(l->FlickerMin);
        out.WriteInt32(l->FlickerRandom);
        out.WriteBool(!l->VisibleAsLoaded);
        out.Pad(53);
    }
}

void TLayers::ClearMembers() {
    for (auto& l : Layers)
        l->ClearMembers();
}

int32_t TLayers::ClampNumber(int32_t number) const {
    return std::clamp(number, MinNumber, MaxNumber);
}

// This relies on Layers holding consecutive numbers starting at MinNumber, as Read, Create and
// CreateDefault build them. Example: Min −3, Max 1, number 5 clamps to 1, which is index 4.
TLayer& TLayers::LayerOf(int32_t number) {
    return *Layers[size_t(ClampNumber(number) - MinNumber)];
}

void TLayers::Tick(int32_t dt) {
    for (auto& l : Layers)
        l->TickFlicker(dt);
}

void TLayers::ResetAll() {
    for (auto& l : Layers)
        l->Reset();
}

void TLayers::SetView(TLayer& layer, float cameraRoll) {
    const TBox2& r = layer.LayerRect;
    SetProjection(r.Left, r.Top, r.Right, r.Bottom, cameraRoll);
}

bool TLayers::AnySolo() const {
    return std::any_of(Layers.begin(), Layers.end(), [](const auto& l) { return l->Solo; });
}

void TLayers::DrawLayer(TLayer& layer, float cameraRoll, bool editView) {
    RecordSite(35002);
    DrawnNumber = layer.Number;
    // The view is set before the solo check, so a skipped layer still leaves its projection in
    // place.
    SetView(layer, cameraRoll);
    if (AnySolo() && !layer.Solo) return;
    ProfilePass("lights layer", layer.Number);
    SetLighting(true);
    if (Hooks.SwitchOnLights) Hooks.SwitchOnLights(layer);
    ProfilePass("characters layer", layer.Number);
    // The figure hook may change the projection; a true result restores this layer's view.
    if (Hooks.DrawAssignedFigures && Hooks.DrawAssignedFigures(layer)) SetView(layer, cameraRoll);
    if (Hooks.ApplyFigureMaterial) Hooks.ApplyFigureMaterial();
    if (layer.Number == 0 && Hooks.DrawCharacters) Hooks.DrawCharacters();
    ProfilePass("water layer", layer.Number);
    if (Hooks.ApplyWaterMaterial) Hooks.ApplyWaterMaterial();
    if (Hooks.DrawWater)
        for (TWater* w : layer.Waters)
            Hooks.DrawWater(w);
    ProfilePass("particles layer", layer.Number);
    if (Hooks.DrawParticles) Hooks.DrawParticles(layer);
    ProfilePass("layer", layer.Number);
    if (Hooks.ApplySplineObjectMaterial) Hooks.ApplySplineObjectMaterial();
    if (Hooks.DrawSplineObject)
        for (TSplineObj* o : layer.SplineObjects)
            Hooks.DrawSplineObject(o);
    ProfilePass("characters layer", layer.Number);
    if (layer.Number == 0 && Hooks.DrawCharacterFronts) Hooks.DrawCharacterFronts();
    ProfilePass("fog layer", layer.Number);
    if (!editView && Hooks.DrawFog) Hooks.DrawFog(layer);
}

// This sets up the playing layer's view and lights for drawing on top of it, without drawing
// members and without regard to solo.
void TLayers::BeginPlayingLayerOverlay(float cameraRoll) {
    DrawnNumber = 0;
    TLayer& playing = Playing();
    SetView(playing, cameraRoll);
    SetLighting(true);
    if (Hooks.SwitchOnLights) Hooks.SwitchOnLights(playing);
}
