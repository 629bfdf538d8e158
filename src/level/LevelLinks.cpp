// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The links between a level's objects: drop systems on the spline objects
// they are bound to, winds on theirs, and what a finished quest switches on.
#include "level/Level.h"

#include "app/SiteTrace.h"

void TLevel::LinkObjects() {
    RecordSite(21130);
    ParticleLink.AttachToShapes();
    LinkWinds();
}

void TLevel::LinkWinds() {
    for (auto& o : SplineObjects)
        o->Wind = nullptr;
    for (auto& w : Winds) {
        const int32_t link = w->LinkedShapeIndex;
        w->LinkedShape =
            link >= 0 && size_t(link) < SplineObjects.size() ? SplineObjects[size_t(link)].get() : nullptr;
        if (w->LinkedShape) w->LinkedShape->SetWind(w.get());
    }
}

void TLevel::SwitchOnWinds(const std::string& questName) {
    if (questName.empty()) return;
    for (auto& w : Winds)
        if (w->Name == questName) w->SwitchOnRequested = true;
}
