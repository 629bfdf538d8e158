// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game menu and the screens over a level: the menu keys, the list
// control, the game menu with its name entry and player choice, the help,
// the round-over and the exit screens, and the timed rounds.
#include "level/GameMenu.h"

#include "app/GameState.h"
#include "app/InputState.h"
#include "app/Random.h"
#include "app/SiteTrace.h"
#include "assets/MassFile.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "level/Level.h"
#include "level/MenuGame.h"
#include "level/StatusLine.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>

// The game the menus ask about players, records and the level table. Code here tests it for null,
// or uses it only after a count taken from it is positive.
TMenuGame* MenuGame = nullptr;
// Optional hooks. An empty OpenWebPageHook opens nothing, an empty SubmitRecordsHook gives a
// notice, and an empty MenuJoystickHook leaves the joystick idle.
std::function<void(const std::string&)> OpenWebPageHook;
std::function<TRecordsSubmission(std::string&)> SubmitRecordsHook;
std::function<void()> SaveSettingsHook;
std::function<void(TMenuJoystick&)> MenuJoystickHook;
std::function<TPlayerJoystick()> PlayerJoystickHook;
// No public site exists yet: the program points both at its manual.
std::string GameWebPageUrl;
std::string MakerWebPageUrl;

// The heading rows as a vector, for RowToLevel to walk.
const std::vector<int32_t> LevelHeadingRows(LevelChoiceHeadingRows.begin(), LevelChoiceHeadingRows.end());

namespace {
constexpr const char* MenuTickSound = "FX\\Menu tick.ogg";
constexpr const char* EndScreenPicture = "Credits\\zestars_endscreen_1024.jpg";
constexpr const char* SparkPicture = "Effects\\hvezda_4.png";
// The most characters the name entry accepts.
constexpr int32_t NameLength = 10;
// The rows of the menus' lists, 46 apart before their scale: the tallest
// letters of the five languages (Czech capitals with carons, Cyrillic with
// descenders) stay clear of the next row.
constexpr float MenuRowHeight = 46.0f;
// How long the menu's notice line (a refused action) stays, and a notice over play.
constexpr int32_t NoticeTicks = 300;
// How long a notice over play stays; DrawGameNotice fades it over its last 100 ticks.
constexpr int32_t GameNoticeTicksShown = 1000;

// Each overlay calls this first to draw 2D over the level at a size of w by h, without lighting
// and with the default blending.
void BeginScreen(float w, float h) {
    SetProjection(0.0f, 0.0f, w, h, 0.0f);
    SetLighting(false);
    ResetBlending();
}

// The text with its cursor, centred on the text alone.
void DrawTypedText(const TMubFont& font, const std::u16string& text, const std::u16string& cursor, float y,
                   float cx, TRgba8 colour) {
    // Centred on the text without the cursor, so the text stays still while the cursor blinks. The
    // 0.8 matches the drawing scale.
    const float x = cx - font.TextWidth(text) * 0.8f * 0.5f;
    font.DrawText(text + cursor, colour, 0.8f, y, x);
}
} // namespace

// ---- Keys ----

void RepeatMenuKeys(TMenuKeys& k, bool heldPrev, bool heldNext, bool heldSelect) {
    // Auto-repeat: a held key counts ticks, fires once past 30 and then every 10 (every 4 for
    // select). Holding down from tick 1 fires on ticks 31, 42, 53 and so on. The counters and the
    // First flags persist in k between calls.
    k.PrevHeld = heldPrev ? k.PrevHeld + 1 : 0;
    k.NextHeld = heldNext ? k.NextHeld + 1 : 0;
    // When both directions are held, previous wins and next is dropped.
    if (heldPrev) {
        k.NextHeld = 0;
        heldNext = false;
    }
    if (!heldPrev) k.PrevFirst = true;
    if (!heldNext) k.NextFirst = true;
    if (k.PrevHeld > (k.PrevFirst ? 30 : 10)) {
        k.PrevHeld = 0;
        k.KeyPrev = true;
        k.PrevFirst = false;
    }
    if (k.NextHeld > (k.NextFirst ? 30 : 10)) {
        k.NextHeld = 0;
        k.KeyNext = true;
        k.NextFirst = false;
    }
    k.SelectHeld = heldSelect ? k.SelectHeld + 1 : 0;
    if (!heldSelect) k.SelectFirst = true;
    if (k.SelectHeld > (k.SelectFirst ? 30 : 4)) {
        k.SelectHeld = 0;
        k.KeySelect = true;
        k.SelectFirst = false;
    }
}

namespace {
struct TMenuKeyOf {
    uint32_t Bit;
    int32_t Key;
};
constexpr TMenuKeyOf MenuKeyCodes[] = {{MenuKeyBit::Up, Vk::Up},        {MenuKeyBit::Down, Vk::Down},
                                       {MenuKeyBit::Left, Vk::Left},    {MenuKeyBit::Right, Vk::Right},
                                       {MenuKeyBit::Enter, Vk::Return}, {MenuKeyBit::Mouse, KeyMouseLeft}};
} // namespace

