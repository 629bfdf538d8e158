// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The body physics of a character: material, figure, placement, shape
// operations and the springs, gravity, friction and glue of one tick.
#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/TextureResolver.h"
#include "physics/Appearance.h"
#include "physics/CharacterLevel.h"
#include "physics/PhysicsSettings.h"
#include "physics/Rollix.h"
#include "physics/WaterHooks.h"

#include <algorithm>
#include <cmath>

namespace {
// This wraps the angle once in each direction, so it only brings back into range values that are
// within one turn of it. For example, 4 becomes about -2.28.
float WrapAngle(float c) {
    if (c > PiF) c -= 2.0f * PiF;
    if (c < -PiF) c += 2.0f * PiF;
    return c;
}

void SetNodeParams(TRollixVertex& v, const TNodeParams& p) {
    v.AirGravityFactor = p.AirGravity;
    v.AirFriction = p.AirFriction;
    v.AirRoll = p.AirRoll;
    v.WaterGravityFactor = p.WaterGravity;
    v.WaterFriction = p.WaterFriction;
    v.WaterRoll = p.WaterRoll;
}
} // namespace

int32_t TRollix::Wrap(int32_t i) const {
    return WrapIndex(i, VertexCount());
}

// Stiffness is inversely proportional to rest length. For example, an elasticity of 0.5 and a
// length of 20 give 1.0. A zero length, such as a node paired with itself, gets no stiffness
// instead of a division by zero.
float TRollix::PairStiffness(float length) const {
    return length != 0.0f ? Elasticity * 40.0f / length : 0.0f;
}

void TRollix::SetMaterial(int32_t kind) {
    RecordSite(42010);
    if (kind < 0) kind = 0;
    MaterialKind = kind;
    Figure->MaterialKind = kind;
    // If no column is found, the kind is still set on the body and figure, but the node
    // coefficients, elasticity and settling keep their old values.
    const TSetsColumn* col = Sets.ColumnFor(kind);
    if (!col) return;
    if (!col->TwoZone) {
        for (TRollixVertex& v : Vertices)
            SetNodeParams(v, col->Upper);
        Elasticity = col->Elasticity;
        Settling = col->Settling;
        return;
    }
    TBox2 box;
    // A flat figure or a count mismatch leaves the node coefficients, elasticity and settling
    // unchanged.
    if (!Figure->GetBounds(box) || box.Top == box.Bottom) return;
    if (Figure->PointCount() != VertexCount()) return;
    for (int32_t i = 0; i < VertexCount(); ++i) {
        // b is the point's relative height, 0 at Top and 1 at Bottom. The lowest tenth gets the
        // keel values: with Top -20 and Bottom 20, a point at 17 gives 0.925 and becomes keel.
        float b = (Figure->Points[size_t(i)].Pos.Y - box.Top) / (box.Bottom - box.Top);
        SetNodeParams(Vertices[size_t(i)], b < 0.9f ? col->Upper : col->Keel);
    }
    Elasticity = col->Elasticity;
    Settling = col->Settling;
}

void TRollix::ResizeVertices(int32_t n) {
    RecordSite(42011);
    if (n < 0) n = 0;
    const size_t oldN = Vertices.size();
    const size_t newN = size_t(n);
    if (oldN != newN) {
        // Pairs is a row-major n×n table, and the overlapping top-left block is kept. For example,
        // going from 4 to 6 nodes moves old entry (i, j) to i * 6 + j, and the new rows and
        // columns start as default records.
        std::vector<TPairRecord> pairs(newN * newN);
        const size_t keep = std::min(oldN, newN);
        for (size_t i = 0; i < keep; ++i)
            for (size_t j = 0; j < keep; ++j)
                pairs[i * newN + j] = Pairs[i * oldN + j];
        Pairs = std::move(pairs);
        Vertices.resize(newN);
        // Glued nodes may have come or gone with the count.
        GluedCount = 0;
        for (const TRollixVertex& v : Vertices)
            GluedCount += v.Glued ? 1 : 0;
    }
    // The ring links are rebuilt on every call, including when the size is unchanged.
    for (int32_t i = 0; i < n; ++i) {
        TRollixVertex& v = Vertices[size_t(i)];
        v.Index = i;
        v.NextVertex = WrapIndex(i + 1, n);
        v.PrevVertex = WrapIndex(i - 1, n);
    }
}

