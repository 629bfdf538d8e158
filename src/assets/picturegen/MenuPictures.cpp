// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/picturegen/MenuPictures.h"

#include "assets/picturegen/PictureKit.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace picture_kit;

const char* const DefaultSignFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

namespace {

// Coverage of a line of text, one float a pixel, the baseline at Ascent.
struct TTextMask {
    int32_t Width = 0, Height = 0, Ascent = 0;
    std::vector<float> A;
    float At(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return 0.0f;
        return A[size_t(y) * size_t(Width) + size_t(x)];
    }
    // Bilinear coverage at a point in mask pixels.
    float Sample(float x, float y) const {
        const float fx = std::floor(x - 0.5f), fy = std::floor(y - 0.5f);
        const float tx = x - 0.5f - fx, ty = y - 0.5f - fy;
        const int32_t ix = int32_t(fx), iy = int32_t(fy);
        const float top = At(ix, iy) * (1 - tx) + At(ix + 1, iy) * tx;
        const float bottom = At(ix, iy + 1) * (1 - tx) + At(ix + 1, iy + 1) * tx;
        return top * (1 - ty) + bottom * ty;
    }
};

// One font opened for the pictures of one run.
class TLetterer {
  public:
    explicit TLetterer(const std::string& fontPath) {
        if (FT_Init_FreeType(&Library) != 0) throw std::runtime_error("FreeType cannot start");
        if (FT_New_Face(Library, fontPath.c_str(), 0, &Face) != 0) {
            FT_Done_FreeType(Library);
            throw std::runtime_error("cannot open the font " + fontPath);
        }
    }
    ~TLetterer() {
        FT_Done_Face(Face);
        FT_Done_FreeType(Library);
    }
    TLetterer(const TLetterer&) = delete;
    TLetterer& operator=(const TLetterer&) = delete;

    TTextMask Render(const std::string& text, int32_t pixelSize) {
        FT_Set_Pixel_Sizes(Face, 0, FT_UInt(pixelSize));
        TTextMask m;
        m.Ascent = int32_t(Face->size->metrics.ascender >> 6);
        const int32_t descent = int32_t(-(Face->size->metrics.descender >> 6));
        m.Height = m.Ascent + descent + 2;
        int32_t pen = 1;
        for (char ch : text) {
            if (FT_Load_Char(Face, FT_ULong(static_cast<unsigned char>(ch)), FT_LOAD_DEFAULT) != 0)
                throw std::runtime_error(std::string("the font has no letter ") + ch);
            pen += int32_t(Face->glyph->advance.x >> 6);
        }
        m.Width = pen + 2;
        m.A.assign(size_t(m.Width) * size_t(m.Height), 0.0f);
        pen = 1;
        for (char ch : text) {
            FT_Load_Char(Face, FT_ULong(static_cast<unsigned char>(ch)), FT_LOAD_RENDER);
            const FT_GlyphSlot g = Face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            for (int32_t row = 0; row < int32_t(bm.rows); ++row)
                for (int32_t col = 0; col < int32_t(bm.width); ++col) {
                    const int32_t x = pen + g->bitmap_left + col, y = m.Ascent - g->bitmap_top + row;
                    if (x < 0 || y < 0 || x >= m.Width || y >= m.Height) continue;
                    float& a = m.A[size_t(y) * size_t(m.Width) + size_t(x)];
                    a = std::max(a, float(bm.buffer[row * bm.pitch + col]) / 255.0f);
                }
            pen += int32_t(g->advance.x >> 6);
        }
        return m;
    }

    // The text at the largest size up to maxSize whose ink fits the box.
    TTextMask Fit(const std::string& text, int32_t maxSize, int32_t width, int32_t height) {
        TTextMask m = Render(text, maxSize);
        const float k = std::min({1.0f, float(width) / float(m.Width), float(height) / float(m.Height)});
        if (k < 1.0f) m = Render(text, std::max(8, int32_t(float(maxSize) * k)));
        return m;
    }