// A MenuKeyBit mask of the table's keys that are down now, the same form ReadMenuKeys takes as
// ignored.
uint32_t HeldMenuKeys() {
    uint32_t held = 0;
    for (const TMenuKeyOf& k : MenuKeyCodes)
        if (IsKeyDown(k.Key)) held |= k.Bit;
    return held;
}

// Keys whose bit is in ignored count as neither pressed nor held. The wheel, Escape and the
// joystick are not in the table and are never ignored. A joystick that is disabled, or has no
// hook, reads as all idle.
void ReadMenuKeys(TMenuKeys& k, uint32_t ignored) {
    TMenuJoystick j;
    if (MenuJoystickHook) MenuJoystickHook(j);
    if (!j.Enabled) j = TMenuJoystick{};
    auto pressed = [&](int32_t key) {
        for (const TMenuKeyOf& m : MenuKeyCodes)
            if (m.Key == key && (ignored & m.Bit)) return false;
        return IsNewPress(key);
    };
    auto down = [&](int32_t key) {
        for (const TMenuKeyOf& m : MenuKeyCodes)
            if (m.Key == key && (ignored & m.Bit)) return false;
        return IsKeyDown(key);
    };
    k.KeyPrev =
        pressed(Vk::Up) || pressed(Vk::Left) || IsNewPress(KeyWheelUp) || j.UpPressed || j.LeftPressed;
    k.KeyNext = pressed(Vk::Down) || pressed(Vk::Right) || IsNewPress(KeyWheelDown) || j.DownPressed ||
                j.RightPressed;
    const bool heldPrev = down(Vk::Up) || down(Vk::Left) || j.UpHeld || j.LeftHeld;
    const bool heldNext = down(Vk::Down) || down(Vk::Right) || j.DownHeld || j.RightHeld;
    k.KeySelect = pressed(Vk::Return) || j.JumpPressed || pressed(KeyMouseLeft);
    const bool heldSelect = down(Vk::Return) || j.JumpHeld || down(KeyMouseLeft);
    // Runs after the presses are set, so a repeat can only add a press, never clear one.
    RepeatMenuKeys(k, heldPrev, heldNext, heldSelect);
    k.KeyBack = IsNewPress(Vk::Escape) || j.MenuPressed;
}

// Moves at most one step, and next and previous pressed together cancel out. Skip rows are stepped
// over in the direction of travel, walking the skip list once in its order. The index then wraps:
// 5 rows, index 4, next → 0. Returns whether select was pressed, moved or not.
bool MoveMenuIndex(const TMenuKeys& keys, int32_t& index, int32_t rowCount,
                   const std::vector<int32_t>& skip) {
    if (rowCount <= 0) {
        index = 0;
        return false;
    }
    // A list that lost rows since the index was set (a row that went away,
    // a player added past the end) keeps its nearest row.
    index = std::clamp(index, 0, rowCount - 1);
    const int32_t step = (keys.KeyNext ? 1 : 0) - (keys.KeyPrev ? 1 : 0);
    index += step;
    const int32_t direction = step < 0 ? -1 : 1;
    for (int32_t row : skip)
        if (index == row) index += direction;
    if (index >= rowCount) index = 0;
    if (index < 0) index = rowCount - 1;
    return keys.KeySelect;
}

// ---- Level-selection rows ----

int32_t RowToLevel(int32_t row) {
    int32_t below = row > 0 ? 1 : 0;
    for (int32_t heading : LevelHeadingRows)
        below += heading < row ? 1 : 0;
    return std::clamp(row - below, 0, CatalogueLevelCount - 1);
}

// The inverse of RowToLevel. With worlds starting at levels 0 and 5, level 5 is at 5 + 1 + 2 = row
// 8.
int32_t LevelToRow(int32_t index) {
    // The main game level and levels outside the table stand at the first level's row.
    if (index < 0 || index >= CatalogueLevelCount) return LevelChoiceHeadingRows[0] + 1;
    // BACK, then a heading before each world up to the level's own.
    int32_t row = index + 1;
    for (const TCatalogueWorld& world : CatalogueWorlds)
        if (world.FirstLevel <= index) ++row;
    return row;
}

// No time yet (0 or less) shows as "-".
std::u16string RecordTimeText(int32_t ticks) {
    return ticks <= 0 ? u"-" : StatusTimeText(ticks);
}

// Scores at or below PlaceholderScore show as "-".
std::u16string RecordScoreText(int32_t score) {
    return score <= PlaceholderScore ? u"-" : Utf8ToUtf16(std::to_string(score));
}

// ---- The list control ----

