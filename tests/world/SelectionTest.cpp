// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "world/Selection.h"
#include "world/SplineObj.h"

#include <gtest/gtest.h>

namespace {
// Boosts are only addresses here: the hook says which object each carries.
TSplineObj* BoostTarget = nullptr;
TBoost* TheBoost = reinterpret_cast<TBoost*>(uintptr_t(0x1000));
// Only TheBoost maps to an object, B once the fixture is built; any other boost pointer gets
// nullptr, so it brings no object with it.
TSplineObj* BoostObjectOf(TBoost* b) {
    return b == TheBoost ? BoostTarget : nullptr;
}

// Members are built in the order they are declared, so World exists before A, B and C take its
// address, and it is destroyed after them.
struct TSelectionFixture {
    TObjectWorld World;
    TSplineObj A{&World}, B{&World}, C{&World};
    TSelectionFixture() {
        BoostTarget = &B;
        SelectionHooks.BoostObject = BoostObjectOf;
    }
    // Resets the global hooks to their defaults so that the BoostObjectOf hook installed by one
    // test does not reach later tests.
    ~TSelectionFixture() { SelectionHooks = {}; }
};
} // namespace

TEST(Selection, BoostsBringAndTakeTheirObjects) {
    TSelectionFixture f;
    TMultiSelection s;
    EXPECT_TRUE(s.Add(&f.A));
    EXPECT_FALSE(s.Add(&f.A)) << "no member twice";
    // B is never added directly; the hook maps this boost to B, so adding the boost also adds B,
    // as the next line checks.
    EXPECT_TRUE(s.Add(TheBoost));
    EXPECT_TRUE(s.Contains(&f.B));
    EXPECT_TRUE(s.Remove(TheBoost));
    EXPECT_FALSE(s.Contains(&f.B)) << "removing a boost removes its object";
    // C was never added, so Remove reports false and the selection keeps A.
    EXPECT_FALSE(s.Remove(&f.C));
    EXPECT_FALSE(s.IsEmpty());
    s.Remove(&f.A);
    EXPECT_TRUE(s.IsEmpty());
    // With no members left, Bounds is compared against the all-zero box.
    EXPECT_EQ(s.Bounds(), (TBox2{0, 0, 0, 0}));
}

TEST(Selection, GroupNamesCountUpPastTheLargestNumber) {
    TSelectionFixture f;
    TMultiMultiSelection groups;
    TMultiSelection s;
    // With no members, AddGroup returns the argument itself and stores no group.
    EXPECT_EQ(groups.AddGroup(&s), &s) << "an empty selection is not stored";
    EXPECT_TRUE(groups.Items.empty());
    s.Add(&f.A);
    // Each call stores a new group from the same one-member selection, and the number counts up:
    // first "Untitled 1", then "Untitled 2".
    EXPECT_EQ(groups.AddGroup(&s)->Name, "Untitled 1");
    EXPECT_EQ(groups.AddGroup(&s)->Name, "Untitled 2");
    groups.Clear();
    for (const char* name : {"Rock 1", "Rock 7", "Rocky"}) {
        s.Name = name;
        // The stored name is set directly after adding, so the groups are named exactly "Rock 1",
        // "Rock 7" and "Rocky".
        groups.AddGroup(&s)->Name = name;
    }
    s.Name = "Rock";
    // Base "Rock": the largest number found after it is 7, "Rocky" adds none, so the new group is
    // "Rock 8".
    EXPECT_EQ(groups.AddGroup(&s)->Name, "Rock 8");
    // A is the only member of every group, so removing it leaves each group empty, and each of
    // them is dropped.
    groups.RemoveObject(&f.A);
    EXPECT_TRUE(groups.Items.empty()) << "groups left empty are dropped";
}

TEST(Selection, RecordsIgnoreIndicesOutsideTheLists) {
    TSelectionFixture f;
    TSelectionLists lists;
    lists.SplineObjects = {&f.A, &f.B, &f.C};
    lists.Boosts = {TheBoost};
    TByteWriter w;
    w.WriteString("Doors");
    w.WriteInt32(3);
    for (int32_t k : {2, 9, -1})
        w.WriteInt32(k);
    w.WriteInt32(0);
    w.WriteInt32(0);
    w.WriteInt32(1);
    w.WriteInt32(0);
    w.WriteBool(false);
    w.Pad(32);
    TMultiSelection s;
    TByteReader r(w.Bytes);
    s.Read(r, lists);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(s.Name, "Doors");
    // Of the indices 2, 9 and -1, only 2 falls inside the three-entry list, which gives C; B
    // follows because the list's one boost maps to it.
    EXPECT_EQ(s.SplineObjects, (std::vector<TSplineObj*>{&f.C, &f.B})) << "the boost brought its object";
    TByteWriter again;
    // The lists are written out and read back, and must come back the same.
    s.Write(again, lists);
    TMultiSelection back;
    TByteReader r2(again.Bytes);
    back.Read(r2, lists);
    EXPECT_EQ(back.SplineObjects, s.SplineObjects);
    EXPECT_EQ(back.Boosts, s.Boosts);

    TMultiMultiSelection groups;
    groups.AddGroup(&s);
    TByteWriter list;
    groups.Write(list, lists);
    // Every prefix, from empty up to the whole list, reads at most one group. ShortRead is set
    // exactly when cut is below the full size.
    for (size_t cut = 0; cut <= list.Bytes.size(); ++cut) {
        TMultiMultiSelection part;
        TByteReader in(std::vector<uint8_t>(list.Bytes.begin(), list.Bytes.begin() + cut));
        part.Read(in, lists);
        EXPECT_LE(part.Items.size(), 1u);
        EXPECT_EQ(in.ShortRead, cut < list.Bytes.size()) << "a cut list is reported as damaged: " << cut;
    }
}
