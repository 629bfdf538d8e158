// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pages of the menu levels: a menu gate opens one over the scene, with a
// background layer of the level behind it; the players, the settings, the
// exit question, the web pages and the level selection with its records.
#include "app/GameState.h"
#include "app/InputState.h"
#include "app/SiteTrace.h"
#include "app/TextFormat.h"
#include "assets/Texts.h"
#include "audio/MusicMan.h"
#include "audio/SoundMan.h"
#include "level/GameMenu.h"
#include "level/Level.h"
#include "level/MenuGame.h"
#include "level/StatusLine.h"
#include "render/RenderContext.h"

#include <algorithm>

// The settings page moves this one step at a time within 0 … 100, and ApplyMasterVolume passes it
// to the sound manager.
int32_t MasterVolumeSetting = 100;

namespace {
// The character's voice heard when a chosen level cannot be entered.
constexpr const char* RefusalVoice = "xRollix\\ee.ogg";
// Where a newly added player is sent.
constexpr const char* FirstTutorial = "Tutorial 01.map";
// Where choosing an existing player goes.
constexpr const char* LevelChoice = "_Menu_.map";

// An address as a page row shows it: without its scheme.
std::u16string WithoutScheme(const std::string& url) {
    // Everything after the first "://" is kept. An address without one is shown whole.
    const size_t at = url.find("://");
    return Utf8ToUtf16(at == std::string::npos ? url : url.substr(at + 3));
}

void ApplyMasterVolume() {
    // Without a sound manager the setting is only kept; it takes effect when this runs again with
    // one.
    if (SoundMan) SoundMan->MasterVolume = float(MasterVolumeSetting);
}

int32_t& MusicVolume() {
    // Returned by reference so the settings page changes the music's setting in place.
    return MusicMan.VolumeSetting;
}
} // namespace

void TLevel::ShowPageLayer(int32_t page, bool visible) {
    // The level selection (page 5) shows layer 3 behind it; every other page shows layer 2.
    const int32_t number = page == 5 ? 3 : 2;
    // A level without that layer has no background to show.
    if (number < Layers.MinNumber || number > Layers.MaxNumber || Layers.Layers.empty()) return;
    Layers.LayerOf(number).Visible = visible;
}

void TLevel::OpenMenuPage(int32_t page) {
    RecordSite(21901);
    // A page number outside 1 … 5 is ignored, and whatever page was open stays open.
    if (page < 1 || page > 5) return;
    MenuPage = page;
    // Clears a name left from an earlier entry so it does not reappear.
    TextInput.Text.clear();
    Physics.MenuPageOpen = true;
    ShowPageLayer(page, true);
    switch (page) {
    case 1:
        // With no players there is no list to choose from, so page 1 opens straight into name
        // entry.
        NewNameMode = MenuPlayerCount() == 0;
        break;
    case 2:
        SettingsRow = 0;
        break;
    case 3:
        // The exit question opens on row 1, "No", so an accidental confirm keeps the game going.
        ExitRow = 1;
        break;
    case 4:
        WebRow = 0;
        break;
    case 5:
        // The selection opens on the current player's last level; without a game, −1 is passed as
        // the index.
        LevelRow = LevelToRow(MenuGame ? MenuGame->LevelIndex(MenuGame->LastLevel()) : -1);
        break;
    }
    // The key hints stay as they were only when the level selection opens.
    if (page != 5) MenuKeyHints = false;
    // The key that rolled the player into the gate is still held: it must
    // not go on to move the page's selection.
    MenuKeys = TMenuKeys{};
    PageKeysHeld = HeldMenuKeys();
}

void TLevel::CloseMenuPage() {
    RecordSite(21902);
    // Closing with no page open does nothing, so the settings are not saved again.
    if (MenuPage == 0) return;
    ShowPageLayer(MenuPage, false);
    // MenuPage is still set here, which is what lets the settings page save on its way out.
    if (MenuPage == 2 && SaveSettingsHook) SaveSettingsHook();
    MenuPage = 0;
    Physics.MenuPageOpen = false;
    SetTextInputActive(false);
}