std::vector<int32_t> VisibleMenuRows(const TMenuList& list, int32_t& firstRow) {
    const int32_t n = int32_t(list.Texts.size());
    std::vector<int32_t> rows;
    if (n <= 0) return rows;
    const int32_t index = std::clamp(list.Index, 0, n - 1);
    const int32_t shown = std::clamp(list.VisibleRows, 1, n);
    if (shown >= n) {
        firstRow = 0;
    } else if (list.Cyclic) {
        firstRow = ((index - shown / 2) % n + n) % n;
    } else {
        firstRow = std::clamp(firstRow, 0, n - shown);
        if (index < firstRow) firstRow = index;
        if (index >= firstRow + shown) firstRow = index - shown + 1;
    }
    for (int32_t i = 0; i < shown; ++i)
        rows.push_back(list.Cyclic ? (firstRow + i) % n : firstRow + i);
    return rows;
}

void DrawMenuList(const TMenuList& list, int32_t& firstRow) {
    const std::vector<int32_t> rows = VisibleMenuRows(list, firstRow);
    if (rows.empty() || !MubFont) return;
    const TMubFont& font = *MubFont;
    const float step = list.RowHeight * list.Scale;
    const int32_t wanted = std::max(list.VisibleRows, 1);
    // When fewer rows exist than were asked for, the block moves down half of the missing height
    // so it stays centred.
    float y = list.Y + float(wanted - int32_t(rows.size())) * step * 0.5f;
    const int32_t index = std::clamp(list.Index, 0, int32_t(list.Texts.size()) - 1);
    for (int32_t row : rows) {
        std::u16string text = list.Texts[size_t(row)];
        float x = list.X;
        // A leading backquote is dropped from the text and shifts that row 10 units left.
        if (!text.empty() && text[0] == u'`') {
            text.erase(0, 1);
            x -= 10.0f;
        }
        // Rows without a colour get a default-constructed colour, and every alpha is scaled by the
        // list's opacity.
        TRgba8 c = size_t(row) < list.Colours.size() ? list.Colours[size_t(row)] : TRgba8{};
        c.A = uint8_t(int32_t(c.A) * list.Opacity / 255);
        const float width = font.TextWidth(text) * list.Scale;
        const float left = list.Centred ? x - width * 0.5f : x;
        font.DrawText(text, c, list.Scale, y, left);
        if (row == index) {
            // The marks either side of the selected row breathe with the tick.
            const float swing = 4.0f * std::sin(float(list.Tick) * 0.12f);
            const float markScale = list.Scale * 0.7f;
            const float gap = 14.0f + swing;
            const float open = font.TextWidth(u">") * markScale;
            const float markLeft = left - gap - open, markRight = left + width + gap;
            font.DrawText(u">", c, markScale, y, markLeft);
            font.DrawText(u"<", c, markScale, y, markRight);
            if (list.Sparkles) {
                const float pulse = 0.5f + 0.5f * std::sin(float(list.Tick) * 0.3f);
                const TRgba8 spark =
                    Rgba(255, 255, 220, int32_t((120.0f + 100.0f * pulse) * list.Opacity / 255));
                TMyTexture* t = TexLib.TextureByName(SparkPicture);
                const float k = 0.25f + 0.1f * pulse;
                // Additive blending for the sparkles, reset right after so later drawing is not
                // affected.
                SetBlend(Gl::SrcAlpha, Gl::One);
                DrawHudPicture(t, {markLeft + open * 0.5f, y}, spark, k, k);
                DrawHudPicture(t, {markRight + open * 0.5f, y}, spark, k, k);
                ResetBlending();
            }
        }
        y += step;
    }
}

// An untextured quad over the whole w×h screen; nothing is drawn before the render context is
// ready. Texturing and blending are restored afterwards.
void DrawScreenRect(float w, float h, TRgba8 colour) {
    if (!RenderContextReady()) return;
    TRenderBackend& r = Renderer();
    r.Disable(Gl::Texture2D);
    SetBlend(Gl::SrcAlpha, Gl::OneMinusSrcAlpha);
    r.Color4ub(colour.R, colour.G, colour.B, colour.A);
    r.Begin(Gl::Quads);
    r.Vertex2f(0.0f, 0.0f);
    r.Vertex2f(w, 0.0f);
    r.Vertex2f(w, h);
    r.Vertex2f(0.0f, h);
    r.End();
    r.Enable(Gl::Texture2D);
    ResetBlending();
}

// ---- The level's menus ----

void TLevel::PlayMenuTick() {
    // The random pitch is drawn before the sound check, so the random sequence advances the same
    // with or without sound.
    const float pitch = 1.0f - 0.02f * NextRandom();
    if (!Physics.Sound) return;
    const TRollix* p = Player();
    Physics.Sound->PlayAt(MenuTickSound, p ? p->Centre : TVec2{CameraX, CameraY}, pitch, -1);
}

