// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FrontEndWindow.h"

#include "app/InputState.h"
#include "app/SiteTrace.h"
#include "app/Version.h"
#include "assets/Texts.h"
#include "game/Joystick.h"
#include "platform/KeyMap.h"

#include <SDL2/SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {
// Fixed system font paths: Open loads them only when both files exist, and otherwise uses ImGui's
// built-in font.
constexpr const char* TextFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* BoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Latin with its Czech, Slovak and Polish letters, Cyrillic, the ellipsis.
const ImWchar GlyphRanges[] = {0x0020, 0x024F, 0x0400, 0x04FF, 0x2026, 0x2026, 0};

// The night meadow's palette.
const ImU32 SkyTop = IM_COL32(18, 14, 52, 255);
const ImU32 SkyBottom = IM_COL32(52, 44, 110, 255);
const ImU32 Moon = IM_COL32(255, 236, 170, 255);
const ImU32 HillFar = IM_COL32(34, 70, 60, 255);
const ImU32 HillNear = IM_COL32(40, 104, 44, 255);
const ImU32 GrassTip = IM_COL32(150, 196, 70, 255);
// Gold colours headings, column titles and check marks; Cream is the general text colour set in
// Open.
const ImVec4 Gold = ImVec4(1.0f, 0.86f, 0.45f, 1.0f);
const ImVec4 Cream = ImVec4(1.0f, 1.0f, 0.78f, 1.0f);

// The game texts are UTF-16, and ImGui draws UTF-8, so every text passes through here before
// drawing.
std::string U8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// A small stable scatter for the stars.
float Hash01(uint32_t n) {
    // Integer bit mixing: the result is masked to 24 bits and divided by 0xFFFFFF, so it lies in 0
    // … 1, and the same n always gives the same value, so the stars keep their places from frame
    // to frame.
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    return float(n & 0xFFFFFF) / float(0xFFFFFF);
}

// Redrawn from scratch each frame into ImGui's background list; the picture depends only on the
// display size w × h.
void DrawBackdrop(ImDrawList* d, float w, float h) {
    d->AddRectFilledMultiColor({0, 0}, {w, h}, SkyTop, SkyTop, SkyBottom, SkyBottom);
    for (uint32_t i = 0; i < 160; ++i) {
        // Each star reads separate seeds for x, y and size so they do not move together; y stays
        // in the top 70% of the height, the radius in 0.6 … 2.2 and the alpha in 120 … 255.
        const float x = Hash01(i * 3 + 1) * w, y = Hash01(i * 3 + 2) * h * 0.7f;
        const float r = 0.6f + 1.6f * Hash01(i * 3 + 3) * Hash01(i * 7 + 5);
        const int a = 120 + int(135 * Hash01(i * 11 + 7));
        d->AddCircleFilled({x, y}, r, IM_COL32(255, 255, 235, a), 8);
    }
    // The moon with its glow, upper right; the light falls from there across the meadow.
    const ImVec2 m(w * 0.82f, h * 0.17f);
    // 24 faint rings drawn from the widest (34 + 24 × 2.5 = 94 px) inwards at alpha 4 each; near
    // the moon's edge all of them overlap, so the glow brightens towards the disc.
    for (int i = 24; i >= 1; --i)
        d->AddCircleFilled(m, 34.0f + float(i) * 2.5f, IM_COL32(255, 230, 160, 4), 48);
    d->AddCircleFilled(m, 34.0f, Moon, 48);
    // A smaller, darker disc offset down and right from the moon's centre.
    d->AddCircleFilled({m.x + 9.0f, m.y + 7.0f}, 10.0f, IM_COL32(240, 214, 150, 255), 24);
    // Two rows of hills.
    auto far = [&](float x) {
        // The far ridge sits at 70% of the height and the near one at 82%; each sways by at most
        // 40 px from the two sine terms.
        return h * 0.70f + 26.0f * std::sin(x * 0.006f + 1.3f) + 14.0f * std::sin(x * 0.017f);
    };
    auto near = [&](float x) {
        return h * 0.82f + 30.0f * std::sin(x * 0.004f + 4.0f) + 10.0f * std::sin(x * 0.021f + 2.0f);
    };
    const float step = 4.0f;
    // 4 px strips running past the right edge by one step so the last strip covers it; the far row
    // is drawn first so the near row covers its lower part.
    for (float x = 0.0f; x < w + step; x += step)
        d->AddQuadFilled({x, far(x)}, {x + step, far(x + step)}, {x + step, h}, {x, h}, HillFar);
    for (float x = 0.0f; x < w + step; x += step) {
        d->AddQuadFilled({x, near(x)}, {x + step, near(x + step)}, {x + step, h}, {x, h}, HillNear);
        d->AddLine({x, near(x) + 1.0f}, {x + step, near(x + step) + 1.0f}, GrassTip, 3.0f);
    }
}