void TLevel::SwitchFromMenu(const std::string& target) {
    RequestLevelSwitch(SwitchGate, {0.0f, 0.0f}, target, 0);
}

void TLevel::StepMenuLevel() {
    RecordSite(21903);
    // Text input is switched off every step and back on only while page 1 is in name entry, so it
    // never stays on after that state ends.
    SetTextInputActive(false);
    // MenuTicks drives the name cursor below: "_" shows for ticks 50 … 99 of every 100, so it
    // blinks with a period of 100 steps.
    ++MenuTicks;
    // A key held since the page opened counts once it has been let go.
    PageKeysHeld &= HeldMenuKeys();
    ReadMenuKeys(MenuKeys, PageKeysHeld);
    // A notice set with a count of 3 is cleared on the third step after. A count already at zero
    // leaves the notice as it is.
    if (MenuNoticeTicks > 0 && --MenuNoticeTicks == 0) MenuNotice.clear();
    // Escape that closes a page is the page's alone: the main loop must not
    // also leave the level with it.
    auto back = [&] {
        CloseMenuPage();
        KeyConsumed = true;
    };
    switch (MenuPage) {
    case 1:
        if (NewNameMode) {
            SetTextInputActive(true);
            TextCursor = MenuTicks % 100 >= 50 ? u"_" : u"";
            // Return with an empty name does nothing, and without a game there is nowhere to store
            // the name.
            if (IsNewPress(Vk::Return) && !TextInput.Text.empty() && MenuGame) {
                MenuGame->AddPlayer(TextInput.Text);
                MenuGame->SaveGameData();
                // The rows are Back (0), New player (1), then one row per player from 2, so count
                // + 1 is the last player's row. With three players, for example, row 4 is player
                // index 2.
                PlayerRow = MenuGame->PlayerCount() + 1;
                SwitchFromMenu(FirstTutorial);
            } else if (MenuKeys.KeyBack) {
                if (MenuPlayerCount() > 0) {
                    NewNameMode = false;
                    KeyConsumed = true;
                } else {
                    back();
                }
            }
        } else if (MenuKeys.KeyBack) {
            back();
        } else if (MenuSelect(PlayerRow, MenuPlayerCount() + 2)) {
            if (PlayerRow == 0) {
                CloseMenuPage();
            } else if (PlayerRow == 1) {
                NewNameMode = true;
                TextInput.Text.clear();
            } else if (MenuGame) {
                MenuGame->SelectPlayer(PlayerRow - 2);
                SwitchFromMenu(LevelChoice);
            }
        }
        break;
    case 2:
        if (MenuKeys.KeyBack) {
            back();
        } else if (MenuSelect(SettingsRow, 7, {1, 4})) {
            if (SettingsRow == 0) CloseMenuPage();
            // The master volume changes by 1 per selection, while the music's rows below change by
            // 5. Both are held within 0 … 100.
            if (SettingsRow == 2) MasterVolumeSetting = std::min(MasterVolumeSetting + 1, 100);
            if (SettingsRow == 3) MasterVolumeSetting = std::max(MasterVolumeSetting - 1, 0);
            // The music's own share, heard at once by the player between frames.
            if (SettingsRow == 5) MusicVolume() = std::clamp(MusicVolume() + 5, 0, 100);
            if (SettingsRow == 6) MusicVolume() = std::clamp(MusicVolume() - 5, 0, 100);
            // Runs after any row is chosen, so the sound manager always holds the current master
            // volume.
            ApplyMasterVolume();
        }
        break;
    case 3:
        if (MenuKeys.KeyBack) {
            // Escape on the exit question closes it and restarts the level, as choosing "No" does.
            back();
            RestartLevel(false, false);
        } else if (MenuSelect(ExitRow, 2)) {
            if (ExitRow == 0) {
                // Only the request is set; the page stays open until the main loop acts on it.
                QuitRequested = true;
            } else {
                CloseMenuPage();
                RestartLevel(false, false);
            }
        }
        break;
    case 4:
        if (MenuKeys.KeyBack) {
            back();
        } else if (MenuSelect(WebRow, 3)) {
            if (WebRow == 0) {
                CloseMenuPage();
            } else {
                // The page stays open while the browser is asked. Row 1 opens the game's page and
                // row 2 the maker's page.
                ClearKeys();
                if (OpenWebPageHook) OpenWebPageHook(WebRow == 1 ? GameWebPageUrl : MakerWebPageUrl);
            }
        }
        break;
    case 5:
        // Set before the keys are read so the drawing has the level under the selection every
        // step, and set again below because MenuSelect may move the row.
        LevelRowIndex = RowToLevel(LevelRow);
        if (MenuKeys.KeyBack) {
            back();
        } else if (MenuSelect(LevelRow, LevelRowCount, LevelHeadingRows)) {
            LevelRowIndex = RowToLevel(LevelRow);
            if (LevelRow == 0) {
                CloseMenuPage();
                break;
            }
            // Without a game the default info is not available, so every level is refused as
            // missing.
            const TMenuLevelInfo info = MenuGame ? MenuGame->LevelInfo(LevelRowIndex) : TMenuLevelInfo{};
            const bool player = MenuGame && MenuGame->HasCurrentPlayer();
            // A level the archives lack is always refused. A locked level is refused only when
            // there is a player; without one, any available level opens.
            if (!info.Available || (player && !info.CanEnter)) {
                // Said on the page, and by the character.
                ShowMenuNotice(Text(!info.Available ? MenuText::LevelNotAvailable : MenuText::LevelLocked));
                if (Physics.Sound) {
                    const TRollix* p = Player();
                    // The voice plays at the player's centre, or at the camera's centre when there
                    // is no player.
                    Physics.Sound->PlayAt(RefusalVoice, p ? p->Centre : TVec2{CameraX, CameraY}, 1.0f,
                                          p ? 0 : -1);
                }
            } else if (!player) {
                SwitchFromMenu(info.File);
            } else {
                // The last level is recorded before the switch and saved after it is requested.
                MenuGame->SetLastLevel(info.File);
                SwitchFromMenu(info.File);
                MenuGame->SaveGameData();
            }
        }
        break;
    default:
        break;
    }
}