  private:
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
};

// Signed distance to a rounded rectangle (negative inside).
float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A painted board of two planks hung by two nails, lit from the upper left
// with a soft shadow down to the right, and the word on it in its paint with
// a dark shadow, so it reads from afar.
TGeneratedPicture Sign(const std::string& name, TLetterer& letters, const std::string& word, TColour paint) {
    const int32_t w = 256, h = 128;
    TCanvas c(name, w, h, 4);
    const float cx = 128, cy = 64, hw = 118, hh = 50, radius = 14;
    const TTextMask text = letters.Fit(word, 64, 204, 70);
    // The ink's box within the mask, to centre what shows rather than the advance.
    int32_t inkTop = text.Height, inkBottom = 0, inkLeft = text.Width, inkRight = 0;
    for (int32_t y = 0; y < text.Height; ++y)
        for (int32_t x = 0; x < text.Width; ++x)
            if (text.At(x, y) > 0.1f) {
                inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
                inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
            }
    const float tx = cx - float(inkLeft + inkRight + 1) / 2, ty = cy + 2 - float(inkTop + inkBottom + 1) / 2;
    const TColour woodDark{0.30f, 0.18f, 0.09f}, woodLight{0.62f, 0.43f, 0.24f};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float d = RoundBox(px, py, cx, cy, hw, hh, radius);
            // Shadow down to the right on whatever is behind.
            const float ds = RoundBox(px - 4, py - 5, cx, cy, hw, hh, radius);
            const float shadow = 0.4f * std::clamp(1 - ds / 8, 0.0f, 1.0f);
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover <= 0) {
                c.Set(x, y, {0.02f, 0.02f, 0.05f}, shadow);
                continue;
            }
            // Grain runs along the planks; the groove between them is dark.
            const float grain = TileNoise(px / 96.0f, py / 5.0f, 8, 4, 701);
            const float knots = TileNoise(px / 24.0f, py / 24.0f, 16, 2, 702);
            TColour col = Mix(woodDark, woodLight, 0.35f + 0.5f * grain + 0.15f * (knots - 0.5f));
            const float groove = std::abs(py - cy);
            if (groove < 2.0f) col = Scale(col, 0.55f + 0.2f * groove);
            col = Scale(col, 1.08f - 0.22f * (py - 14) / 100.0f);
            // The bevel: rims facing the upper left catch the light.
            const float e = -d;
            if (e < 6) {
                const float gx = RoundBox(px + 1, py, cx, cy, hw, hh, radius) -
                                 RoundBox(px - 1, py, cx, cy, hw, hh, radius);
                const float gy = RoundBox(px, py + 1, cx, cy, hw, hh, radius) -
                                 RoundBox(px, py - 1, cx, cy, hw, hh, radius);
                const float facing = (-gx - gy) * 0.5f * 0.7071f; // > 0: the rim faces the upper left
                col = Scale(col, 1.0f + 0.55f * facing * (1 - e / 6));
            }
            // Two nails near the top corners.
            for (float nx : {cx - hw + 16, cx + hw - 16}) {
                const float nd = std::hypot(px - nx, py - (cy - hh + 14));
                if (nd < 4.5f) {
                    const float lit =
                        std::clamp(1 - std::hypot(px - nx + 1.5f, py - (cy - hh + 12.5f)) / 3.5f, 0.0f, 1.0f);
                    col = Mix({0.25f, 0.25f, 0.28f}, {0.92f, 0.92f, 0.95f}, lit);
                }
            }
            // The word: a dark shadow down-right, then the paint, lighter at the top.
            const float letterShadow = text.Sample(px - tx - 2.5f, py - ty - 3.0f);
            col = Mix(col, {0.08f, 0.04f, 0.02f}, 0.75f * letterShadow);
            const float ink = text.Sample(px - tx, py - ty);
            const float v =
                std::clamp((py - ty - float(inkTop)) / float(std::max(1, inkBottom - inkTop)), 0.0f, 1.0f);
            col = Mix(col, Mix(Mix(paint, {1, 1, 1}, 0.35f), Scale(paint, 0.82f), v), ink);
            c.Set(x, y, col, cover + (1 - cover) * shadow);
        }
    return std::move(c.P);
}