// The dark copy 3 px down and right is drawn first, so the coloured text lies over its shadow.
void ShadowText(ImDrawList* d, ImFont* font, float size, ImVec2 at, ImU32 colour, const std::string& text) {
    d->AddText(font, size, {at.x + 3.0f, at.y + 3.0f}, IM_COL32(0, 0, 0, 140), text.c_str());
    d->AddText(font, size, at, colour, text.c_str());
}

// Measures text in one line: wrap width 0 turns off wrapping, and 10000 bounds the width.
ImVec2 TextSize(ImFont* font, float size, const std::string& text) {
    return font->CalcTextSizeA(size, 10000.0f, 0.0f, text.c_str());
}

} // namespace

// Close does nothing unless Open succeeded, so destroying an unopened window is harmless.
TFrontEndWindow::~TFrontEndWindow() {
    Close();
}

// Returns true at once when already open; it fails without touching ImGui when the window lacks a
// native handle or GL context. Window is kept for Draw's DrawableSize.
bool TFrontEndWindow::Open(TGameWindow& window) {
    RecordSite(14801);
    if (Ready) return true;
    if (!window.Handle() || !window.GlContext()) return false;
    Window = &window;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No ImGui ini or log files are written; the layout is set in code each frame.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The keys are the front end's own (TFrontEnd); ImGui only takes the mouse.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // The three fonts (text 19, buttons 26, title 84 pixels) are added only when both files exist.
    const bool fonts = std::filesystem::exists(TextFontPath) && std::filesystem::exists(BoldFontPath);
    if (fonts) {
        TextFont = io.Fonts->AddFontFromFileTTF(TextFontPath, 19.0f, nullptr, GlyphRanges);
        ButtonFont = io.Fonts->AddFontFromFileTTF(BoldFontPath, 26.0f, nullptr, GlyphRanges);
        TitleFont = io.Fonts->AddFontFromFileTTF(BoldFontPath, 84.0f, nullptr, GlyphRanges);
    }
    // If any font is missing, all three share the default font, so later PushFont and AddText
    // calls never receive a null font.
    if (!TextFont || !ButtonFont || !TitleFont)
        TextFont = ButtonFont = TitleFont = io.Fonts->AddFontDefault();

    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 14.0f;
    style.FrameRounding = 8.0f;
    style.PopupRounding = 8.0f;
    style.GrabRounding = 8.0f;
    style.WindowBorderSize = 2.0f;
    style.FramePadding = ImVec2(10.0f, 5.0f);
    style.ItemSpacing = ImVec2(10.0f, 6.0f);
    style.WindowPadding = ImVec2(22.0f, 18.0f);
    ImVec4* c = style.Colors;
    c[ImGuiCol_WindowBg] = ImVec4(0.08f, 0.07f, 0.22f, 0.93f);
    c[ImGuiCol_PopupBg] = ImVec4(0.10f, 0.09f, 0.26f, 0.98f);
    c[ImGuiCol_Border] = ImVec4(0.95f, 0.80f, 0.42f, 0.80f);
    c[ImGuiCol_Text] = Cream;
    c[ImGuiCol_TextDisabled] = ImVec4(0.55f, 0.55f, 0.60f, 1.0f);
    c[ImGuiCol_FrameBg] = ImVec4(0.16f, 0.30f, 0.20f, 0.95f);
    c[ImGuiCol_FrameBgHovered] = ImVec4(0.22f, 0.42f, 0.24f, 1.0f);
    c[ImGuiCol_FrameBgActive] = ImVec4(0.28f, 0.52f, 0.26f, 1.0f);
    c[ImGuiCol_Button] = ImVec4(0.16f, 0.30f, 0.20f, 0.95f);
    c[ImGuiCol_ButtonHovered] = ImVec4(0.30f, 0.52f, 0.26f, 1.0f);
    c[ImGuiCol_ButtonActive] = ImVec4(0.95f, 0.80f, 0.42f, 1.0f);
    c[ImGuiCol_Header] = ImVec4(0.30f, 0.52f, 0.26f, 1.0f);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.40f, 0.62f, 0.30f, 1.0f);
    c[ImGuiCol_HeaderActive] = ImVec4(0.95f, 0.80f, 0.42f, 1.0f);
    c[ImGuiCol_CheckMark] = Gold;
    c[ImGuiCol_Separator] = ImVec4(0.95f, 0.80f, 0.42f, 0.45f);

    // On a backend failure the context is destroyed and Ready stays false, so Draw and Close do
    // nothing.
    if (!ImGui_ImplSDL2_InitForOpenGL(window.Handle(), window.GlContext()) || !ImGui_ImplOpenGL2_Init()) {
        ImGui::DestroyContext();
        return false;
    }
    Ready = true;
    return true;
}

