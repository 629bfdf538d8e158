// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game menu, the help, round-over and exit screens over a level, the
// menu keys with their auto-repeat, the list control the menus share and the
// level-selection rows of the menu levels.
#pragma once

#include "app/LevelCatalogue.h"
#include "assets/Font.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The menu keys of one tick: each true for one tick, a held key firing again
// 30 ticks after its press and then every 11 ticks (select: every 5).
struct TMenuKeys {
    bool KeyPrev = false, KeyNext = false, KeySelect = false, KeyBack = false;
    int32_t PrevHeld = 0, NextHeld = 0, SelectHeld = 0;
    bool PrevFirst = true, NextFirst = true, SelectFirst = true;
};

// The joystick as the menus read it; a joystick that is off leaves it all false.
struct TMenuJoystick {
    bool Enabled = false;
    bool UpPressed = false, DownPressed = false, UpHeld = false, DownHeld = false;
    bool LeftPressed = false, RightPressed = false, LeftHeld = false, RightHeld = false;
    bool JumpPressed = false, JumpHeld = false, MenuPressed = false;
};
// Fills the joystick's state for the menus (the game sets it when a joystick steers).
extern std::function<void(TMenuJoystick&)> MenuJoystickHook;

// The joystick's part of the player's controls this tick: cbLeft … cbJump
// (physics/CharacterLevel.h) held, newly pressed and released, by the
// joystick bindings. The game sets it; empty, or no joystick, adds nothing.
struct TPlayerJoystick {
    uint8_t Held = 0, Pressed = 0, Released = 0;
};
extern std::function<TPlayerJoystick()> PlayerJoystickHook;

// The keys the menus move and choose with, as bits of a mask of keys to
// leave out (a key held from before a page opened).
namespace MenuKeyBit {
constexpr uint32_t Up = 1, Down = 2, Left = 4, Right = 8, Enter = 16, Mouse = 32;
}
// The bits of those keys held now.
uint32_t HeldMenuKeys();
// Reads one tick of menu keys from the key tables (and the joystick); keys
// in the mask count as neither pressed nor held.
void ReadMenuKeys(TMenuKeys& keys, uint32_t ignored = 0);
// The auto-repeat half of ReadMenuKeys, for held states already known.
void RepeatMenuKeys(TMenuKeys& keys, bool heldPrev, bool heldNext, bool heldSelect);

// Moves the index by the keys, jumping over the rows to skip in the
// direction of travel and wrapping at both ends. An index outside the rows
// (a list that has just grown shorter) is brought into them first. True when
// the row is chosen. Makes no sound: the caller ticks.
bool MoveMenuIndex(const TMenuKeys& keys, int32_t& index, int32_t rowCount, const std::vector<int32_t>& skip);

// The timed rounds' lengths in ticks, by the game menu's round rows 0 … 3.
constexpr int32_t RoundRowLengths[4] = {0, 12000, 30000, 60000};

// What a row of the game menu does. The main level offers its rounds; every
// other game level offers its restart, a tutorial its skip, and every game
// level the way out to the level choice.
enum class TGameMenuRow {
    Continue,
    FreeRound,
    Round2,
    Round5,
    Round10,
    RestartLevel,
    SkipTutorial,
    NewPlayer,
    ChoosePlayer,
    Help,
    SendRecords,
    ViewRecords,
    ExitLevel,
    ExitRollix,
};

// The level choice, where EXIT LEVEL leads and whose Escape leads on to the
// main menu level.
constexpr const char* LevelChoiceFile = SpecialLevels.LevelChoice;
constexpr const char* MainMenuFile = SpecialLevels.MainMenu;
// The tutorials are the catalogue's first world.
constexpr const char* FirstTutorialFile = CatalogueLevels[CatalogueWorlds[0].FirstLevel].File;
constexpr int32_t LastTutorialIndex = CatalogueWorlds[0].FirstLevel + CatalogueWorlds[0].LevelCount - 1;

// The level-selection page: row 0 "BACK", each world's heading row followed
// by the rows of its levels, the level table's order.
constexpr int32_t LevelRowCount = LevelChoiceRowCount;
extern const std::vector<int32_t> LevelHeadingRows;
int32_t RowToLevel(int32_t row);
int32_t LevelToRow(int32_t index);

// 1234567 → "1.234.567": a "." before the last three digits and, when the
// text is then longer than seven characters, another before the last seven.
// The score a record table is filled with where nobody has played.
constexpr int32_t PlaceholderScore = -100000000;
// A record's value as the tables show it: "-" for a placeholder (a time of
// 0 or less, a score at or below −100,000,000).
std::u16string RecordTimeText(int32_t ticks);
std::u16string RecordScoreText(int32_t score);

// A list drawn with the animated font: the selected row between small
// ">" and "<" marks. A text beginning with "`" is a heading, drawn without
// it and 10 units further left. FirstRow is the first visible row; the
// call moves it to keep the selection in view (cyclic lists keep it in the
// middle).
struct TMenuList {
    float X = 512.0f, Y = 0.0f;
    std::vector<std::u16string> Texts;
    std::vector<TRgba8> Colours;
    bool Cyclic = false;
    float RowHeight = 38.0f;
    bool Sparkles = true;
    bool Centred = true;
    float Scale = 0.8f;
    int32_t Index = 0;
    int32_t VisibleRows = 5;
    uint8_t Opacity = 255;
    int32_t Tick = 0; // drives the marks' animation
};
// The rows a list shows, first to last (indices into the texts), after
// moving firstRow as the list asks.
std::vector<int32_t> VisibleMenuRows(const TMenuList& list, int32_t& firstRow);
void DrawMenuList(const TMenuList& list, int32_t& firstRow);

// A rectangle over a screen of w × h units in the colour.
void DrawScreenRect(float w, float h, TRgba8 colour);

// Texts of the menus by their number.
namespace MenuText {
constexpr int32_t PlayRollix = 4, EnterName = 5, Back = 6, NewPlayer = 7, ExitRollix = 8, Yes = 9, No = 10;
// 11 … 16: the worlds' headings, named by the level catalogue.
constexpr int32_t LastTime = 17, LastScore = 18, ScoreJewels = 19, PlusSecrets = 20, PlusBonus = 21;
constexpr int32_t BestTime = 22, BestScore = 23, BestScoreTable = 24, BestTimeTable = 25, Continue = 26;
constexpr int32_t Help = 29, Boosts = 33, Hint = 34, Settings = 36, Volume = 37, VolumeUp = 38,
                  VolumeDown = 39;
constexpr int32_t WebPages = 40, TotalScore = 44, Music = 45, MusicUp = 46, MusicDown = 47, LevelTitles = 100;
constexpr int32_t SkipTutorial = 27, RestartLevel = 28, ExitLevel = 30;
constexpr int32_t ChoosePlayer = 201, TimesUp = 203, YourScore = 204, NewRecord = 205, PressEscape = 206;
constexpr int32_t Record = 207, SendRecords = 208, ViewRecords = 215;
constexpr int32_t FreeRound = 230, Round2 = 231, Round5 = 232, Round10 = 233;
constexpr int32_t BoostDescriptions = 700;
// Our own: the row that sends records while the game cannot, and the play time.
constexpr int32_t SendingNotAvailable = 950, TotalPlayTime = 951, SendingRecords = 954;
// Our own: where EXIT LEVEL leads, and why a level of the choice cannot be entered.
constexpr int32_t ExitLevelHint = 955, LevelNotAvailable = 956, LevelLocked = 957, NoRecordsSite = 958;
} // namespace MenuText
