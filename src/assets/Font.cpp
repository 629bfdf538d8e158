// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/Font.h"

#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Empty until a TMubFont is made and stored here.
std::unique_ptr<TMubFont> MubFont;

const char16_t FontGlyphChars[FontGlyphTotal + 1] =
    u"aáäbcčdďeé123456789[ě];'\\,./|=:ë\"|<>?-`!@#f$%^&*()_+ghiíjklĺľmnňoóôöpqrřŕsštťuúůüvwxyýzž"
    u"AÁÄBCČDĎEĚÉËFGHIÍJKLĹĽMNŇOÓÔÖPQRŘŔSŠTŤUÚŮÜVWXYÝZŽ0"
    u"АаБбВвГгДдЕеЁёЖжЗзИиЙйКкЛлМмНнОоПпРрСсТтУуФфХхЦцЧчШшЩщЪъЫыЬьЭэЮюЯя"
    u"ÀàÈèÙùÂâÊêÎîÛûÏïÇçŒœÑñ¡¿ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";

// The count includes the terminating zero, so the literal must hold exactly FontGlyphTotal code
// units.
static_assert(sizeof(FontGlyphChars) / sizeof(char16_t) == FontGlyphTotal + 1, "246 glyphs");

TMubFont::TMubFont() {
    RecordSite(74001);
    // Reseeding the shared generator here makes the wave table the same on every run. Whatever is
    // drawn from the generator next starts from the same point too.
    Seed(5);
    // FontWaveDraws / 4 gives 2047 entries of four values, each 24 · r − 12 for a draw r.
    Wave.resize(FontWaveDraws / 4);
    for (auto& w : Wave)
        for (float& v : w)
            v = float(24.0 * RandomFloat() - 12.0);
    // Unlisted characters show glyph QuestionMarkGlyph. A character listed twice maps to its later
    // position, because the later assignment wins.
    CharMap.assign(65536, uint8_t(QuestionMarkGlyph));
    for (int32_t i = 0; i < FontGlyphTotal; ++i)
        CharMap[FontGlyphChars[i]] = uint8_t(i);
    FontGlyphCount = FontGlyphTotal;
    char name[32];
    for (int32_t i = 0; i < FontGlyphTotal; ++i) {
        TGlyph& g = Glyphs[size_t(i)];
        g.Code = FontGlyphChars[i];
        std::snprintf(name, sizeof name, "Font\\fnt%03d.png", i + 1);
        g.Texture = TexLib.FindTexture(name);
        // The texture found must carry exactly this name once upper-cased. Otherwise the glyph
        // keeps no texture and zero sizes.
        if (!g.Texture || g.Texture->UpperName != UpperAnsi(name)) {
            g.Texture = nullptr; // a missing glyph keeps a zero-size record
            continue;
        }
        g.Texture->Upload();
        // A texture that fails to load keeps its pointer but zero sizes.
        if (!g.Texture->Loaded()) continue;
        const TPicture& p = *g.Texture->Picture;
        g.Width = float(g.Texture->Width);
        // Top and Bottom are measured from the middle of the uncropped picture: with an uncropped
        // height of 64 and a crop top of 10, Top is −22.
        g.Top = float(p.CropRect.Top) - float(p.UncroppedHeight) / 2;
        g.Bottom = float(p.CropRect.Bottom) - float(p.UncroppedHeight) / 2;
    }
}

// The width is unscaled. A space adds 10 and every other glyph its width less 5, the same advance
// DrawWavyText uses, so a 20-wide glyph then a space measure 25.
float TMubFont::TextWidth(const std::u16string& text) const {
    float w = 0;
    for (char16_t c : text)
        w += c == u' ' ? FontSpaceWidth : Glyphs[GlyphOf(c)].Width - 5;
    return w;
}

void TMubFont::WaveOffset(float x, float y, float& dx, float& dy) const {
    // Only heights 0 … 32 of y + 10 are sampled, and a non-finite x / 32 gives no offset.
    const float v = std::clamp(y + 10, 0.0f, 32.0f);
    const float q = x / 32;
    if (!std::isfinite(q)) {
        dx = dy = 0;
        return;
    }
    // trunc(x / 32) modulo 1024, keeping the sign of x.
    const double whole = std::trunc(double(q));
    // i lies in −1023 … 1023 and indexes Wave at i + 1023; j is the next column, wrapping from
    // 1023 to −1023. For x = 80, q is 2.5, i is 2, j is 3 and fx is 0.5.
    int32_t i = int32_t(std::fmod(whole, 1024.0));
    int32_t j = i + 1 > 1023 ? -1023 : i + 1;
    float fx = q - float(whole);
    if (fx < 0) fx += 1;
    const float fv = v / 32 - std::floor(v / 32);
    const auto& a = Wave[size_t(i + 1023)];
    const auto& b = Wave[size_t(j + 1023)];
    // The two columns are blended bilinearly. a[0] and a[2] give dx at the band's two edges, and
    // a[1] and a[3] give dy.
    dx = (1 - fx) * ((1 - fv) * a[0] + fv * a[2]) + fx * ((1 - fv) * b[0] + fv * b[2]);
    dy = (1 - fv) * ((1 - fx) * a[1] + fx * b[1]) + fv * ((1 - fx) * a[3] + fx * b[3]);
}