void TLevel::DrawMenuPages(int32_t opacity) {
    RecordSite(21904);
    // Nothing is drawn with no page open, no font, or a view with a zero dimension.
    if (MenuPage < 1 || MenuPage > 5 || !MubFont || ViewWidth < 1 || ViewHeight < 1) return;
    const TMubFont& font = *MubFont;
    const float h = MenuScreenHeight();
    // The layout below works in a space 1024 units wide, with the height MenuScreenHeight gives.
    SetProjection(0.0f, 0.0f, 1024.0f, h, 0.0f);
    SetLighting(false);
    ResetBlending();
    // The opacity is clamped to 0 … 255 and becomes the alpha of every colour drawn.
    const int32_t a = std::clamp(opacity, 0, 255);
    auto c = [&](int32_t r, int32_t g, int32_t b) { return Rgba(r, g, b, a); };
    TMenuList list;
    list.Tick = MenuTicks;
    list.Opacity = uint8_t(a);
    auto row = [&](std::u16string text, TRgba8 colour) {
        list.Texts.push_back(std::move(text));
        list.Colours.push_back(colour);
    };
    if (MenuPage == 5) {
        DrawLevelSelection(font, h, a);
        return;
    }
    // The page block starts 250 units above the middle; for h = 768 that gives oy = 134. The text
    // column is centred at cx = 455.
    const float ox = 212.0f, oy = h * 0.5f - 250.0f, cx = ox + 243.0f;
    const TRgba8 title = c(255, 255, 200), plain = c(220, 230, 255), back = c(255, 90, 50);
    list.X = cx;
    list.RowHeight = 46.0f; // the tallest letters stay clear of the next row
    list.Scale = 0.8f;
    int32_t first = 0;
    switch (MenuPage) {
    case 1:
        font.DrawTextCentred(Text(MenuText::PlayRollix), title, true, 1.0f, oy, cx);
        if (NewNameMode) {
            font.DrawTextCentred(Text(MenuText::EnterName), title, true, 0.8f, oy + 70.0f, cx);
            // The name is centred by its own width and the cursor is appended after it, so the
            // text does not shift as the cursor blinks.
            const float x = cx - font.TextWidth(TextInput.Text) * 0.8f * 0.5f;
            font.DrawText(TextInput.Text + TextCursor, c(255, 255, 255), 0.8f, oy + 110.0f, x);
            return;
        }
        row(Text(MenuText::Back), back);
        row(Text(MenuText::NewPlayer), c(130, 140, 200));
        for (int32_t i = 0; i < MenuPlayerCount(); ++i)
            row(MenuGame->PlayerNameAt(i), plain);
        list.Y = oy + 50.0f;
        list.VisibleRows = 5;
        // The list wraps round only when it has more than five rows, that is, more than three
        // players.
        list.Cyclic = list.Texts.size() > 5;
        list.Index = PlayerRow;
        // Page 1 draws with its own first row and returns; the other pages reach the shared call
        // below with first at 0.
        DrawMenuList(list, PlayerFirstRow);
        return;
    case 2:
        font.DrawTextCentred(Text(MenuText::Settings), title, true, 1.0f, oy, cx);
        row(Text(MenuText::Back), back);
        row(Text(MenuText::Volume) + u" " + Utf8ToUtf16(std::to_string(MasterVolumeSetting)),
            c(200, 200, 130));
        row(Text(MenuText::VolumeUp), plain);
        row(Text(MenuText::VolumeDown), plain);
        row(Text(MenuText::Music) + u" " + Utf8ToUtf16(std::to_string(MusicVolume())), c(200, 200, 130));
        row(Text(MenuText::MusicUp), plain);
        row(Text(MenuText::MusicDown), plain);
        list.Y = oy + 65.0f;
        list.VisibleRows = 7;
        list.Index = SettingsRow;
        break;
    case 3:
        font.DrawTextCentred(Text(MenuText::ExitRollix), title, true, 1.0f, oy, cx);
        row(Text(MenuText::Yes), c(200, 130, 140));
        row(Text(MenuText::No), c(190, 220, 130));
        list.Y = oy + 80.0f;
        list.VisibleRows = 2;
        list.Index = ExitRow;
        break;
    case 4:
        font.DrawTextCentred(Text(MenuText::WebPages), title, true, 1.0f, oy, cx);
        row(Text(MenuText::Back), back);
        row(WithoutScheme(GameWebPageUrl), c(130, 180, 180));
        row(WithoutScheme(MakerWebPageUrl), c(130, 180, 180));
        list.Y = oy + 50.0f;
        list.VisibleRows = 3;
        list.Index = WebRow;
        break;
    }
    DrawMenuList(list, first);
}