void TRollix::ApplyFigure(bool loadTexture, float lerp, bool forceReset) {
    RecordSite(42012);
    if (loadTexture) {
        BodyTextureIndex = Figure->TextureIndex;
        BodyTexture = Level->Textures->Resolve(Figure->TextureIndex);
        TextureChanged = true;
    }
    SetMaterial(Figure->MaterialKind);
    const int32_t n = Figure->PointCount();
    // When the node count matches and no reset is forced, only the texture coordinates are
    // refreshed; the pairs and SizeFactor stay as they are.
    const bool keep = n == VertexCount() && !forceReset;
    if (!keep) {
        SizeFactor = 1.0f;
        if (n != VertexCount()) ResizeVertices(n);
    }
    TexCentre = Figure->MeanTexCoord();
    const bool figurePairs = Figure->Pairs.size() == size_t(n) * size_t(n);
    for (int32_t j = 0; j < n; ++j) {
        if (size_t(j) < Figure->TexCoords.size()) Vertices[size_t(j)].TexCoord = Figure->TexCoords[size_t(j)];
        if (keep) continue;
        for (int32_t k = 0; k < n; ++k) {
            // A figure without a full n×n pair table gives default records.
            TPairRecord target = figurePairs ? Figure->Pair(j, k) : TPairRecord{};
            TPairRecord& live = Pair(j, k);
            if (lerp == 1.0f) {
                live = target;
            } else {
                // A partial lerp moves only rest length and stiffness. For example, lerp 0.2 takes
                // a length of 10 toward 20 to 12, and the other fields of the record are kept.
                live.RestLength += lerp * (target.RestLength - live.RestLength);
                live.Stiffness += lerp * (target.Stiffness - live.Stiffness);
            }
        }
    }
}

void TRollix::ResetPairs(bool keepLengths) {
    RecordSite(42013);
    const int32_t n = VertexCount();
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            TPairRecord& p = Pair(i, j);
            // With keepLengths false, the current shape becomes the rest shape. Stiffness is
            // always recomputed from the resulting length.
            if (!keepLengths) p.RestLength = Length(Vertices[size_t(j)].Pos - Vertices[size_t(i)].Pos);
            p.Stiffness = PairStiffness(p.RestLength);
        }
    }
}

void TRollix::PlaceAt(bool setStart, float y, float x) {
    RecordSite(42014);
    WindTouched = false;
    StuckTicks = 0;
    if (setStart) {
        StartX = x;
        StartY = y;
    }
    TexCentre = {0.5f, 0.5f};
    OverlapCheck = true;
    SavedLayer = Layer;
    SetMaterial(MaterialKind);
    // The forced reset resizes the nodes to the figure's point count before the loop below indexes
    // Figure->Points by node.
    ApplyFigure(true, 1.0f, true);
    for (int32_t i = 0; i < VertexCount(); ++i) {
        TRollixVertex& v = Vertices[size_t(i)];
        v.Pos = TVec2{x, y} + Figure->Points[size_t(i)].Pos;
        // Matching PrevPos to Pos and clearing Vel starts the body at rest, with all glue and
        // water state cleared.
        v.PrevPos = v.Pos;
        v.Force = {};
        v.Vel = {};
        v.InWater = v.WasInWater = false;
        v.Water = nullptr;
        v.Glued = false;
        v.GlueAnchor = {};
        v.GlueNormalY = v.GlueNormalX = 0.0f;
        v.GlueMaxLength = 0.0f;
        v.GlueStiffness = 0.0f;
    }
    GluedCount = 0;
    GluedAtContact = 0;
    ComputeCentre();
    ComputeBounds();
    // Rest lengths are taken after placement, so the figure's exact shape is the rest shape.
    ResetPairs(false);
    Level->Appearance->RebuildSkin(*this);
    Turn = 0.0f;
    PrevTurn = 0.0f;
    PrevCentre = Centre;
}

void TRollix::ScaleBody(bool toFigure, float sx, float sy) {
    RecordSite(42015);
    // SizeFactor scales by the geometric mean of the two factors. For example, sx = 2 and sy = 0.5
    // leave it unchanged.
    SizeFactor = std::sqrt(sx * sy) * SizeFactor;
    // With toFigure, only the figure is scaled, about its own origin, and the live nodes are left
    // alone. Otherwise, the live nodes are scaled about the centre and their new shape becomes the
    // rest shape.
    if (toFigure) {
        for (TFigurePoint& p : Figure->Points)
            p.Pos = {p.Pos.X * sx, p.Pos.Y * sy};
        Figure->BuildPairs();
        return;
    }
    ComputeCentre();
    for (TRollixVertex& v : Vertices)
        v.Pos = {Centre.X + sx * (v.Pos.X - Centre.X), Centre.Y + sy * (v.Pos.Y - Centre.Y)};
    ResetPairs(false);
}