// The backends shut down in the reverse of their start order before the context goes; the font
// pointers belonged to the destroyed atlas, so they are cleared.
void TFrontEndWindow::Close() {
    if (!Ready) return;
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    Ready = false;
    TextFont = ButtonFont = TitleFont = nullptr;
}

// Every event reaches ImGui when it is ready, for the mouse; only key presses become front-end
// actions, through the key map, and keys it maps to 0 are dropped.
TFrontAction TFrontEndWindow::Event(const SDL_Event& e) {
    RecordSite(14802);
    if (Ready) ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type != SDL_KEYDOWN) return TFrontAction::None;
    const int32_t vk = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
    if (vk == 0) return TFrontAction::None;
    // Held arrows walk the lists; other keys count once.
    if (e.key.repeat && vk != Vk::Up && vk != Vk::Down && vk != Vk::Left && vk != Vk::Right)
        return TFrontAction::None;
    return Logic.KeyDown(vk);
}

// While a joystick binding is being captured, the first pressed input in index order goes to Logic
// and no action results.
TFrontAction TFrontEndWindow::JoystickInputs() {
    if (!Joystick.Present) return TFrontAction::None;
    if (Logic.CapturingJoy) {
        for (int32_t input = 0; input < JoyInput::Count; ++input)
            if (Joystick.Pressed(input)) {
                Logic.JoystickPressed(input);
                break;
            }
        return TFrontAction::None;
    }
    // The stick moves through the buttons and rows; the jump button chooses, the menu button goes back.
    TFrontAction action = TFrontAction::None;
    // Only the first press that yields an action counts: once action is set, later presses in the
    // same poll are not passed on. The order tried is Up, Down, Left, Right, jump, menu.
    auto key = [&](int32_t vk) {
        if (action == TFrontAction::None) action = Logic.KeyDown(vk);
    };
    if (Joystick.Pressed(JoyInput::Up)) key(Vk::Up);
    if (Joystick.Pressed(JoyInput::Down)) key(Vk::Down);
    if (Joystick.Pressed(JoyInput::Left)) key(Vk::Left);
    if (Joystick.Pressed(JoyInput::Right)) key(Vk::Right);
    if (Joystick.Pressed(JoyBindings.Jump)) key(Vk::Return);
    // The menu button acts as Escape only while the options or a message are open, so on the start
    // screen it does nothing.
    if (Joystick.Pressed(JoyBindings.Menu) && (Logic.OptionsOpen || !Logic.Message.empty())) key(Vk::Escape);
    return action;
}