// Row 0 is Back, each heading sits at its row from LevelHeadingRows, and each catalogue level sits
// at LevelToRow of its index. A row none of these fill stays empty.
std::vector<std::u16string> TLevel::LevelSelectionRows(std::vector<TRgba8>& colours, int32_t opacity) const {
    std::vector<std::u16string> rows(LevelRowCount);
    colours.assign(LevelRowCount, TRgba8{});
    auto c = [&](int32_t r, int32_t g, int32_t b) { return Rgba(r, g, b, opacity); };
    rows[0] = Text(MenuText::Back);
    colours[0] = c(255, 90, 50);
    for (size_t i = 0; i < LevelHeadingRows.size(); ++i) {
        const size_t r = size_t(LevelHeadingRows[i]);
        rows[r] = u"`" + Text(CatalogueWorlds[i].Heading);
        colours[r] = c(80, 184, 167);
    }
    const bool player = MenuGame && MenuGame->HasCurrentPlayer();
    for (int32_t index = 0; index < CatalogueLevelCount; ++index) {
        const size_t r = size_t(LevelToRow(index));
        const TMenuLevelInfo info = MenuGame ? MenuGame->LevelInfo(index) : TMenuLevelInfo{};
        // The catalogue's own title is used when the game gives no display name.
        rows[r] = info.DisplayName.empty() ? Text(MenuText::LevelTitles + CatalogueLevels[index].Text)
                                           : info.DisplayName;
        // Without a player, every level counts as open.
        const bool open = !player || info.CanEnter;
        // A level the archives lack is dimmer still than a locked one.
        colours[r] = MenuGame && !info.Available ? c(80, 80, 95)
                     : !open                     ? c(110, 110, 110)
                     : info.HasResult            ? c(130, 180, 130)
                                                 : c(180, 255, 180);
    }
    return rows;
}