void TRollix::MorphStep(bool start) {
    RecordSite(42016);
    if (start) {
        MorphLeft = MorphLength = 80;
        ShownTexture = Level->Appearance->FaceTexture(*this);
    }
    const int32_t m = VertexCount();
    float f;
    // With a length of 80, each early step moves the pairs 3 / 80 = 0.0375 of the way, and later
    // steps move them 0.2 of the way. MorphLeft is not changed here.
    if (MorphLeft >= 30)
        f = 3.0f / float(MorphLength);
    else if (MorphLeft >= 1)
        f = 0.2f;
    else if (MorphLength > 0)
        f = EaseIn(1.0f - float(MorphLeft) / float(MorphLength));
    else
        f = 1.0f;
    ApplyFigure(true, f, true);
    // After the blend, stiffness is recomputed from the blended rest lengths.
    ResetPairs(true);
    ResizeVertices(Figure->PointCount());
    // Nodes added by the morph are laid out in a short diagonal chain from the last existing node,
    // so none of them share a position. max(m, 1) avoids reading index -1 when the body had no
    // nodes.
    for (int32_t i = std::max(m, 1); i < VertexCount(); ++i) {
        TRollixVertex& v = Vertices[size_t(i)];
        v.Pos = Vertices[size_t(i - 1)].Pos + TVec2{0.5f, -0.5f};
    }
    ComputeCentre();
}

void TRollix::DeformPoint(int32_t i, float factor) {
    RecordSite(42017);
    const int32_t n = Figure->PointCount();
    if (i < 0 || i >= n || Figure->Pairs.size() != size_t(n) * size_t(n)) return;
    // Balloon and water bodies take the cube of the factor, so 0.9 becomes 0.729.
    float f = (MaterialKind == mkBalloon || MaterialKind == mkWater) ? factor * factor * factor : factor;
    TVec2& p = Figure->Points[size_t(i)].Pos;
    p = {p.X * f, p.Y * f};
    for (int32_t j = 0; j < n; ++j) {
        TPairRecord& a = Figure->Pair(i, j);
        a.RestLength = Length(Figure->Points[size_t(j)].Pos - p);
        a.Stiffness = PairStiffness(a.RestLength);
        // Row and column are written together to keep the pair table symmetric. The live body
        // copies them only when its node count matches the figure.
        Figure->Pair(j, i) = a;
    }
    if (n != VertexCount()) return;
    for (int32_t j = 0; j < n; ++j) {
        Pair(i, j) = Figure->Pair(i, j);
        Pair(j, i) = Figure->Pair(j, i);
    }
}

void TRollix::ComputeCentre() {
    RecordSite(42018);
    // An empty body keeps its previous centre.
    if (Vertices.empty()) return;
    TVec2 sum;
    for (const TRollixVertex& v : Vertices)
        sum += v.Pos;
    Centre = {sum.X / float(Vertices.size()), sum.Y / float(Vertices.size())};
}

bool TRollix::Encloses(TVec2 p) const {
    const int32_t n = VertexCount();
    // The Bounds box is a quick reject before the even-odd ray test, so Bounds must be current.
    // The division only runs for edges that straddle p.Y, which means their Y values differ.
    if (n < 3 || !PointInBox(p, Bounds)) return false;
    bool inside = false;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const TVec2 a = Vertices[size_t(i)].Pos, b = Vertices[size_t(j)].Pos;
        if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < a.X + (p.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y))
            inside = !inside;
    }
    return inside;
}

void TRollix::ComputeBounds() {
    RecordSite(42019);
    if (Vertices.empty()) return;
    Bounds = {Vertices[0].Pos.X, Vertices[0].Pos.Y, Vertices[0].Pos.X, Vertices[0].Pos.Y};
    for (const TRollixVertex& v : Vertices) {
        Bounds.Left = std::min(Bounds.Left, v.Pos.X);
        Bounds.Right = std::max(Bounds.Right, v.Pos.X);
        Bounds.Top = std::min(Bounds.Top, v.Pos.Y);
        Bounds.Bottom = std::max(Bounds.Bottom, v.Pos.Y);
    }
}