// Plays a tick for each kind of key pressed, so previous and next together tick twice, then moves
// the index.
bool TLevel::MenuSelect(int32_t& index, int32_t rowCount, const std::vector<int32_t>& skip) {
    if (MenuKeys.KeyPrev) PlayMenuTick();
    if (MenuKeys.KeyNext) PlayMenuTick();
    if (MenuKeys.KeySelect || MenuKeys.KeyBack) PlayMenuTick();
    return MoveMenuIndex(MenuKeys, index, rowCount, skip);
}

// Sets the length limit on every call. Switching off clears the active input only if it is this
// one, so another input that took over stays active.
void TLevel::SetTextInputActive(bool active) {
    TextInputActive = active;
    TextInput.MaxLength = NameLength;
    if (active)
        ActiveTextInput = &TextInput;
    else if (ActiveTextInput == &TextInput)
        ActiveTextInput = nullptr;
}

void TLevel::StartNameEntry() {
    NameEntry = true;
    TextInput.Text.clear();
    SetTextInputActive(true);
}

int32_t TLevel::MenuPlayerCount() const {
    return MenuGame ? MenuGame->PlayerCount() : 0;
}

// Each opening starts on the first row.
void TLevel::OpenGameMenu() {
    RecordSite(21801);
    GameMenuOpen = true;
    GameMenuIndex = 0;
    PlayMenuTick();
}

// Back undoes the innermost screen: the name entry, then the player choice, then the menu itself.
// Without any player the menu cannot close and asks for a name instead.
void TLevel::GameMenuBack() {
    RecordSite(21802);
    if (NameEntry) {
        NameEntry = false;
        SetTextInputActive(false);
    } else if (ChoosePlayer) {
        ChoosePlayer = false;
    } else if (MenuPlayerCount() > 0) {
        GameMenuOpen = false;
    } else {
        // No player yet: the menu stays until one is made.
        StartNameEntry();
    }
}

void TLevel::ShowHelp() {
    HelpOpen = true;
    PlayMenuTick();
}

void TLevel::CloseHelp() {
    HelpOpen = false;
    PlayMenuTick();
}

// The menu is closed before the restart, so the round starts in play. The help opens on top until
// the first steps are done.
void TLevel::StartRound(int32_t length) {
    RecordSite(21803);
    GameMenuBack();
    RoundLength = length;
    RestartLevel(false, false);
    if (!FirstStepsDone) ShowHelp();
}

void TLevel::ShowGameNotice(const std::u16string& text) {
    GameNotice = text;
    // Empty text clears the notice at once.
    GameNoticeTicks = text.empty() ? 0 : GameNoticeTicksShown;
}

void TLevel::DrawGameNotice() {
    if (GameNoticeTicks <= 0 || GameNotice.empty() || GameMenuOpen || HelpOpen || RoundOver || !MubFont ||
        ViewWidth < 1 || ViewHeight < 1)
        return;
    const TMubFont& font = *MubFont;
    const float h = MenuScreenHeight();
    BeginScreen(1024.0f, h);
    Materials.Base.Apply();
    SetLighting(false);
    // A dark band under the text, fading out in the notice's last second.
    const int32_t fade = std::min(GameNoticeTicks, 100) * 255 / 100;
    // Above the status line's time and bonus, below the player: room for
    // three lines.
    const float top = h - 240.0f;
    TRenderBackend& r = Renderer();
    r.Disable(Gl::Texture2D);
    SetBlend(Gl::SrcAlpha, Gl::OneMinusSrcAlpha);
    r.Color4ub(0, 0, 10, uint8_t(170 * fade / 255));
    r.Begin(Gl::Quads);
    r.Vertex2f(40.0f, top);
    r.Vertex2f(984.0f, top);
    r.Vertex2f(984.0f, top + 96.0f);
    r.Vertex2f(40.0f, top + 96.0f);
    r.End();
    r.Enable(Gl::Texture2D);
    ResetBlending();
    font.DrawTextBox(GameNotice, Rgba(255, 200, 140, fade), 880.0f, false, 0.0f, 0.0f, 0.55f, top + 14.0f,
                     72.0f);
}

void TLevel::ShowMenuNotice(const std::u16string& text) {
    MenuNotice = text;
    MenuNoticeTicks = NoticeTicks;
}

namespace {
// The level's place in the level table: 0 … 39, −2 for the main level, −1
// for any other (a bare level with no game above it goes by its name).
int32_t TableIndexOf(const std::string& file) {
    if (MenuGame) return MenuGame->LevelIndex(file);
    return IsMainLevelFile(file) ? -2 : -1;
}
} // namespace