namespace {
// The record tables on the right of the level selection: where the first
// starts, and each one's width.
constexpr float TablesLeft = 430.0f, TableWidth = 250.0f;
} // namespace

void TLevel::DrawLevelSelection(const TMubFont& font, float h, int32_t a) {
    // The selection page starts 330 units above the middle, higher than the other pages.
    const float ox = 22.0f, oy = h * 0.5f - 330.0f;
    auto c = [&](int32_t r, int32_t g, int32_t b) { return Rgba(r, g, b, a); };
    const bool player = MenuGame && MenuGame->HasCurrentPlayer();
    if (player) font.DrawText(MenuGame->CurrentPlayerName(), c(80, 220, 167), 0.8f, oy + 65.0f, ox);

    TMenuList list;
    list.Tick = MenuTicks;
    list.Opacity = uint8_t(a);
    list.Texts = LevelSelectionRows(list.Colours, a);
    list.X = ox + 10.0f;
    list.Y = oy + 373.0f;
    list.Cyclic = true;
    // Rows 42 apart (at 0.69 that is 29 screen units): the tallest letters
    // of the five languages (Cyrillic capitals, Czech carons) stay clear of
    // the next row.
    list.RowHeight = 42.0f;
    list.Scale = 0.69f;
    list.VisibleRows = 10;
    list.Centred = false;
    // Sparkles show only above opacity 100, so they stay off while the page is faint.
    list.Sparkles = a > 100;
    list.Index = LevelRow;
    DrawMenuList(list, LevelFirstRow);

    // The clamp keeps the lookup inside the row table even when LevelRow is out of range.
    const int32_t index = RowToLevel(std::clamp(LevelRow, 0, LevelRowCount - 1));
    const TMenuLevelInfo info = MenuGame ? MenuGame->LevelInfo(index) : TMenuLevelInfo{};
    // This is false on Back and on heading rows, so the title and the missing-level line show only
    // for real levels.
    const bool levelRow = LevelRow > 0 && std::find(LevelHeadingRows.begin(), LevelHeadingRows.end(),
                                                    LevelRow) == LevelHeadingRows.end();
    if (levelRow)
        font.DrawText(info.DisplayName.empty() ? Text(MenuText::LevelTitles + CatalogueLevels[index].Text)
                                               : info.DisplayName,
                      c(52, 160, 198), 0.8f, oy + 100.0f, ox);
    // Why the chosen level did not open; else, on a level the archives lack, that it is not there.
    if (!MenuNotice.empty())
        font.DrawText(MenuNotice, c(255, 190, 120), 0.6f, oy + 30.0f, ox);
    else if (levelRow && MenuGame && !info.Available)
        font.DrawText(Text(MenuText::LevelNotAvailable), c(200, 170, 140), 0.6f, oy + 30.0f, ox);
    // Results are drawn only for a current player.
    if (player) {
        const TRgba8 label = c(180, 190, 205), value = c(230, 235, 245);
        float y = oy + 140.0f;
        auto line = [&](int32_t text, const std::u16string& v) {
            const std::u16string l = Text(text) + u" ";
            font.DrawText(l, label, 0.6f, y, ox + 10.0f);
            font.DrawText(v, value, 0.6f, y, ox + 10.0f + font.TextWidth(l) * 0.6f);
            y += 26.0f;
        };
        const bool has = info.HasResult;
        // A level without a stored result shows "-" in place of each value.
        line(MenuText::LastTime, has ? RecordTimeText(info.LastTime) : u"-");
        line(MenuText::LastScore, has ? RecordScoreText(info.LastScore) : u"-");
        const std::u16string breakdown =
            Text(MenuText::ScoreJewels) + u" " + Utf8ToUtf16(std::to_string(info.Jewels)) + u" " +
            Text(MenuText::PlusSecrets) + u" " + Utf8ToUtf16(std::to_string(info.Secrets)) + u" " +
            Text(MenuText::PlusBonus) + u" " + Utf8ToUtf16(std::to_string(info.Bonus));
        // The make-up wraps before the record tables on the right.
        const float madeUp = has ? font.DrawTextBox(breakdown, label, TablesLeft - ox - 40.0f, false, 0.0f,
                                                    0.0f, 0.5f, y, ox + 20.0f)
                                 : 0.0f;
        // The score breakdown's height pushes the following lines down, by at least one 26-unit
        // line plus a 12-unit gap.
        y += std::max(26.0f, madeUp + 12.0f);
        line(MenuText::BestTime, has ? RecordTimeText(info.BestTime) : u"-");
        line(MenuText::BestScore, has ? RecordScoreText(info.BestScore) : u"-");
        // The total spans every level, not only the chosen one.
        line(MenuText::TotalScore, Utf8ToUtf16(FormatScore(MenuGame->TotalBestScore(), 0)));
        font.DrawText(Text(MenuText::TotalPlayTime) + u" " + StatusTimeText(MenuGame->PlayTicks()), label,
                      0.6f, oy + 345.0f, ox + 10.0f);
    }
    // The level's two record tables, side by side on the right.
    auto table = [&](float x, int32_t heading, const std::array<TMenuRecordRow, 10>& rows, bool times) {
        float y = oy + 65.0f;
        font.DrawText(Text(heading), c(212, 200, 177), 0.8f, y, x);
        y += 40.0f;
        // The shades darken by 20 a row for the first four rows; rows 5 … 10 share the darkest
        // shade.
        const TRgba8 shades[4] = {c(212, 200, 177), c(192, 180, 157), c(172, 160, 137), c(152, 140, 117)};
        for (size_t i = 0; i < rows.size(); ++i) {
            const TRgba8 shade = shades[std::min<size_t>(i, 3)];
            // An unused record is skipped, but it still takes its 30-unit slot, so each place
            // keeps its position.
            if (!rows[i].Name.empty()) {
                const std::u16string v =
                    u"| " + (times ? RecordTimeText(rows[i].Value) : RecordScoreText(rows[i].Value));
                const float valueWidth = font.TextWidth(v) * 0.6f;
                // A name too wide for its row is cut short before the value.
                std::u16string who = Utf8ToUtf16(std::to_string(i + 1)) + u": " + rows[i].Name;
                // For example, a value 60 units wide leaves 180 units for the place and name.
                const float room = TableWidth - valueWidth - 10.0f;
                if (font.TextWidth(who) * 0.6f > room) {
                    // Letters are dropped one at a time until the name plus ".." fits; if nothing
                    // fits, only ".." remains.
                    while (!who.empty() && font.TextWidth(who + u"..") * 0.6f > room)
                        who.pop_back();
                    who += u"..";
                }
                font.DrawText(who, shade, 0.6f, y, x);
                // The value is aligned to the table's right edge.
                font.DrawText(v, shade, 0.6f, y, x + TableWidth - valueWidth);
            }
            y += 30.0f;
        }
    };
    table(TablesLeft, MenuText::BestScoreTable, info.BestScores, false);
    // The second table starts 290 units right of the first, leaving a 40-unit gap after the
    // first's 250-unit width.
    table(TablesLeft + 290.0f, MenuText::BestTimeTable, info.BestTimes, true);
}