void TMubFont::DrawText(const std::u16string& text, TRgba8 colour, float s, float y, float x) const {
    DrawWavyText(text, colour, 0, false, false, 0, 0, s, y, x);
}

void TMubFont::DrawTextCentred(const std::u16string& text, TRgba8 colour, bool centre, float s, float y,
                               float x) const {
    if (centre) x -= TextWidth(text) * s / 2;
    DrawText(text, colour, s, y, x);
}

void TMubFont::DrawWavyText(const std::u16string& text, TRgba8 colour, int32_t fadeKind, bool flip,
                            bool centre, float waveX, float amount, float s, float y, float x) const {
    RecordSite(74002);
    if (centre) x -= TextWidth(text) * s / 2;
    TRenderBackend& r = Renderer();
    r.Enable(Gl::Texture2D);
    TDrawnText drawn;
    // The box starts inverted so the first vertex sets all four sides.
    drawn.Left = drawn.Top = 1e30f;
    drawn.Right = drawn.Bottom = -1e30f;
    for (char16_t c : text) {
        if (c == u' ') {
            x += FontSpaceWidth * s;
            continue;
        }
        const TGlyph& g = Glyphs[GlyphOf(c)];
        // With no texture id nothing is bound, and the previous binding stays in effect.
        const int32_t id = g.Texture ? g.Texture->TextureId() : 0;
        if (id > 0) BindTexture(uint32_t(id));
        const float u = g.Texture ? g.Texture->URange : 0, v = g.Texture ? g.Texture->VRange : 0;
        // Corners: top-left, top-right, bottom-right, bottom-left.
        const float cx[4] = {0, g.Width, g.Width, 0};
        const float cy[4] = {g.Top, g.Top, g.Bottom, g.Bottom};
        const float tu[4] = {0, u, u, 0}, tv[4] = {0, 0, v, v};
        r.Begin(Gl::Quads);
        for (int k = 0; k < 4; ++k) {
            float dx = 0, dy = 0;
            // A zero amount skips the wave lookup and leaves the quad flat.
            if (amount != 0) {
                WaveOffset(x + waveX + cx[k], cy[k], dx, dy);
                dx *= s * amount;
                dy *= s * amount;
            }
            const bool bottom = k >= 2;
            // Kind 1 gives the bottom corners alpha 0; kind 2 does the same to the top corners.
            const uint8_t a = (fadeKind == 1 && bottom) || (fadeKind == 2 && !bottom) ? 0 : colour.A;
            r.Color4ub(colour.R, colour.G, colour.B, a);
            r.TexCoord2f(tu[k], tv[k]);
            const float px = x + s * cx[k] + dx;
            const float py = flip ? y - s * cy[k] - dy : y + s * cy[k] + dy;
            r.Vertex2f(px, py);
            if (Drawn) {
                drawn.Left = std::min(drawn.Left, px);
                drawn.Right = std::max(drawn.Right, px);
                drawn.Top = std::min(drawn.Top, py);
                drawn.Bottom = std::max(drawn.Bottom, py);
            }
        }
        r.End();
        x += s * (g.Width - 5);
    }
    // Text made only of spaces has no vertices, leaves the box inverted and is not noted.
    if (Drawn && drawn.Right > drawn.Left) {
        // The ViewRect in force at drawing time is stored, so the box can be read in that
        // projection's units.
        drawn.ViewLeft = ViewRect.Left;
        drawn.ViewTop = ViewRect.Top;
        drawn.ViewRight = ViewRect.Right;
        drawn.ViewBottom = ViewRect.Bottom;
        drawn.Text = text;
        Drawn->push_back(std::move(drawn));
    }
}

float TMubFont::DrawTextBox(const std::u16string& text, TRgba8 colour, float boxWidth, bool flip, float waveX,
                            float amount, float s, float y, float x) const {
    RecordSite(74003);
    float penX = x, penY = y, height = 0;
    bool firstWord = true;
    size_t i = 0;
    // Each break moves down 40 · s and returns to the box's left edge.
    auto lineBreak = [&] {
        penX = x;
        penY += 40 * s;
        height += 40 * s;
    };
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u' ') {
            penX += FontSpaceWidth * s;
            ++i;
        } else if (c == u'\n' || c == u'~') {
            // A '~' breaks the line just as a newline does.
            lineBreak();
            ++i;
        } else {
            size_t end = i;
            while (end < text.size() && text[end] != u' ' && text[end] != u'\n' && text[end] != u'~')
                ++end;
            const std::u16string word = text.substr(i, end - i);
            const float w = TextWidth(word) * s;
            // Words are never split. The test also runs at a line's start, so a word wider than
            // the box moves down a line first.
            if (penX + w > x + boxWidth) lineBreak();
            DrawWavyText(word, colour, 0, flip, false, waveX, amount, s, penY, penX);
            penX += w;
            // The height counts 30 · s for the first line and 40 · s for each break, so two lines
            // at s = 1 report 70. Spaces never wrap.
            if (firstWord) {
                height += 30 * s;
                firstWord = false;
            }
            i = end;
        }
    }
    return height;
}
