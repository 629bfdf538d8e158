// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// rollix-fuzz-seeds OUTDIR: writes small seeds for the fuzz targets with the
// game's own writers, one folder per target (OUTDIR/<target>/), so that the
// fuzzers start past every format's markers: tagged replays, a player file
// with round bests, pictures of every kind each decoder takes, a small
// archive, a figure, a mesh file and its cache, frame animations with a sound
// and a text, a sound index, settings, the game's records query.
#include "FuzzHarness.h"

#include "assets/ByteStream.h"
#include "assets/MassFile.h"
#include "assets/PictureWrite.h"
#include "assets/TexLib.h"
#include "audio/SoundMan.h"
#include "game/MubDat.h"
#include "game/Settings.h"
#include "game/WebRecords.h"
#include "gameplay/FrmAnim.h"
#include "level/Level.h"
#include "level/ReplayFile.h"
#include "physics/Figure.h"
#include "physics/FigureFile.h"
#include "world/Mesh.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Set once by main from the command line before any writer runs; every Put joins it with the
// target's folder.
fs::path Out;

// Creates OUTDIR/<target> on every call, which does nothing once the folder exists. A failed open
// or write is not reported, so that seed is simply missing.
void Put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(Out / target);
    std::ofstream(Out / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// Copies the text's characters byte for byte, for seeds that are text files.
void Put(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// A small picture with a transparent border, bgra or bgr.
std::vector<uint8_t> Pixels(int32_t w, int32_t h, int32_t bpp) {
    // The size is worked out in int32 before the cast; for 6×5 pixels at 4 bytes that is 120
    // bytes, zero-filled.
    std::vector<uint8_t> p(static_cast<size_t>(w * h * bpp), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[size_t((y * w + x) * bpp)];
            // The first two channels make a gradient of 16 per step, so x = 5 gives 80. The third
            // channel is 200 on the left half (x < 3 when w = 6) and 30 on the right.
            q[0] = uint8_t(x * 16), q[1] = uint8_t(y * 16), q[2] = uint8_t(x < w / 2 ? 200 : 30);
            // Alpha is 0 only in the first row and first column, and 255 elsewhere.
            if (bpp == 4) q[3] = (x == 0 || y == 0) ? 0 : 255;
        }
    return p;
}

void Pictures() {
    std::vector<uint8_t> out;
    const auto rgb = Pixels(6, 5, 3), rgba = Pixels(6, 5, 4);
    if (EncodeBmp(rgb.data(), 6, 5, out)) Put("picture_bmp", "small.bmp", out);
    for (int32_t bpp : {3, 4})
        for (int kind = 0; kind < 4; ++kind) {
            TTgaOptions o;
            o.RunLength = kind & 1;
            o.TopDown = kind & 2;
            o.RightToLeft = kind == 3;
            out.clear();
            if (EncodeTga((bpp == 3 ? rgb : rgba).data(), 6, 5, bpp, out, o))
                Put("picture_tga", "small" + std::to_string(bpp) + "-" + std::to_string(kind) + ".tga", out);
        }
    // Twelve indices fill a 4×3 picture with values 0 to 2. The map holds three entries of three
    // bytes, one for each index used.
    const std::vector<uint8_t> indices = {0, 1, 2, 1, 0, 2, 2, 1, 0, 1, 2, 0};
    const std::vector<uint8_t> map = {0, 0, 255, 0, 255, 0, 255, 0, 0};
    out.clear();
    if (EncodeTga8(indices.data(), 4, 3, map, 24, 0, out)) Put("picture_tga", "mapped.tga", out);
    out.clear();
    // The same indices with no map give a second 8-bit seed, grey.tga.
    if (EncodeTga8(indices.data(), 4, 3, {}, 0, 0, out)) Put("picture_tga", "grey.tga", out);
    // Writes one PSP seed without runs and one with them, both from the 4-byte picture.
    for (bool runs : {false, true}) {
        out.clear();
        if (EncodePsp(rgba.data(), 6, 5, runs, out)) Put("picture_psp", runs ? "runs.psp" : "raw.psp", out);
    }
    // Three PNG kinds times two depths give six seeds, such as palette4.png.
    const std::pair<TPngKind, const char*> kinds[] = {
        {TPngKind::Truecolour, "true"}, {TPngKind::Palette, "palette"}, {TPngKind::Grey, "grey"}};
    for (const auto& [kind, name] : kinds)
        for (int32_t bpp : {3, 4}) {
            out.clear();
            if (EncodePng((bpp == 3 ? rgb : rgba).data(), 6, 5, bpp, out, kind))
                Put("picture_png", std::string(name) + std::to_string(bpp) + ".png", out);
        }
    out.clear();
    if (EncodeJpeg(rgb.data(), 6, 5, 80, out)) Put("picture_jpeg", "small.jpg", out);
}

std::vector<uint8_t> RingFigure(int32_t n) {
    TMubFigure f;
    f.SetPointCount(n);
    for (int32_t i = 0; i < n; ++i) {
        // Places n nodes evenly on a circle of radius 20 and maps the circle into the unit texture
        // square. For n = 12, node 3 sits at angle π/2, so its position is (0, 20) and its texture
        // coordinate is (0.5, 1.0).
        const double a = 2.0 * 3.14159265358979 * i / n;
        f.Points[size_t(i)].Pos = {float(20 * std::cos(a)), float(20 * std::sin(a))};
        f.TexCoords[size_t(i)] = {float(0.5 + 0.5 * std::cos(a)), float(0.5 + 0.5 * std::sin(a))};
    }
    // Pairs and fan are built only after every position is set.
    f.BuildPairs();
    f.BuildFan();
    TByteWriter w;
    TFigureFileHeader header;
    header.HasGroupHeader = true;
    header.GroupName = "ring";
    // Writes one figure under a group header named "ring".
    WriteFigureFile(w, header, {&f});
    return w.Bytes;
}

void Records() {
    TReplayFile replay;
    replay.LevelFile = "Zestars.map";
    replay.Events = {{0, 1}, {10, 3}, {40, 0}, {41, 8}};
    // The same replay is written once without a tag and once with one; the tagged bytes also seed
    // the upload target.
    Put("replay", "untagged.gbv", WriteReplayFile(replay));
    replay.SetTag({TReplayTag::CurrentVersion, 0x1234567890ull, 811, 0xfeedull});
    Put("replay", "tagged.gbv", WriteReplayFile(replay));
    Put("records_upload", "tagged.gbv", WriteReplayFile(replay));

    TGameRecords records;
    TMubPlayer& player = records.AddPlayer(u"Fuzz Player");
    // Two records on one level and one on another give the player file round bests. A second
    // player is added with no records, and an empty records file is written as well.
    player.StoreRoundRecord("Zestars.map", 900, RoundLengths[0], nullptr, 1500, nullptr);
    player.StoreRoundRecord("Zestars.map", 800, RoundLengths[1], nullptr, 2500, nullptr);
    player.StoreRoundRecord("Tutorial 01.map", 300, 0, nullptr, 120, nullptr);
    records.AddPlayer(u"Second");
    Put("mubdat", "two-players.ini", WriteGameData(records));
    TGameRecords empty;
    Put("mubdat", "no-players.ini", WriteGameData(empty));

    // Finished can return null, so the two queries are written only when the first player has a
    // record on that level.
    const TFinishedLevel* main = player.Finished("Zestars.map");
    if (main) {
        TRecordsInfo info;
        info.ScreenWidth = 1280, info.ScreenHeight = 1024, info.ScreenBits = 24;
        Put("records_query", "submission.txt", RecordsQuery(player, *main, info));
        Put("records_query", "display.txt", DisplayQuery(player, *main) + "&id=42");
    }
}

void Files() {
    std::vector<uint8_t> gms, cache, archive;
    std::string why;
    // The two mesh files are written only when MakeMeshFiles succeeds. The .gms also seeds the
    // group target, since a mesh file is a figure-group file.
    if (MakeMeshFiles({{0, 0}, {100, 0}, {120, 50}, {100, 60}, {0, 60}}, 40, gms, cache, why)) {
        Put("mesh_gms", "slab.gms", gms);
        Put("figure_group", "slab.gms", gms);
        Put("mesh_cache", "slab.cache", cache);
    }
    // A 12-node ring seeds the figure target and an 8-node ring seeds the group target.
    Put("figure", "ring.gms", RingFigure(12));
    Put("figure_group", "ring.gms", RingFigure(8));
    // The archive holds three entries: a three-byte map, a texture index, and an empty map.
    if (WriteMassFile({{"Levels\\", "a.map", {1, 2, 3}},
                       {"Textures\\", "Rollix.TexLib", WriteTexLibIndex({{"Levels\\block.png", 2, 1}})},
                       {"Levels\\", "b.map", {}}},
                      archive, why))
        Put("archive", "small.msf", archive);
    Put("texlib", "index.TexLib", WriteTexLibIndex({{"Levels\\block.png", 1, 0}, {"Gui\\font.png", 2, 1}}));

    TFrmAnimMan manager;
    TFrmAnim anim(&manager);
    anim.FrameNames = {"Anims\\a.png", "Anims\\b.png"};
    anim.FramesPerSecond = 12;
    anim.Looping = true;
    TByteWriter plain;
    anim.WriteRecord(plain);
    Put("frmanim", "plain.anim", plain.Bytes);
    // The second record adds a sound, a text and a key, so the reader's optional fields get a seed
    // too.
    anim.SoundName = "FX\\Crep.ogg";
    anim.ExtraText = "~120";
    anim.OwnerKey = 10000001;
    TByteWriter marked;
    anim.WriteRecord(marked);
    Put("frmanim", "sound-text-key.anim", marked.Bytes);

    std::vector<TSampleRecord> samples(2);
    samples[0].Name = "FX\\Crep.ogg";
    samples[1].Name = "Water\\Splash.ogg";
    // Only the second sample sets Loop and Wobble, so both forms of a record appear.
    samples[1].Params.Loop = 1;
    samples[1].Params.Wobble = 1;
    TByteWriter lib;
    WriteSoundLib(lib, samples);
    Put("soundlib", "two.SoundLib", lib.Bytes);

    // Uses the same desktop mode that the settings target parses with.
    Put("settings", "defaults.ini", SettingsText(DefaultSettings({1280, 1024, 24, 60, 0})));

    TLevel level;
    // Loading empty bytes gives the default level, which is then written as blank.map.
    level.LoadFromBytes({});
    Put("level", "blank.map", WriteLevelBytes(level));
}

} // namespace

int main(int argc, char** argv) {
    // Any argument count other than one folder exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: rollix-fuzz-seeds OUTDIR\n");
        return 2;
    }
    Out = argv[1];
    // Must run before the writers, which rely on the game environment it prepares.
    PrepareFuzzGame();
    Pictures();
    Records();
    Files();
    return 0;
}
