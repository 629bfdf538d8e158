// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// rollix-icon: the game's desktop icon, drawn from the player's own body
// picture: the rubber ring resting a little squashed on its bottom, its
// face picture stretched over it, a dark rim and a soft shadow below, on a
// transparent square. Writes OUTDIR/<N>x<N>/apps/rollix.png for each size
// of the hicolor theme.
//
//   rollix-icon BODY.png OUTDIR
#include "app/FileSave.h"
#include "assets/Picture.h"
#include "assets/PictureWrite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t Sizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
constexpr int32_t RingNodes = 24;
constexpr float Pi = 3.14159265f;

// The ring's outline in a unit square: a circle pressed down onto the ground,
// flatter at the bottom and a little wider than tall, as the body rests.
std::array<std::array<float, 2>, RingNodes> RingOutline() {
    std::array<std::array<float, 2>, RingNodes> nodes{};
    for (int32_t i = 0; i < RingNodes; ++i) {
        const float a = 2 * Pi * float(i) / RingNodes;
        float x = std::cos(a), y = std::sin(a); // y down
        y = y > 0 ? y * 0.82f : y * 0.94f;      // the lower half presses flat
        x *= 1.0f + 0.05f * std::max(0.0f, y);  // and bulges a little
        nodes[size_t(i)] = {0.5f + 0.42f * x, 0.50f + 0.42f * y};
    }
    return nodes;
}

// Signed distance from a point to the closed outline (negative inside).
float OutlineDistance(const std::array<std::array<float, 2>, RingNodes>& ring, float px, float py) {
    float d = 1e9f;
    bool inside = false;
    for (int32_t i = 0, j = RingNodes - 1; i < RingNodes; j = i++) {
        const float ax = ring[size_t(j)][0], ay = ring[size_t(j)][1];
        const float bx = ring[size_t(i)][0], by = ring[size_t(i)][1];
        const float ex = bx - ax, ey = by - ay;
        const float t = std::clamp(((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        d = std::min(d, std::hypot(px - ax - t * ex, py - ay - t * ey));
        if ((ay > py) != (by > py) && px < ax + (py - ay) * ex / ey) inside = !inside;
    }
    return inside ? -d : d;
}

// The body picture sampled bilinearly at (u, v) in 0 … 1: blue, green, red, alpha.
std::array<float, 4> Sample(const TPicture& p, float u, float v) {
    const float x = std::clamp(u * float(p.Width) - 0.5f, 0.0f, float(p.Width - 1));
    const float y = std::clamp(v * float(p.Height) - 0.5f, 0.0f, float(p.Height - 1));
    const int32_t x0 = int32_t(x), y0 = int32_t(y);
    const int32_t x1 = std::min(x0 + 1, p.Width - 1), y1 = std::min(y0 + 1, p.Height - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    std::array<float, 4> out{};
    for (int32_t c = 0; c < 4; ++c) {
        auto at = [&](int32_t xx, int32_t yy) {
            if (c >= p.BytesPerPixel) return 255.0f;
            return float(
                p.Pixels[(size_t(yy) * size_t(p.Width) + size_t(xx)) * size_t(p.BytesPerPixel) + size_t(c)]);
        };
        out[size_t(c)] = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) +
                         fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1));
    }
    return out;
}

// One icon of n × n pixels, blue, green, red, alpha.
std::vector<uint8_t> DrawIcon(const TPicture& body, int32_t n) {
    const auto ring = RingOutline();
    constexpr int32_t Sub = 4; // samples per pixel side
    const float rim = std::max(0.018f, 1.2f / float(n));
    std::vector<uint8_t> bgra(size_t(n) * size_t(n) * 4, 0);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            float acc[4] = {0, 0, 0, 0}; // premultiplied colour and coverage
            for (int32_t sy = 0; sy < Sub; ++sy)
                for (int32_t sx = 0; sx < Sub; ++sx) {
                    const float px = (float(x) + (float(sx) + 0.5f) / Sub) / float(n);
                    const float py = (float(y) + (float(sy) + 0.5f) / Sub) / float(n);
                    const float d = OutlineDistance(ring, px, py);
                    float c[3] = {0, 0, 0}, a = 0;
                    if (d < 0) {
                        // The face picture over the body's box, darkened towards the rim.
                        const auto s =
                            Sample(body, (px - 0.08f) / 0.84f, (py - 0.08f) / 0.84f * 0.96f + 0.02f);
                        const float shade =
                            d > -rim ? 0.35f : 1.0f - 0.25f * std::clamp(1 + d * 6, 0.0f, 1.0f);
                        for (int32_t k = 0; k < 3; ++k)
                            c[k] = s[size_t(k)] / 255.0f * shade;
                        a = 1;
                    } else {
                        // The shadow on the ground under the ring.
                        const float gx = (px - 0.5f) / 0.40f, gy = (py - 0.93f) / 0.045f;
                        const float g = gx * gx + gy * gy;
                        if (g < 1) a = 0.45f * (1 - g);
                    }
                    for (int32_t k = 0; k < 3; ++k)
                        acc[k] += c[k] * a;
                    acc[3] += a;
                }
            uint8_t* p = &bgra[(size_t(y) * size_t(n) + size_t(x)) * 4];
            const float cover = acc[3] / (Sub * Sub);
            for (int32_t k = 0; k < 3; ++k)
                p[k] =
                    uint8_t(std::lround(std::clamp(acc[3] > 0 ? acc[k] / acc[3] : 0.0f, 0.0f, 1.0f) * 255));
            p[3] = uint8_t(std::lround(std::clamp(cover, 0.0f, 1.0f) * 255));
        }
    return bgra;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rollix-icon BODY.png OUTDIR\n");
        return 2;
    }
    const auto bytes = LoadPlainFile(argv[1]);
    TPicture body;
    if (!bytes || !DecodePng(*bytes, body) || body.BytesPerPixel < 3) {
        std::fprintf(stderr, "rollix-icon: cannot read the body picture %s\n", argv[1]);
        return 1;
    }
    const std::filesystem::path out = argv[2];
    for (int32_t n : Sizes) {
        const std::vector<uint8_t> bgra = DrawIcon(body, n);
        std::vector<uint8_t> png;
        const std::filesystem::path dir = out / (std::to_string(n) + "x" + std::to_string(n)) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!EncodePng(bgra.data(), n, n, 4, png) || !SaveFileAtomic((dir / "rollix.png").string(), png)) {
            std::fprintf(stderr, "rollix-icon: cannot write %s\n", (dir / "rollix.png").c_str());
            return 1;
        }
    }
    return 0;
}