// One ImGui frame per call: start screen, then options, then message, so the later windows lie on
// top. Returns the start screen's action unless the options panel set Pending this frame.
TFrontAction TFrontEndWindow::Draw() {
    RecordSite(14803);
    if (!Ready) return TFrontAction::None;
    int32_t pw = 0, ph = 0;
    Window->DrawableSize(pw, ph);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    DrawBackdrop(ImGui::GetBackgroundDrawList(), size.x, size.y);
    TFrontAction action = DrawStart(size.x, size.y);
    // Cleared before DrawOptions, so only a Test press from this frame can replace the start
    // screen's action.
    Pending = TFrontAction::None;
    if (Logic.OptionsOpen) DrawOptions(size.x, size.y);
    if (Pending != TFrontAction::None) action = Pending;
    if (!Logic.Message.empty()) DrawMessage(size.x, size.y);
    ImGui::Render();
    // The viewport uses the drawable size in pixels, which can differ from ImGui's DisplaySize on
    // high-density displays.
    glViewport(0, 0, pw, ph);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    return action;
}

TFrontAction TFrontEndWindow::DrawStart(float w, float h) {
    ImDrawList* d = ImGui::GetBackgroundDrawList();
    const std::string title = U8(Utf8ToUtf16(ProductName));
    // The title shrinks on short displays: at h = 480 it is 0.14 × 480 = 67.2 px instead of 84.
    const float titleSize = std::min(84.0f, h * 0.14f);
    const ImVec2 ts = TextSize(TitleFont, titleSize, title);
    ShadowText(d, TitleFont, titleSize, {(w - ts.x) * 0.5f, h * 0.08f}, IM_COL32(255, 220, 110, 255), title);

    // The version line, bottom right.
    std::string version = U8(VersionLine);
    // Falls back to "version " plus ProductVersion when the version text is empty or a single
    // space.
    if (version.empty() || version == " ") version = std::string("version ") + ProductVersion;
    const ImVec2 vs = TextSize(TextFont, 17.0f, version);
    ShadowText(d, TextFont, 17.0f, {w - vs.x - 14.0f, h - vs.y - 10.0f}, IM_COL32(230, 240, 210, 220),
               version);

    const int32_t texts[4] = {FrontText::Play, FrontText::Options, FrontText::WebPage, FrontText::Exit};
    const float bw = std::min(300.0f, w * 0.5f), bh = 54.0f, gap = 16.0f;
    // The first button starts 6% of the height below the title's bottom edge.
    const float top = h * 0.08f + ts.y + h * 0.06f;
    // While the options or a message are open the buttons are still drawn but ignore the mouse, so
    // clicks behind a panel do nothing.
    const bool interactive = !Logic.OptionsOpen && Logic.Message.empty();
    TFrontAction action = TFrontAction::None;
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({w, h});
    // A full-screen, invisible window hosts the invisible buttons; NoBringToFrontOnFocus keeps it
    // under the options and message windows.
    ImGui::Begin("##start", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    for (int32_t i = 0; i < 4; ++i) {
        const ImVec2 p((w - bw) * 0.5f, top + float(i) * (bh + gap));
        ImGui::SetCursorScreenPos(p);
        // The four buttons share the label "button", so PushID(i) gives each its own ImGui id.
        ImGui::PushID(i);
        const bool clicked = ImGui::InvisibleButton("button", {bw, bh});
        ImGui::PopID();
        const ImVec2 moved = ImGui::GetIO().MouseDelta;
        // Hover moves the highlight only while the mouse is moving, so a resting pointer does not
        // take the highlight back from the keys.
        if (interactive && ImGui::IsItemHovered() && (moved.x != 0.0f || moved.y != 0.0f)) Logic.Highlight(i);
        if (interactive && clicked) action = Logic.Activate(i);
        // The highlight comes from Logic, so keys, joystick and mouse all move the same lit
        // button.
        const bool lit = Logic.Highlighted == i;
        ImDrawList* wd = ImGui::GetWindowDrawList();
        const ImVec2 q(p.x + bw, p.y + bh);
        // A dark rounded shadow 4 px right and 5 px down, under either look of the button.
        wd->AddRectFilled({p.x + 4, p.y + 5}, {q.x + 4, q.y + 5}, IM_COL32(0, 0, 0, 110), 14.0f);
        if (lit) {
            // Gold, lighter on its upper half where the moonlight falls.
            wd->AddRectFilled(p, q, IM_COL32(232, 168, 66, 255), 14.0f);
            wd->AddRectFilled(p, {q.x, p.y + bh * 0.5f}, IM_COL32(255, 222, 120, 255), 14.0f,
                              ImDrawFlags_RoundCornersTop);
            wd->AddRect(p, q, IM_COL32(255, 250, 220, 255), 14.0f, 0, 2.5f);
        } else {
            wd->AddRectFilled(p, q, IM_COL32(26, 60, 40, 230), 14.0f);
            wd->AddRect(p, q, IM_COL32(240, 200, 110, 200), 14.0f, 0, 2.0f);
        }
        const std::string label = U8(Text(texts[i]));
        const ImVec2 ls = TextSize(ButtonFont, 26.0f, label);
        const ImVec2 at((w - ls.x) * 0.5f, p.y + (bh - ls.y) * 0.5f);
        // Only unlit labels get a drop shadow; lit labels are dark on gold.
        if (!lit) wd->AddText(ButtonFont, 26.0f, {at.x + 2, at.y + 2}, IM_COL32(0, 0, 0, 150), label.c_str());
        wd->AddText(ButtonFont, 26.0f, at, lit ? IM_COL32(60, 30, 10, 255) : IM_COL32(255, 246, 210, 255),
                    label.c_str());
    }
    ImGui::End();
    return action;
}

// Panel width is min(720, w − 40); top is h − 584 clamped to 16 … 64: h = 600 gives 16, h = 620
// gives 36, h = 700 gives 64. Height is min(h − top − 16, 600).
void TFrontEndWindow::DrawOptions(float w, float h) {
    const float pw = std::min(720.0f, w - 40.0f);
    const float top = std::clamp(h - 600.0f + 16.0f, 16.0f, 64.0f);
    ImGui::SetNextWindowPos({(w - pw) * 0.5f + 5.0f, top});
    ImGui::SetNextWindowSize({pw, std::min(h - top - 16.0f, 600.0f)});
    ImGui::PushFont(TextFont);
    ImGui::Begin("##options", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    ImGui::PushFont(ButtonFont);
    ImGui::TextColored(Gold, "%s", U8(Text(FrontText::Title)).c_str());
    ImGui::PopFont();
    ImGui::Separator();

    // Captions take the left 34% of the panel; controls start at that x.
    const float captionW = pw * 0.34f;
    int32_t row = 0;
    // One row: the focus mark, the caption, then its control.
    auto caption = [&](int32_t r, int32_t text) {
        row = r;
        const ImVec2 p = ImGui::GetCursorScreenPos();
        if (Logic.Row == r)
            ImGui::GetWindowDrawList()->AddRectFilled({p.x - 10, p.y - 2}, {p.x + pw - 34, p.y + 30},
                                                      IM_COL32(255, 220, 110, 45), 6.0f);
        ImGui::AlignTextToFramePadding();
        if (Logic.RowEnabled(r))
            ImGui::TextUnformatted(U8(Text(text)).c_str());
        else
            ImGui::TextDisabled("%s", U8(Text(text)).c_str());
        ImGui::SameLine(captionW);
        ImGui::SetNextItemWidth(pw - captionW - 44.0f);
        ImGui::PushID(r);
    };
    auto done = [&] {
        // Clicking or opening a control moves the keyboard row to it, keeping mouse and keys on
        // one row.
        if (ImGui::IsItemActivated() || ImGui::IsItemClicked()) Logic.Row = row;
        ImGui::PopID();
    };
    auto list = [&](int32_t r, int32_t text, int32_t selected, int32_t count, auto name, auto choose) {
        caption(r, text);
        ImGui::BeginDisabled(!Logic.RowEnabled(r));
        // An out-of-range selection, such as -1 for none, shows an empty preview instead of
        // indexing the list.
        const std::string preview = selected >= 0 && selected < count ? name(selected) : std::string();
        if (ImGui::BeginCombo("##list", preview.c_str())) {
            // Opening the list also moves the keyboard row here.
            Logic.Row = r;
            for (int32_t i = 0; i < count; ++i)
                if (ImGui::Selectable(name(i).c_str(), i == selected)) choose(i);
            ImGui::EndCombo();
        }
        ImGui::EndDisabled();
        done();
    };

    // The caption numbers are text ids, passed as they stand.
    list(
        OptionRow::Language, 820, Logic.LanguageSelection, int32_t(Logic.Languages.size()),
        [&](int32_t i) { return Logic.Languages[size_t(i)]; }, [&](int32_t i) { Logic.SelectLanguage(i); });
    list(
        OptionRow::Resolution, 821, Logic.ModeSelection, int32_t(Logic.Machine.Modes.size()),
        [&](int32_t i) { return U8(TFrontEnd::ModeText(Logic.Machine.Modes[size_t(i)])); },
        [&](int32_t i) { Logic.SelectMode(i); });
    caption(OptionRow::FullScreen, 824);
    // The box works on a copy; the setting changes only through Logic.SetFullScreen.
    bool full = Settings.PlayFullscreen;
    if (ImGui::Checkbox("##full", &full)) Logic.SetFullScreen(full);
    done();
    list(
        OptionRow::Monitor, 823, Logic.MonitorSelection, Logic.Machine.MonitorCount,
        [&](int32_t i) { return U8(Logic.MonitorText(i)); }, [&](int32_t i) { Logic.SelectMonitor(i); });
    // Three compression choices, captioned by texts 825, 826 and 827; the current choice is read
    // from Settings.
    list(
        OptionRow::Compression, 822, Settings.TextureCompression, 3,
        [&](int32_t i) { return U8(Text(825 + i)); }, [&](int32_t i) { Logic.SelectCompression(i); });
    list(
        OptionRow::SoundDevice, 90, Logic.DeviceSelection, int32_t(Logic.Machine.SoundDevices.size()),
        [&](int32_t i) { return Logic.Machine.SoundDevices[size_t(i)]; },
        [&](int32_t i) { Logic.SelectDevice(i); });
    {
        // The consent is a sentence: it stands beside its box, not in the
        // caption column, where it would run under the box.
        row = OptionRow::UploadReplays;
        // This row skips caption and done, so no id is pushed; the "##upload" suffix keeps the
        // checkbox's id apart while only the sentence is shown.
        const ImVec2 p = ImGui::GetCursorScreenPos();
        if (Logic.Row == row)
            ImGui::GetWindowDrawList()->AddRectFilled({p.x - 10, p.y - 2}, {p.x + pw - 34, p.y + 30},
                                                      IM_COL32(255, 220, 110, 45), 6.0f);
        bool upload = Settings.UploadReplays;
        const std::string label = U8(Text(FrontText::UploadReplays)) + "##upload";
        if (ImGui::Checkbox(label.c_str(), &upload)) Logic.SetUploadReplays(upload);
        if (ImGui::IsItemActivated() || ImGui::IsItemClicked()) Logic.Row = row;
    }
    // The records site the settings file names ("Records_Server"); the
    // file or --records-server change it.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(U8(Text(FrontText::RecordsSite)).c_str());
    ImGui::SameLine(captionW);
    // An empty server name shows the "no records site" text instead.
    ImGui::TextDisabled("%s", Settings.RecordsServer.empty() ? U8(Text(FrontText::NoRecordsSite)).c_str()
                                                             : Settings.RecordsServer.c_str());

    // The controls: the key and the joystick input of each action side by side.
    ImGui::Spacing();
    // The two cells split what the captions leave: at pw = 720, captionW is 244.8 and cellW (720 −
    // 244.8 − 54) / 2 = 210.6.
    const float cellW = (pw - captionW - 54.0f) * 0.5f;
    ImGui::SetCursorPosX(captionW);
    ImGui::TextColored(Gold, "%s", U8(Text(FrontText::Keyboard)).c_str());
    ImGui::SameLine(captionW + cellW + 10.0f);
    ImGui::TextColored(Gold, "%s", U8(Text(FrontText::Joystick)).c_str());
    // Five actions with caption texts 61 … 65; their key and joystick rows are KeyLeft + k and
    // JoyLeft + k, so those row numbers run in the same order.
    const int32_t actions[5] = {61, 62, 63, 64, 65};
    for (int32_t k = 0; k < 5; ++k) {
        const int32_t keyRow = OptionRow::KeyLeft + k, joyRow = OptionRow::JoyLeft + k;
        // Each action gets its own id scope, so the repeated "##joy" combos and same-named key
        // buttons stay distinct.
        ImGui::PushID(100 + k);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(U8(Text(actions[k])).c_str());
        ImGui::SameLine(captionW);
        const ImVec2 kp = ImGui::GetCursorScreenPos();
        if (Logic.Row == keyRow)
            ImGui::GetWindowDrawList()->AddRectFilled({kp.x - 4, kp.y - 3}, {kp.x + cellW + 4, kp.y + 31},
                                                      IM_COL32(255, 220, 110, 90), 8.0f);
        std::string label;
        // The menu key row shows text 88 and its button is disabled, so it cannot be rebound here.
        if (keyRow == OptionRow::KeyMenu)
            label = U8(Text(88));
        else if (Logic.CapturingKey && Logic.Row == keyRow)
            label = U8(Text(FrontText::PressKey));
        else
            label = U8(KeyListName(Logic.Binding(keyRow)));
        ImGui::BeginDisabled(keyRow == OptionRow::KeyMenu);
        // Clicking only selects the row and starts key capture; the following key reaches Logic
        // through Event.
        if (ImGui::Button(label.c_str(), {cellW, 0})) {
            Logic.Row = keyRow;
            Logic.CapturingKey = true;
        }
        ImGui::EndDisabled();
        ImGui::SameLine(captionW + cellW + 10.0f);
        const ImVec2 jp = ImGui::GetCursorScreenPos();
        if (Logic.Row == joyRow)
            ImGui::GetWindowDrawList()->AddRectFilled({jp.x - 4, jp.y - 3}, {jp.x + cellW + 4, jp.y + 31},
                                                      IM_COL32(255, 220, 110, 90), 8.0f);
        const std::string joy = Logic.CapturingJoy && Logic.Row == joyRow
                                    ? U8(Text(FrontText::PressJoy))
                                    : U8(JoyInputName(Logic.Binding(joyRow)));
        ImGui::SetNextItemWidth(cellW);
        if (ImGui::BeginCombo("##joy", joy.c_str())) {
            Logic.Row = joyRow;
            // Lists every joystick input from 0 to MaxJoyIndex inclusive; picking one binds it at
            // once.
            for (int32_t i = 0; i <= MaxJoyIndex; ++i)
                if (ImGui::Selectable(U8(JoyInputName(i)).c_str(), i == Logic.Binding(joyRow)))
                    Logic.Bind(joyRow, i);
            ImGui::EndCombo();
        }
        ImGui::PopID();
    }

    ImGui::Spacing();
    ImGui::Separator();
    const float bw = 160.0f;
    // The focused button gets a gold face and dark text; two colours are pushed, so both are
    // popped.
    auto button = [&](int32_t r, int32_t text) {
        const bool lit = Logic.Row == r;
        if (lit) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.95f, 0.80f, 0.42f, 1.0f));
        if (lit) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.25f, 0.12f, 0.04f, 1.0f));
        const bool pressed = ImGui::Button(U8(Text(text)).c_str(), {bw, 36});
        if (lit) ImGui::PopStyleColor(2);
        return pressed;
    };
    // Places the two 160 px buttons near the panel's right side.
    ImGui::SetCursorPosX(pw - 2 * bw - 40.0f);
    if (button(OptionRow::Test, 828)) {
        Logic.Row = OptionRow::Test;
        Pending = Logic.KeyDown(Vk::Return); // as the key does: closes the options and starts the test
    }
    ImGui::SameLine();
    if (button(OptionRow::Close, 829)) Logic.CloseOptions();
    ImGui::End();
    ImGui::PopFont();
}