void TRollix::EstimateTurn() {
    RecordSite(42020);
    const int32_t n = VertexCount();
    // Up to 5 nodes are sampled, spread evenly over the outline. For example, n = 9 samples nodes
    // 0, 2, 4, 6 and 8.
    const int32_t k = std::min(n, 5);
    if (k < 2) return;
    float sum = 0.0f, prev = 0.0f;
    for (int32_t s = 0; s < k; ++s) {
        const int32_t i = s * (n - 1) / (k - 1);
        TRollixVertex& v = Vertices[size_t(i)];
        v.Angle = StandardAngle(v.Pos - Centre);
        float rest = i < Figure->PointCount() ? Figure->Points[size_t(i)].RestAngle : 0.0f;
        float c = WrapAngle(rest - v.Angle);
        // Each sample is unwrapped against the previous one, so the average does not cancel out
        // near ±π. For example, 3.1 and -3.1 become 3.1 and about 3.18, with a mean of about 3.14
        // instead of 0.
        if (s > 0) {
            if (c - prev > PiF)
                c -= 2.0f * PiF;
            else if (c - prev < -PiF)
                c += 2.0f * PiF;
        }
        prev = c;
        sum += c;
    }
    float c = WrapAngle(sum / float(k));
    PrevTurn = Turn;
    Turn = c;
    TurnVel = WrapAngle(Turn - PrevTurn);
}

void TRollix::RebuildGravity() {
    RecordSite(42021);
    // GravityAngle is in degrees. Each node's gravity starts as (0, factor × 0.2) and is rotated
    // by that angle for air and for water separately.
    const float a = float(double(GravityAngle.Value) * DegToRad);
    for (TRollixVertex& v : Vertices) {
        v.AirGravity = {0.0f, v.AirGravityFactor * 0.2f};
        Rotate(v.AirGravity, a);
        v.WaterGravity = {0.0f, v.WaterGravityFactor * 0.2f};
        Rotate(v.WaterGravity, a);
    }
}

void TRollix::SpringStep() {
    RecordSite(42022);
    const int32_t n = VertexCount();
    const bool cloth = MaterialKind == mkCloth;
    // Water bodies that have glued nodes pull three times as hard.
    const float m = (GluedCount > 0 && MaterialKind == mkWater) ? 3.0f : 1.0f;
    // A cloth node springs only to the window from i - 3 to i + 3, which is six neighbours plus
    // itself, and skips itself. Other kinds visit every node.
    const int32_t visits = cloth ? 7 : n;
    for (int32_t i = 0; i < n; ++i) {
        TRollixVertex& v = Vertices[size_t(i)];
        // The leftover force decays by Settling before this tick's springs are added to it.
        v.Force = v.Force * Settling;
        const TPairRecord* row = &Pairs[size_t(i) * size_t(n)];
        int32_t j = WrapIndex(i - 3, n);
        for (int32_t step = 0; step < visits; ++step, j = (j + 1 == n) ? 0 : j + 1) {
            if (j == i) continue;
            TVec2 d = Vertices[size_t(j)].Pos - v.Pos;
            // The spring force acts along the vector to the other node and grows with stretch past
            // the rest length. Dividing by n keeps the total roughly independent of the node
            // count.
            float s = (Length(d) - row[j].RestLength) * row[j].Stiffness * m / float(n) * 16.0f;
            v.Force += d * s;
        }
        float len = Length(v.Force);
        // The force is clamped to a length of 15 before it is added to the velocity.
        if (len > 15.0f) v.Force = v.Force * (15.0f / len);
        v.Vel += v.Force;
    }
}

void TRollix::GravityAndFriction() {
    RecordSite(42023);
    const float g = Level->GravityFactor;
    // A level gravity factor of 0 skips friction as well as gravity.
    if (g == 0.0f) return;
    for (TRollixVertex& v : Vertices) {
        const TVec2 grav = v.InWater ? v.WaterGravity : v.AirGravity;
        const float friction = v.InWater ? v.WaterFriction : v.AirFriction;
        v.Vel.Y += g * grav.Y;
        v.Vel.X += g * grav.X;
        if (friction != 1.0f) v.Vel = v.Vel * friction;
    }
}

void TRollix::GlueStep() {
    RecordSite(42024);
    for (TRollixVertex& v : Vertices) {
        if (!v.Glued) continue;
        TVec2 toAnchor = v.GlueAnchor - v.Pos;
        float l = Length(toAnchor);
        // Glue tears once a node drifts past GlueMaxLength, and GluedCount never drops below zero.
        // Within range, the pull shrinks to zero as the distance nears the limit. For example, a
        // limit of 10, a distance of 4 and a stiffness of 0.1 give a pull of 0.6 toward the
        // anchor. Nodes within 1 unit get no pull, which avoids a near-zero division.
        if (l > v.GlueMaxLength) {
            v.Glued = false;
            GluedCount = std::max(GluedCount - 1, 0);
            GlueTorn += 1;
        } else if (l >= 1.0f) {
            float k = (v.GlueMaxLength - l) * v.GlueStiffness;
            v.Vel += TVec2{toAnchor.X / l * k, toAnchor.Y / l * k};
        }
    }
}