// The rows of the game menu in order. GameMenuIndex indexes this list and GameMenuRows builds its
// texts from the same list, so selection and display stay aligned. Continue comes first only when
// GameMenuContinueRows allows it. The main level gets the four round rows; other levels get
// Restart, plus Skip for tutorials.
std::vector<TGameMenuRow> TLevel::GameMenuActions() const {
    using R = TGameMenuRow;
    std::vector<R> rows;
    if (GameMenuContinueRows()) rows.push_back(R::Continue);
    const int32_t index = TableIndexOf(ShortFileName());
    if (index == -2) {
        rows.insert(rows.end(), {R::FreeRound, R::Round2, R::Round5, R::Round10});
    } else {
        rows.push_back(R::RestartLevel);
        if (index >= 0 && index <= LastTutorialIndex) rows.push_back(R::SkipTutorial);
    }
    rows.insert(rows.end(), {R::NewPlayer, R::ChoosePlayer, R::Help, R::SendRecords, R::ViewRecords,
                             R::ExitLevel, R::ExitRollix});
    return rows;
}

// A tutorial before the last one leads to the next table entry. Anything else, or an entry without
// a file, leads to the level choice.
std::string TLevel::NextLevelFile() const {
    const int32_t index = TableIndexOf(ShortFileName());
    if (index < 0 || index >= LastTutorialIndex || !MenuGame) return LevelChoiceFile;
    const std::string next = MenuGame->LevelInfo(index + 1).File;
    return next.empty() ? std::string(LevelChoiceFile) : next;
}

// Drops all menu screens and the text input before asking the level to switch through a gate.
void TLevel::LeaveMenuFor(const std::string& target) {
    GameMenuOpen = false;
    NameEntry = ChoosePlayer = false;
    SetTextInputActive(false);
    RequestLevelSwitch(SwitchGate, {0.0f, 0.0f}, target, 0);
}

void TLevel::ActivateGameMenuRow(TGameMenuRow row) {
    using R = TGameMenuRow;
    switch (row) {
    case R::Continue:
        GameMenuBack();
        break;
    case R::FreeRound:
    case R::Round2:
    case R::Round5:
    case R::Round10:
        // Relies on the four round rows being consecutive enum values in the order of
        // RoundRowLengths.
        StartRound(RoundRowLengths[int32_t(row) - int32_t(R::FreeRound)]);
        break;
    case R::RestartLevel:
        // A fresh run of the level, as its gate would start it.
        GameMenuOpen = false;
        RestartLevel(false, false);
        break;
    case R::SkipTutorial:
        LeaveMenuFor(NextLevelFile());
        break;
    case R::NewPlayer:
        StartNameEntry();
        break;
    case R::ChoosePlayer:
        if (MenuPlayerCount() > 0)
            ChoosePlayer = true;
        else
            StartNameEntry();
        break;
    case R::Help:
        ShowHelp();
        ClearKeys();
        break;
    case R::SendRecords: {
        // Nothing to send without a player.
        if (!MenuGame || !MenuGame->HasCurrentPlayer()) break;
        // One submission at a time.
        if (RecordsSending()) break;
        if (!SubmitRecordsHook) {
            ShowMenuNotice(Text(MenuText::SendingNotAvailable));
        } else {
            std::string error;
            Submission = SubmitRecordsHook(error);
            // No work means the hook refused, and its error text becomes the notice.
            if (!Submission.Work) {
                ShowMenuNotice(Utf8ToUtf16(error));
            } else {
                // The site answers while the menu goes on; the notice says so.
                ShowMenuNotice(Text(MenuText::SendingRecords));
                // At 0 the countdown in StepGameMenu never clears this notice; FinishSubmission
                // replaces or clears it.
                MenuNoticeTicks = 0;
                // A thread of its own that nothing waits for: a level freed
                // while the site is slow never blocks on it (the work holds
                // only its own copy of the request).
                std::packaged_task<void()> work(Submission.Work);
                // Stays valid until FinishSubmission takes the result, which is what
                // RecordsSending reports.
                SubmissionDone = work.get_future();
                std::thread(std::move(work)).detach();
            }
        }
        ClearKeys();
        break;
    }
    case R::ViewRecords: {
        const std::string ladder = MenuGame ? MenuGame->RecordsLadderAddress() : std::string();
        if (ladder.empty())
            ShowMenuNotice(Text(MenuText::NoRecordsSite));
        else if (OpenWebPageHook)
            OpenWebPageHook(ladder);
        ClearKeys();
        break;
    }
    case R::ExitLevel:
        LeaveMenuFor(LevelChoiceFile);
        break;
    case R::ExitRollix:
        ExitScreen = true;
        break;
    }
}

bool TLevel::RecordsSending() const {
    return SubmissionDone.valid();
}

