// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Mesh files (".gms": a figure-group file holding one mesh block) and their
// caches (".cache": the chunks of the built mesh). A mesh read has finite
// vertices and triangles and edges inside them; a cache writes back to bytes
// that read again the same.
#include "FuzzHarness.h"

#include "assets/ByteStream.h"
#include "world/MaterialMan.h"
#include "world/Mesh.h"
#include "world/MeshFile.h"

namespace {

void CheckMesh(const TMesh& m) {
    const int32_t n = int32_t(m.Vertices.size());
    for (const TVec2& v : m.Vertices) {
        ExpectFinite(v.X, "mesh vertex");
        ExpectFinite(v.Y, "mesh vertex");
    }
    for (const TVec2& v : m.Outline) {
        ExpectFinite(v.X, "mesh outline");
        ExpectFinite(v.Y, "mesh outline");
    }
    for (const auto& t : m.Triangles)
        for (int32_t v : t.V)
            Expect(v >= 0 && v < n, "a triangle names a vertex the mesh does not have");
}

void RunGms(const std::vector<uint8_t>& input) {
    TMaterialMan materials;
    TMesh mesh(nullptr, &materials);
    TByteReader in(input);
    if (!ReadMeshFile(mesh, in, "Rocks\\fuzz.gms")) return;
    CheckMesh(mesh);
}

void RunCache(const std::vector<uint8_t>& input) {
    TMaterialMan materials;
    TMesh mesh(nullptr, &materials);
    TByteReader in(input);
    if (!mesh.ReadChunks(in, true)) return;
    CheckMesh(mesh);
    if (mesh.FixedTexCoords) mesh.UpdateTexCoords();
    TByteWriter w;
    mesh.WriteCacheChunks(w);
    TMesh again(nullptr, &materials);
    TByteReader back(w.Bytes);
    Expect(again.ReadChunks(back, true), "a cache written from an accepted one is refused");
    TByteWriter w2;
    again.WriteCacheChunks(w2);
    Expect(w2.Bytes == w.Bytes, "a cache written from an accepted one reads back to another");
}

} // namespace

#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_GMS)
// A mesh file may ask for its outline to be split as finely as it likes;
// the game stops at a quarter of a million triangles, which with their
// vertices, border and lookup take about 20 MB.
ROLLIX_FUZZ_TARGET(mesh_gms, (TFuzzBudget{1024, size_t(32) << 20}), RunGms)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_CACHE)
ROLLIX_FUZZ_TARGET(mesh_cache, (TFuzzBudget{256, size_t(8) << 20}), RunCache)
#endif