// The veil behind an open page: deep night blue, nearly opaque (the signs
// of the scene must not show through the page's text), a touch
// lighter at the top; a faint dither keeps the stretch from banding.
TGeneratedPicture Veil(const std::string& name) {
    const int32_t size = 64;
    TCanvas c(name, size, size, 4);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float v = float(y) / float(size - 1);
            const float dither = (float(Hash(x, y, 811) % 5) - 2.0f) / 255.0f;
            const TColour col = Mix({0.05f, 0.06f, 0.16f}, {0.02f, 0.03f, 0.09f}, v);
            c.Set(x, y, {col.R + dither, col.G + dither, col.B + dither}, 0.9f);
        }
    return std::move(c.P);
}

// ---- The farewell picture ----

struct TImage {
    int32_t W, H;
    std::vector<TColour> Px;
    TColour& At(int32_t x, int32_t y) { return Px[size_t(y) * size_t(W) + size_t(x)]; }
    void Blend(int32_t x, int32_t y, TColour c, float a) {
        if (x < 0 || y < 0 || x >= W || y >= H || a <= 0) return;
        TColour& p = At(x, y);
        p = Mix(p, c, a);
    }
};

const TGeneratedPicture* Find(const std::vector<TGeneratedPicture>& pictures, const std::string& name) {
    for (const TGeneratedPicture& p : pictures)
        if (p.Name == name) return &p;
    throw std::runtime_error("the end screen needs the picture " + name);
}

// A four-byte picture laid over the image at (left, top), scaled, its
// colours multiplied by tint (night light on a daylit picture).
void Paste(TImage& img, const TGeneratedPicture& p, float left, float top, float scale, TColour tint,
           float alpha) {
    const int32_t x0 = int32_t(std::floor(left)), y0 = int32_t(std::floor(top));
    const int32_t x1 = int32_t(std::ceil(left + float(p.Width) * scale));
    const int32_t y1 = int32_t(std::ceil(top + float(p.Height) * scale));
    for (int32_t y = std::max(0, y0); y < std::min(img.H, y1); ++y)
        for (int32_t x = std::max(0, x0); x < std::min(img.W, x1); ++x) {
            const float u = (float(x) + 0.5f - left) / scale - 0.5f,
                        v = (float(y) + 0.5f - top) / scale - 0.5f;
            const int32_t iu = int32_t(std::floor(u)), iv = int32_t(std::floor(v));
            const float fu = u - float(iu), fv = v - float(iv);
            float sum[4] = {0, 0, 0, 0};
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t sx = std::clamp(iu + (k & 1), 0, p.Width - 1);
                const int32_t sy = std::clamp(iv + (k >> 1), 0, p.Height - 1);
                const float wgt = ((k & 1) ? fu : 1 - fu) * ((k >> 1) ? fv : 1 - fv);
                const uint8_t* s =
                    &p.Pixels[(size_t(sy) * size_t(p.Width) + size_t(sx)) * size_t(p.BytesPerPixel)];
                const float a = p.BytesPerPixel == 4 ? float(s[3]) / 255.0f : 1.0f;
                // Premultiplied while filtering, so transparent texels lend no colour.
                sum[0] += wgt * a * float(s[2]) / 255.0f;
                sum[1] += wgt * a * float(s[1]) / 255.0f;
                sum[2] += wgt * a * float(s[0]) / 255.0f;
                sum[3] += wgt * a;
            }
            if (sum[3] <= 0.001f) continue;
            const TColour c{sum[0] / sum[3] * tint.R, sum[1] / sum[3] * tint.G, sum[2] / sum[3] * tint.B};
            img.Blend(x, y, c, sum[3] * alpha);
        }
}

// A ridge line across the picture: the height of its top at x.
float Ridge(float x, float base, float amp, float freq, uint32_t seed) {
    return base - amp * (0.6f * std::sin(x * freq + float(seed % 7)) +
                         0.4f * (TileNoise(x / 160.0f, float(seed % 13), 16, 3, seed) - 0.5f) * 2);
}

} // namespace