// Polls without waiting and returns until the work is done. get() rethrows anything the work
// threw. Finish then turns the result into an address to open or an error. Submission is cleared
// either way, so a new sending can start.
void TLevel::FinishSubmission() {
    if (!SubmissionDone.valid() ||
        SubmissionDone.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    SubmissionDone.get();
    std::string error;
    const std::string answer = Submission.Finish ? Submission.Finish(error) : std::string();
    Submission = {};
    if (answer.empty()) {
        // Said where the player is: in the menu, or over play.
        if (GameMenuOpen)
            ShowMenuNotice(Utf8ToUtf16(error));
        else
            ShowGameNotice(Utf8ToUtf16(error));
        return;
    }
    MenuNotice.clear();
    MenuNoticeTicks = 0;
    if (OpenWebPageHook) OpenWebPageHook(answer);
    ClearKeys();
    // Set after a page may have been opened outside the game.
    ResetTiming = true;
}

// Each tick: finishes any submission, reads keys, counts the tick and expires the notice. It then
// serves only the topmost screen: exit, name entry, player choice or the row list.
void TLevel::StepGameMenu() {
    RecordSite(21804);
    FinishSubmission();
    ReadMenuKeys(MenuKeys);
    ++MenuTicks;
    if (MenuNoticeTicks > 0 && --MenuNoticeTicks == 0) MenuNotice.clear();
    // One screen a tick: the Enter that adds a player never also picks a row.
    if (ExitScreen) {
        // On the exit screen, any new press quits.
        if (AnyNewPress()) QuitRequested = true;
    } else if (NameEntry) {
        SetTextInputActive(true);
        // The cursor shows for 50 ticks and hides for 50.
        TextCursor = MenuTicks % 100 >= 50 ? u"_" : u"";
        if (IsNewPress(Vk::Return) && !TextInput.Text.empty() && MenuGame) {
            MenuGame->AddPlayer(TextInput.Text);
            MenuGame->SaveGameData();
            // One past the new player's row. MoveMenuIndex clamps it to the last row, which is the
            // new player's.
            PlayerRow = MenuGame->PlayerCount() + 1;
            // A new player's game starts with the first tutorial, as the
            // menu level's name entry starts it; elsewhere the level starts
            // again for the new player.
            if (TableIndexOf(ShortFileName()) == -2) {
                LeaveMenuFor(FirstTutorialFile);
            } else {
                GameMenuBack();
                RestartLevel(false, false);
            }
        }
    } else if (ChoosePlayer) {
        SetTextInputActive(false);
        const int32_t players = MenuPlayerCount();
        // Row 0 is BACK, and row r is player r − 1.
        if (MenuSelect(PlayerRow, players + 1)) {
            if (PlayerRow == 0) {
                GameMenuBack();
            } else if (MenuGame) {
                MenuGame->SelectPlayer(PlayerRow - 1);
                MenuGame->SaveGameData();
                RestartLevel(false, false);
                GameMenuBack();
            }
        }
    } else {
        SetTextInputActive(false);
        const std::vector<TGameMenuRow> rows = GameMenuActions();
        if (MenuSelect(GameMenuIndex, int32_t(rows.size())))
            ActivateGameMenuRow(rows[size_t(std::clamp(GameMenuIndex, 0, int32_t(rows.size()) - 1))]);
    }
}

int32_t TLevel::GameMenuContinueRows() const {
    // Continue needs a current player and a level that has run for more than 10 ticks.
    return MenuGame && MenuGame->HasCurrentPlayer() && TickCounter > 10 ? 1 : 0;
}

void TLevel::StepRoundOver() {
    // Only keeps the keys current.
    ReadMenuKeys(MenuKeys);
}

// Texts and colours for the GameMenuActions rows, one each and in the same order.
std::vector<std::u16string> TLevel::GameMenuRows(std::vector<TRgba8>& colours) const {
    using R = TGameMenuRow;
    std::vector<std::u16string> rows;
    colours.clear();
    auto add = [&](std::u16string text, TRgba8 c) {
        rows.push_back(std::move(text));
        colours.push_back(c);
    };
    const std::string file = ShortFileName();
    for (const R row : GameMenuActions()) {
        switch (row) {
        case R::Continue:
            add(Text(MenuText::Continue), Rgba(190, 220, 130));
            break;
        case R::FreeRound:
        case R::Round2:
        case R::Round5:
        case R::Round10: {
            const int32_t i = int32_t(row) - int32_t(R::FreeRound);
            // Relies on the round texts following FreeRound in the same order as the rows.
            std::u16string text = Text(MenuText::FreeRound + i);
            // The free round (i = 0) has no record. A timed round shows its best only when it is
            // above 0.
            const int32_t best = i > 0 && MenuGame ? MenuGame->RoundBest(file, RoundRowLengths[i]) : -1;
            if (best > 0)
                text += u" (" + Text(MenuText::Record) + u" " + Utf8ToUtf16(std::to_string(best)) + u")";
            add(text, Rgba(140, 200, 130));
            break;
        }
        case R::RestartLevel:
            add(Text(MenuText::RestartLevel), Rgba(140, 200, 130));
            break;
        case R::SkipTutorial:
            add(Text(MenuText::SkipTutorial), Rgba(140, 200, 130));
            break;
        case R::NewPlayer:
            add(Text(MenuText::NewPlayer), Rgba(130, 140, 200));
            break;
        case R::ChoosePlayer:
            add(Text(MenuText::ChoosePlayer), Rgba(130, 140, 200));
            break;
        case R::Help:
            add(Text(MenuText::Help), Rgba(200, 200, 130));
            break;
        case R::SendRecords:
            add(Text(MenuText::SendRecords), Rgba(130, 180, 180));
            break;
        case R::ViewRecords:
            add(Text(MenuText::ViewRecords), Rgba(130, 180, 180));
            break;
        case R::ExitLevel:
            add(Text(MenuText::ExitLevel), Rgba(200, 160, 120));
            break;
        case R::ExitRollix:
            add(Text(MenuText::ExitRollix), Rgba(200, 130, 140));
            break;
        }
    }
    return rows;
}

float TLevel::MenuScreenHeight() const {
    // The height of a screen 1024 units wide at the view's aspect: 1920×1080 gives 576.
    return 1024.0f * float(ViewHeight) / float(std::max(ViewWidth, 1));
}

void TLevel::DrawGameMenu() {
    RecordSite(21805);
    if (ViewWidth < 1 || ViewHeight < 1 || !MubFont) return;
    const TMubFont& font = *MubFont;
    const float h = MenuScreenHeight();
    BeginScreen(1024.0f, h);
    Materials.Base.Apply();
    SetLighting(false);
    // The exit screen is opaque black; the others darken the level but let it show through.
    DrawScreenRect(1024.0f, h, ExitScreen ? Rgba(0, 0, 0, 255) : Rgba(0, 0, 10, 200));
    const TRgba8 title = Rgba(80, 167, 220);
    if (ExitScreen) {
        DrawHudPicture(TexLib.TextureByName(EndScreenPicture), {512.0f, h * 0.5f}, Rgba(255, 255, 255),
                       h / 768.0f, h / 768.0f);
        return;
    }
    if (NameEntry) {
        font.DrawTextCentred(Text(MenuText::NewPlayer), title, true, 1.0f, h * 0.5f - 20.0f, 512.0f);
        DrawTypedText(font, TextInput.Text, TextCursor, h * 0.5f + 20.0f, 512.0f, Rgba(255, 255, 255));
        return;
    }
    TMenuList list;
    list.Tick = MenuTicks;
    if (ChoosePlayer) {
        list.Texts.push_back(Text(MenuText::Back));
        list.Colours.push_back(Rgba(255, 90, 50));
        for (int32_t i = 0; i < MenuPlayerCount(); ++i) {
            list.Texts.push_back(MenuGame->PlayerNameAt(i));
            list.Colours.push_back(Rgba(255, 255, 255));
        }
        list.Y = h * 0.5f - 70.0f;
        list.Cyclic = true;
        list.RowHeight = MenuRowHeight;
        list.VisibleRows = 5;
        list.Index = PlayerRow;
        font.DrawTextCentred(Text(MenuText::ChoosePlayer), title, true, 1.0f, h * 0.5f - 110.0f, 512.0f);
        DrawMenuList(list, PlayerFirstRow);
        return;
    }
    list.Texts = GameMenuRows(list.Colours);
    // One unit taller per row than the player list.
    list.RowHeight = MenuRowHeight + 1.0f;
    const float rows = float(list.Texts.size()) * list.RowHeight * list.Scale;
    // The rows with the line under them fit a wide screen's shorter height too.
    list.Y = std::min(h * 0.5f - 140.0f, h - rows - 60.0f);
    list.VisibleRows = int32_t(list.Texts.size());
    list.Index = GameMenuIndex;
    // A local first row with every row visible, so the main menu never scrolls.
    int32_t first = 0;
    DrawMenuList(list, first);
    if (MenuGame && MenuGame->HasCurrentPlayer())
        font.DrawTextCentred(MenuGame->CurrentPlayerName(), title, true, 1.0f, list.Y - 45.0f, 512.0f);
    const float below = list.Y + rows + 12.0f;
    const std::vector<TGameMenuRow> actions = GameMenuActions();
    // The hint shows only when no notice is showing.
    const bool exitRow = GameMenuIndex >= 0 && GameMenuIndex < int32_t(actions.size()) &&
                         actions[size_t(GameMenuIndex)] == TGameMenuRow::ExitLevel;
    if (!MenuNotice.empty())
        font.DrawTextCentred(MenuNotice, Rgba(255, 190, 120), true, 0.6f, below, 512.0f);
    else if (exitRow) // where the way out of the level leads
        font.DrawTextCentred(Text(MenuText::ExitLevelHint), Rgba(150, 160, 190), true, 0.6f, below, 512.0f);
}

void TLevel::DrawHelp() {
    RecordSite(21806);
    if (ViewWidth < 1 || ViewHeight < 1 || !MubFont) return;
    const TMubFont& font = *MubFont;
    // A screen 768 units tall whose width follows the view's aspect.
    const float w = 768.0f * float(ViewWidth) / float(ViewHeight);
    BeginScreen(w, 768.0f);
    Materials.Base.Apply();
    SetLighting(false);
    DrawScreenRect(w, 768.0f, Rgba(0, 10, 0, 200));
    const std::string file = ShortFileName();
    const int32_t index = MenuGame ? MenuGame->LevelIndex(file) : -1;
    if (index >= 0 && index < CatalogueLevelCount) {
        // The title the level choice shows for it.
        const std::u16string title = MenuGame->LevelInfo(index).DisplayName;
        // Levels in the table get a title: the game's display name, or else the catalogue's text.
        font.DrawTextCentred(title.empty() ? Text(MenuText::LevelTitles + CatalogueLevels[index].Text)
                                           : title,
                             Rgba(80, 167, 220), true, 1.0f, 20.0f, w * 0.5f);
    }
    // The goal, wrapped under the title, then the hint under it.
    float y = 70.0f;
    const std::u16string goal = LevelTask(file);
    // DrawTextBox returns the height it used, which moves y down under the goal.
    y += font.DrawTextBox(goal, Rgba(90, 187, 250), w - 100.0f, false, 0.0f, 0.0f, 0.8f, y, 50.0f);
    if (!goal.empty()) {
        y += 40.0f;
        font.DrawText(Text(MenuText::Hint), Rgba(80, 220, 167), 1.0f, y, 50.0f);
        y += 40.0f;
        y += font.DrawTextBox(LevelHint(file), Rgba(180, 190, 205), w - 120.0f, false, 0.0f, 0.0f, 0.7f, y,
                              60.0f);
    }
    bool first = true;
    for (int32_t boost : Header.HelpBoosts) {
        // Boost numbers outside 1…49 are skipped. The Boosts heading is drawn once, before the
        // first valid boost.
        if (boost < 1 || boost > 49) continue;
        if (first) {
            y += 40.0f;
            font.DrawText(Text(MenuText::Boosts), Rgba(80, 220, 167), 1.0f, y, 50.0f);
            y += 40.0f;
            first = false;
        }
        y += 10.0f;
        char icon[48];
        std::snprintf(icon, sizeof icon, "BoostIcons\\BoostIcon%02d.png", boost);
        TMyTexture* t = TexLib.TextureByName(icon);
        if (t) (void)t->TextureId();
        // Scales the icon's longer side to 40 units, and uses 1 when there is no texture or it has
        // no width.
        const float k = t && t->Width > 0 ? 40.0f / float(std::max(t->Width, t->Height)) : 1.0f;
        DrawHudPicture(t, {100.0f, y}, Rgba(255, 255, 255), k, k);
        const float height = font.DrawTextBox(Text(MenuText::BoostDescriptions + boost), Rgba(180, 190, 205),
                                              w - 210.0f, false, 0.0f, 0.0f, 0.7f, y, 150.0f);
        y += height + 10.0f;
    }
}

void TLevel::DrawRoundOver() {
    RecordSite(21807);
    if (ViewWidth < 1 || ViewHeight < 1 || !MubFont) return;
    const TMubFont& font = *MubFont;
    const float w = 768.0f * float(ViewWidth) / float(ViewHeight);
    BeginScreen(w, 768.0f);
    Materials.Base.Apply();
    SetLighting(false);
    DrawScreenRect(w, 768.0f, Rgba(0, 10, 0, 200));
    const float c = w * 0.5f;
    font.DrawTextCentred(Text(MenuText::TimesUp), Rgba(80, 167, 220), true, 1.0f, 768.0f / 2.0f - 60.0f, c);
    const TRollix* p = Player();
    const int32_t score = p ? p->Points : 0;
    const std::u16string label = Text(MenuText::YourScore) + u" ";
    const std::u16string value = Utf8ToUtf16(std::to_string(score));
    // Label and score are laid out as one line: centred on their combined width, with the score
    // drawn after the label.
    const float left = c - font.TextWidth(label + value) * 0.5f;
    font.DrawText(label, Rgba(130, 140, 160), 1.0f, 768.0f / 2.0f - 10.0f, left);
    font.DrawText(value, Rgba(255, 90, 50), 1.0f, 768.0f / 2.0f - 10.0f, left + font.TextWidth(label));
    float y = 768.0f / 2.0f + 30.0f;
    // Shown only when the round set a new record, pushing the escape line down by 40 units.
    if (RoundNewRecord) {
        font.DrawTextCentred(Text(MenuText::NewRecord), Rgba(255, 90, 50), true, 1.0f, y, c);
        y += 40.0f;
    }
    font.DrawTextCentred(Text(MenuText::PressEscape), Rgba(130, 140, 160), true, 1.0f, y, c);
}