void TRollix::BodyTick() {
    RecordSite(42025);
    const int32_t n = VertexCount();
    // 1. Move every node; after each move every touching node pushes the body.
    for (int32_t i = 0; i < n; ++i) {
        TRollixVertex& v = Vertices[size_t(i)];
        v.WasTouching = v.Touching;
        v.Touching = false;
        v.WasTouchingBody = v.TouchingBody;
        v.TouchingBody = false;
        v.PrevPos = v.Pos;
        TVec2 d = v.Vel;
        MoveNode(i, d);
        // Contacts are resolved after each node moves, not once at the end. A node that is still
        // touching gets up to three more moves.
        ReactTouchingNodes();
        for (int32_t again = 0; again < 3 && Vertices[size_t(i)].Touching && !(d.X == 0.0f && d.Y == 0.0f);
             ++again)
            MoveNode(i, d);
    }
    // 2.
    OutlineCheck();
    // 3.
    PrevCentre = Centre;
    ComputeCentre();
    // CentreVel is set before EstimateTurn and ComputeBounds, so those work from the new centre.
    CentreVel = Centre - PrevCentre;
    EstimateTurn();
    ComputeBounds();
    // 4. Spin drift.
    int32_t wet = 0;
    for (const TRollixVertex& v : Vertices)
        wet += v.InWater ? 1 : 0;
    // A water body counts as submerged when at least half its nodes are wet; for example, 5 of 10
    // is enough. The velocity changes from here on shape the next tick's movement, since the nodes
    // have already moved in step 1.
    if (MaterialKind == mkWater && n > 0 && 2 * wet >= n) {
        for (TRollixVertex& v : Vertices)
            v.Vel.X += TurnVel * 0.1f;
    } else if (MaterialKind == mkBalloon) {
        for (TRollixVertex& v : Vertices)
            v.Vel.X += TurnVel * 0.08f;
    }
    // 5.
    OxygenStep();
    // 6.
    SpringStep();
    // 7.
    Level->Waters->BodyWaterStep(*this);
    // 8.
    GravityAndFriction();
    // 9.
    GlueStep();
}

void TRollix::AddVelocity(TVec2 v) {
    for (TRollixVertex& n : Vertices)
        n.Vel += v;
}

void TRollix::AddRandomVelocity(float k, float vx, float vy) {
    RecordSite(42026);
    for (TRollixVertex& n : Vertices) {
        float r1 = float(RandomFloat());
        float r2 = float(RandomFloat());
        // Each node gets its own random factors for X and Y, so the body spreads a little as it
        // flies.
        n.Vel += TVec2{vx * (1.0f + k * r1), vy * (1.0f + k * r2)};
    }
}

void TRollix::ScaleVelocity(float f) {
    for (TRollixVertex& n : Vertices)
        n.Vel = n.Vel * f;
}

// Translate, RotateAboutCentre and ShrinkAboutCentre leave Centre and Bounds unchanged.
void TRollix::Translate(float dx, float dy) {
    for (TRollixVertex& n : Vertices)
        n.Pos += TVec2{dx, dy};
}

void TRollix::RotateAboutCentre(float a) {
    const float c = std::cos(a), s = std::sin(a);
    for (TRollixVertex& n : Vertices) {
        TVec2 r = n.Pos - Centre;
        RotateCS(r, c, s);
        n.Pos = Centre + r;
    }
}

void TRollix::ShrinkAboutCentre(float f) {
    for (TRollixVertex& n : Vertices)
        n.Pos = Centre + (n.Pos - Centre) * f;
}

// This is the mean absolute offset from Centre, X and Y added together, so Centre must be current.
// CheckDeaths compares it with the figure's own means.
float TRollix::SqueezeMeasure() const {
    if (Vertices.empty()) return 0.0f;
    float sx = 0.0f, sy = 0.0f;
    for (const TRollixVertex& v : Vertices) {
        sx += std::fabs(v.Pos.X - Centre.X);
        sy += std::fabs(v.Pos.Y - Centre.Y);
    }
    return sx / float(Vertices.size()) + sy / float(Vertices.size());
}