// Width is min(520, w − 60), placed at 36% of the height; a height of 0 with AlwaysAutoResize lets
// the text set it.
void TFrontEndWindow::DrawMessage(float w, float h) {
    const float mw = std::min(520.0f, w - 60.0f);
    ImGui::SetNextWindowPos({(w - mw) * 0.5f, h * 0.36f});
    ImGui::SetNextWindowSize({mw, 0});
    ImGui::PushFont(TextFont);
    ImGui::Begin("##message", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize);
    // Focused every frame so it stays above the options panel while shown.
    ImGui::SetWindowFocus();
    ImGui::PushTextWrapPos(mw - 22.0f);
    std::u16string text = Logic.Message;
    // A '~' in a message text marks a line break.
    std::replace(text.begin(), text.end(), u'~', u'\n');
    ImGui::TextUnformatted(U8(text).c_str());
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    ImGui::SetCursorPosX((mw - 120.0f) * 0.5f);
    // The button clears the message; from the next frame the box is gone and the start buttons
    // respond again.
    if (ImGui::Button(U8(Text(841)).c_str(), {120, 34})) Logic.Message.clear();
    ImGui::End();
    ImGui::PopFont();
}

// Lists the modes of display 0 only; the monitor count covers all displays.
TFrontEndMachine DescribeMachine() {
    RecordSite(14804);
    TFrontEndMachine m;
    const int displays = SDL_GetNumVideoDisplays();
    // At least one monitor even when SDL reports none or an error, a negative count.
    m.MonitorCount = displays > 0 ? displays : 1;
    m.PrimaryMonitor = 0;
    SDL_DisplayMode desktop{};
    if (displays > 0 && SDL_GetDesktopDisplayMode(0, &desktop) == 0)
        m.WindowMode = {desktop.w, desktop.h, int32_t(SDL_BITSPERPIXEL(desktop.format)), desktop.refresh_rate,
                        -1};
    const int count = displays > 0 ? SDL_GetNumDisplayModes(0) : 0;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        const int32_t bits = int32_t(SDL_BITSPERPIXEL(mode.format));
        // Only 16, 24 and 32 bit modes are kept; each keeps SDL's own index i, so the stored
        // indices can skip numbers.
        if (bits != 16 && bits != 24 && bits != 32) continue;
        m.Modes.push_back({mode.w, mode.h, bits, mode.refresh_rate, i});
    }
    return m;
}