TGeneratedPicture WordSign(const std::string& name, const std::string& word, float paintR, float paintG,
                           float paintB, const std::string& fontPath) {
    TLetterer letters(fontPath);
    return Sign(name, letters, word, {paintR, paintG, paintB});
}

TGeneratedPicture PageVeil(const std::string& name) {
    return Veil(name);
}

TGeneratedPicture EndScreen(const std::vector<TGeneratedPicture>& pictures, const std::string& fontPath) {
    TImage img{1024, 768, std::vector<TColour>(size_t(1024) * 768)};
    // The sky: deep blue-violet at the top, lighter towards the hills, with
    // a faint noise against banding.
    for (int32_t y = 0; y < img.H; ++y)
        for (int32_t x = 0; x < img.W; ++x) {
            const float v = std::clamp(float(y) / 560.0f, 0.0f, 1.0f);
            const float n = (TileNoise(float(x) / 64, float(y) / 64, 16, 3, 901) - 0.5f) * 0.035f;
            TColour c = Mix({0.05f, 0.04f, 0.17f}, {0.30f, 0.22f, 0.50f}, v * v);
            img.At(x, y) = {c.R + n, c.G + n, c.B + n * 1.4f};
        }
    // Stars of varied size, a few bright ones with rays.
    for (int32_t i = 0; i < 420; ++i) {
        const float sx = float(Hash(i, 1, 902) % 1024), sy = float(Hash(i, 2, 902) % 520);
        const float b = 0.25f + float(Hash(i, 3, 902) % 100) / 140.0f;
        const float r = i % 37 == 0 ? 2.2f : 0.8f + float(Hash(i, 4, 902) % 10) / 12.0f;
        for (int32_t dy = -4; dy <= 4; ++dy)
            for (int32_t dx = -4; dx <= 4; ++dx) {
                const float d = std::hypot(float(dx), float(dy));
                float a = std::clamp(1 - d / (r + 0.6f), 0.0f, 1.0f) * b;
                if (i % 37 == 0 && (dx == 0 || dy == 0)) a = std::max(a, 0.5f * b * (1 - d / 5));
                img.Blend(int32_t(sx) + dx, int32_t(sy) + dy, {1.0f, 0.97f, 0.88f}, a * (1 - sy / 700));
            }
    }
    // The moon with its glow, upper left, where the light comes from.
    Paste(img, *Find(pictures, "Sky\\moon.png"), 20, 10, 1.8f, {1, 1, 1}, 1.0f);
    // Three ridges: far blue hills, nearer darker hills with a few firs on
    // them, the meadow.
    const TGeneratedPicture& pine = *Find(pictures, "Decor\\pine.png");
    const TGeneratedPicture& tree = *Find(pictures, "Decor\\tree.png");
    std::vector<float> mid(size_t(img.W)), near(size_t(img.W));
    for (int32_t x = 0; x < img.W; ++x) {
        const float fx = float(x);
        const float far = Ridge(fx, 520, 40, 0.006f, 911);
        mid[size_t(x)] = Ridge(fx, 590, 30, 0.009f, 912);
        near[size_t(x)] = Ridge(fx, 660, 18, 0.004f, 913);
        for (int32_t y = 0; y < img.H; ++y) {
            const float fy = float(y), m = mid[size_t(x)];
            if (fy > far)
                img.Blend(x, y, Mix({0.22f, 0.24f, 0.42f}, {0.16f, 0.17f, 0.32f}, (fy - far) / 200),
                          std::clamp(fy - far, 0.0f, 1.0f));
            if (fy > m)
                img.Blend(x, y, Mix({0.12f, 0.20f, 0.24f}, {0.07f, 0.11f, 0.16f}, (fy - m) / 150),
                          std::clamp(fy - m, 0.0f, 1.0f));
        }
    }
    for (const auto& [x, scale] :
         {std::pair{90.0f, 0.32f}, std::pair{160.0f, 0.26f}, std::pair{640.0f, 0.29f}})
        Paste(img, pine, x, mid[size_t(x + 128 * scale)] - 500 * scale, scale, {0.30f, 0.36f, 0.54f}, 1.0f);
    for (int32_t x = 0; x < img.W; ++x) {
        const float fx = float(x), n = near[size_t(x)];
        for (int32_t y = 0; y < img.H; ++y) {
            const float fy = float(y);
            if (fy <= n) continue;
            const float grass = TileNoise(fx / 12, fy / 40, 64, 3, 914);
            TColour c = Mix({0.07f, 0.16f, 0.06f}, {0.18f, 0.34f, 0.10f}, grass);
            // The moonlit top edge of the meadow, yellow-green.
            c = Mix(c, {0.62f, 0.74f, 0.28f}, std::clamp(1 - (fy - n) / 6, 0.0f, 1.0f) * 0.7f);
            img.Blend(x, y, Scale(c, 1.0f - 0.35f * std::clamp((fy - n) / 110, 0.0f, 1.0f)),
                      std::clamp(fy - n, 0.0f, 1.0f));
        }
        // Blades above the edge, leaning, lit on their left.
        if (Hash(x, 7, 915) % 3 == 0) {
            const float len = 6 + float(Hash(x, 8, 915) % 12);
            const float lean = (float(Hash(x, 9, 915) % 9) - 4) / 8;
            for (int32_t k = 0; k < int32_t(len); ++k)
                img.Blend(x + int32_t(lean * float(k)), int32_t(n) - k,
                          Mix({0.16f, 0.32f, 0.10f}, {0.55f, 0.70f, 0.25f}, float(k) / len), 0.9f);
        }
    }
    // A broad tree at the right, below the farewell line.
    Paste(img, tree, 820, 690 - 512 * 0.5f, 0.5f, {0.42f, 0.48f, 0.66f}, 1.0f);
    // Fireflies over the meadow.
    for (int32_t i = 0; i < 26; ++i) {
        const float fx = float(220 + Hash(i, 1, 916) % 780), fy = float(600 + Hash(i, 2, 916) % 150);
        for (int32_t dy = -7; dy <= 7; ++dy)
            for (int32_t dx = -7; dx <= 7; ++dx) {
                const float d = std::hypot(float(dx), float(dy));
                img.Blend(int32_t(fx) + dx, int32_t(fy) + dy, {1.0f, 0.92f, 0.5f},
                          std::pow(std::clamp(1 - d / 7, 0.0f, 1.0f), 2.2f) * 0.8f);
            }
    }
    // The title in the middle of the sky, and the farewell under it.
    Paste(img, *Find(pictures, "MenuMubs\\logo rollix zestars.png"), 112, 150, 0.78f, {1, 1, 1}, 1.0f);
    TLetterer letters(fontPath);
    const TTextMask line = letters.Fit("Thank you for playing! See you on the meadow.", 34, 900, 60);
    const float lx = 512 - float(line.Width) / 2, ly = 410;
    for (int32_t y = 0; y < line.Height + 4; ++y)
        for (int32_t x = 0; x < line.Width + 4; ++x) {
            const float shadow = line.At(x - 2, y - 3);
            img.Blend(int32_t(lx) + x, int32_t(ly) + y, {0.02f, 0.01f, 0.06f}, shadow * 0.7f);
        }
    for (int32_t y = 0; y < line.Height; ++y)
        for (int32_t x = 0; x < line.Width; ++x)
            img.Blend(int32_t(lx) + x, int32_t(ly) + y,
                      Mix({1.0f, 0.95f, 0.78f}, {1.0f, 0.82f, 0.55f}, float(y) / float(line.Height)),
                      line.At(x, y));
    TCanvas c("Credits\\zestars_endscreen_1024.jpg", img.W, img.H, 3);
    for (int32_t y = 0; y < img.H; ++y)
        for (int32_t x = 0; x < img.W; ++x)
            c.Set(x, y, img.At(x, y));
    return std::move(c.P);
}
