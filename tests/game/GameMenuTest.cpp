// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game menu, its screens and the menu levels' pages, driven by keys
// through the real main loop: the screen, row and action each key sequence
// reaches, with the players kept by the real game manager in a real
// "MubDat.ini".
#include "LevelWorld.h"

#include "assets/Texts.h"
#include "audio/MusicMan.h"
#include "game/GameMan.h"
#include "game/MubDat.h"
#include "game/Settings.h"
#include "game/WebRecords.h"
#include "level/GameMenu.h"
#include "level/MenuGame.h"
#include "level/StatusLine.h"
#include "loop/GameHooks.h"
#include "loop/HeadlessRunner.h"
#include "loop/InputScript.h"

#include "RecordsService.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace level_world;
namespace fs = std::filesystem;

// Drives the game menu, its player choice and name entry, and the menu levels' numbered pages
// through the real main loop by feeding scripted key taps, then checks which screen, row, level
// and stored data each sequence reaches. A fixture builds an archive of small playable levels plus
// the two menu levels, points the game data file at a per-process temporary directory, and resets
// shared globals around each test. Start writes the stored players and loads a level, Run plays
// ticks from a script, and Saved reads the data file back. Plain tests cover key-repeat timing,
// row movement, row-to-level mapping and list scrolling on their own.
extern int32_t MasterVolumeSetting;

namespace {
// A level with the playing layer and the two page layers (2 and 3) behind
// nothing, both hidden until a page shows them.
std::vector<uint8_t> MenuLevelBytes(const std::string& title) {
    // Layers 2 and 3 have both their current and their as-loaded visibility cleared, so they start
    // hidden and only a page that shows them makes them visible; the page tests check layer 2 or 3
    // turning visible and hidden again.
    TLevel level;
    level.Header.LevelTitle = title;
    level.Layers.Create(-1, {0.5f, 1.0f, 1.0f, 1.0f, 1.0f});
    for (int32_t number : {2, 3})
        level.Layers.LayerOf(number).VisibleAsLoaded = level.Layers.LayerOf(number).Visible = false;
    // A floor spline gives the player something to stand on while the menu level runs.
    level.SplineObjects.push_back(MakeFloor(level, -2000.0f, 2000.0f, 300.0f));
    return WriteLevelBytes(level);
}

// Taps of keys, one tick down and one tick up each, from tick `from`.
std::string Taps(const std::vector<std::string>& keys, int32_t from = 1) {
    // Each key takes two ticks, down on one and up on the next. For example, Taps({"Escape",
    // "Up"}) gives down Escape at 1, up at 2, down Up at 3, up at 4, so a Run of keys*2+1 ticks, 5
    // here, covers the last release plus one tick.
    std::string s;
    for (const std::string& k : keys) {
        s += std::to_string(from) + " down " + k + "\n" + std::to_string(from + 1) + " up " + k + "\n";
        from += 2;
    }
    return s;
}

TInputScript Script(const std::string& text) {
    // A script that fails to parse is reported through the expectation with the parser's message,
    // and whatever was parsed is still returned, so the test goes on and fails on its later
    // checks.
    TInputScript script;
    std::string error;
    EXPECT_TRUE(ParseInputScript(text, "test", script, error)) << error;
    return script;
}

std::vector<std::string> Repeat(const std::string& key, int32_t n) {
    return std::vector<std::string>(size_t(n), key);
}
// Joins key lists so that cases can write a fixed prefix, a Repeat run and a suffix as one
// expression, e.g. Escape, six Downs, then Enter and Down and Enter.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class GameMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Cleared before the archive is built and again once every level is written, so nothing
        // left from building the TLevel objects carries into the test.
        ResetLevelGlobals();
        // The menus' rows are the built-in English texts.
        ResetTexts();
        Archive = std::make_unique<TArchive>("menus");
        std::vector<TMassFileInput> levels;
        for (const char* name :
             {"Zestars.map", "Tutorial 01.map", "Tutorial 02.map", "Tutorial 11.map", "MagicDust 02.map"})
            levels.push_back({"Levels\\", name, WritePlannedLevel({{{0.0f, 150.0f}}})});
        levels.push_back({"Levels\\", "_Menu_.map", MenuLevelBytes("GAMEMENU")});
        levels.push_back({"Levels\\", "_MainMenu_.map", MenuLevelBytes("MAINMENU")});
        Archive->Add(levels);
        ResetLevelGlobals();
        // The directory name carries the process id so parallel test processes do not share one
        // MubDat.ini; removing it first clears anything left by an earlier run with the same id.
        Dir = fs::temp_directory_path() / ("rollix-menus-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        GameDataFile = (Dir / "MubDat.ini").string();
        // The volume page test changes this global, so both SetUp and TearDown put it back to 100
        // for the tests that follow.
        MasterVolumeSetting = 100;
        QuitRequested = false;
    }
    void TearDown() override {
        // TearDown undoes the globals the tests change (quit flag, key hints, volume) and removes
        // the directory, so a failing test does not leak state into the next one.
        ResetGame();
        GameDataFile.clear();
        Archive.reset();
        ResetLevelGlobals();
        QuitRequested = false;
        MenuKeyHints = true;
        MasterVolumeSetting = 100;
        fs::remove_all(Dir);
    }
    // The stored players (the last one current), then the game on the level.
    void Start(const std::vector<std::u16string>& players, const std::string& level) {
        // With no players nothing is written, so the game starts without a data file and no
        // current player, which is what the name-entry cases rely on.
        if (!players.empty()) {
            TGameRecords stored;
            for (const auto& name : players)
                stored.AddPlayer(name);
            // The players must be on disk before the hooks are installed and the level loads, so
            // the game manager finds them; the last one added becomes current, which is why two
            // players leave Bob as the player.
            ASSERT_TRUE(SaveGameData(stored, GameDataFile));
        }
        InstallGameHooks();
        ASSERT_TRUE(GameHooks.LoadLevel(level));
    }
    void Run(int32_t ticks, const std::string& script = "",
             const std::function<void(int32_t)>& afterTick = nullptr) {
        // Tick numbers in the script count from the start of this call, so each Run can begin its
        // taps at 1 regardless of how many ticks earlier calls played; afterTick sees each tick in
        // turn.
        RunScriptedTicks(ticks, Script(script), afterTick);
    }
    std::unique_ptr<TGameRecords> Saved() const {
        // Reads the file into a fresh TGameRecords, so the checks see what was persisted rather
        // than the game manager's in-memory copy.
        auto read = std::make_unique<TGameRecords>();
        std::string notice;
        EXPECT_TRUE(LoadGameData(*read, GameDataFile, notice));
        return read;
    }
    // Valid only once a level is loaded; it follows CurrentLevel, so after a level switch it
    // already refers to the new level.
    TLevel& L() { return *CurrentLevel; }
    std::unique_ptr<TArchive> Archive;
    fs::path Dir;
};

// The game menu: the keys pressed after some play, and where they lead.
struct TMenuCase {
    const char* Name;
    // Taken as a prefix of PlayerNames: 2 stores Ann and Bob with Bob current, 0 stores nobody.
    int32_t Players; // Ann, Bob … the last one current
    // Ticks played before the keys; 20 lets the level pass the ten ticks that bring the CONTINUE
    // row, 5 does not.
    int32_t PlayFirst;
    std::vector<std::string> Keys;
    std::function<void(TLevel&, TGameMan&)> Check;
};

const std::vector<std::u16string> PlayerNames = {u"Ann", u"Bob", u"Cid"};

const TMenuCase MenuCases[] = {
    {"EscapeOpensTheMenuWithContinueFirst",
     2,
     20,
     {"Escape"},
     [](TLevel& l, TGameMan&) {
         EXPECT_TRUE(l.GameMenuOpen);
         EXPECT_EQ(l.GameMenuIndex, 0);
         std::vector<TRgba8> colours;
         const auto rows = l.GameMenuRows(colours);
         // With CONTINUE present the main level's menu has 12 rows; counting down, row 6 is CHOOSE
         // PLAYER, 7 HELP, 8 the records sending and 10 EXIT LEVEL, which is what the later cases
         // reach with their Down counts.
         ASSERT_EQ(rows.size(), 12u);
         EXPECT_EQ(rows[0], u"CONTINUE");
         EXPECT_EQ(rows[10], u"EXIT LEVEL");
         EXPECT_EQ(rows[11], u"EXIT ROLLIX");
     }},
    {"NoContinueBeforeTheLevelRanTenTicks",
     2,
     5,
     {"Escape"},
     [](TLevel& l, TGameMan&) {
         std::vector<TRgba8> colours;
         const auto rows = l.GameMenuRows(colours);
         // Only 5 ticks played, so CONTINUE is absent, the list shrinks to 11 rows and the free
         // round moves to the top.
         ASSERT_EQ(rows.size(), 11u);
         EXPECT_EQ(rows[0], u"PLAY FREE ROUND");
     }},
    {"EscapeAgainClosesTheMenu",
     2,
     20,
     {"Escape", "Escape"},
     [](TLevel& l, TGameMan&) { EXPECT_FALSE(l.GameMenuOpen); }},
    {"ContinueClosesTheMenu",
     2,
     20,
     {"Escape", "Enter"},
     [](TLevel& l, TGameMan&) { EXPECT_FALSE(l.GameMenuOpen); }},
    {"UpFromTheFirstRowSelectsTheLast",
     2,
     20,
     {"Escape", "Up"},
     [](TLevel& l, TGameMan&) { EXPECT_EQ(l.GameMenuIndex, 11); }},
    {"ExitLevelLeadsToTheLevelChoice",
     2,
     20,
     {"Escape", "Up", "Up", "Enter"},
     [](TLevel& l, TGameMan&) {
         EXPECT_EQ(l.ShortFileName(), "_Menu_.map");
         EXPECT_FALSE(l.GameMenuOpen);
     }},
    {"WithoutAPlayerEscapeOpensTheNameEntry",
     0,
     20,
     {"Escape", "Escape"},
     [](TLevel& l, TGameMan&) {
         EXPECT_TRUE(l.GameMenuOpen);
         EXPECT_TRUE(l.NameEntry);
         EXPECT_EQ(ActiveTextInput, &l.TextInput);
     }},
    {"AnEmptyNameIsNotTaken",
     0,
     20,
     {"Escape", "Escape", "Enter"},
     [](TLevel& l, TGameMan& g) {
         EXPECT_TRUE(l.NameEntry);
         EXPECT_TRUE(g.Players.empty());
     }},
    {"ChoosePlayerTakesTheRowsPlayer", 2, 20,
     std::vector<std::string>{"Escape"} + Repeat("Down", 6) +
         std::vector<std::string>{"Enter", "Down", "Enter"},
     [](TLevel& l, TGameMan& g) {
         EXPECT_TRUE(l.GameMenuOpen);
         EXPECT_FALSE(l.ChoosePlayer);
         EXPECT_EQ(g.PlayerName(), u"Ann");
     }},
    {"ChoosePlayerBackLeavesThePlayer", 2, 20,
     std::vector<std::string>{"Escape"} + Repeat("Down", 6) + std::vector<std::string>{"Enter", "Enter"},
     [](TLevel& l, TGameMan& g) {
         EXPECT_TRUE(l.GameMenuOpen);
         EXPECT_FALSE(l.ChoosePlayer);
         EXPECT_EQ(g.PlayerName(), u"Bob");
     }},
    {"ChoosePlayerWithoutPlayersOpensTheNameEntry", 0, 20,
     std::vector<std::string>{"Escape"} + Repeat("Down", 5) + std::vector<std::string>{"Enter"},
     [](TLevel& l, TGameMan&) {
         EXPECT_FALSE(l.ChoosePlayer);
         EXPECT_TRUE(l.NameEntry);
     }},
    {"HelpRowShowsTheHelp", 2, 20,
     std::vector<std::string>{"Escape"} + Repeat("Down", 7) + std::vector<std::string>{"Enter"},
     [](TLevel& l, TGameMan&) {
         EXPECT_TRUE(l.HelpOpen);
         EXPECT_TRUE(l.GameMenuOpen);
     }},
    {"AnyKeyClosesTheHelp", 2, 20,
     std::vector<std::string>{"Escape"} + Repeat("Down", 7) + std::vector<std::string>{"Enter", "Space"},
     [](TLevel& l, TGameMan&) {
         EXPECT_FALSE(l.HelpOpen);
         EXPECT_TRUE(l.GameMenuOpen);
     }},
    {"SendingRecordsWithoutAResultInTheMainLevelSaysSo", 2, 20,
     std::vector<std::string>{"Escape"} + Repeat("Down", 8) + std::vector<std::string>{"Enter"},
     [](TLevel& l, TGameMan&) {
         EXPECT_TRUE(l.GameMenuOpen);
         EXPECT_FALSE(l.MenuNotice.empty());
         EXPECT_EQ(l.MenuNotice, u"No records to send yet: play a timed round of the main level first.");
     }},
    {"ExitRowOpensTheExitScreen",
     2,
     20,
     {"Escape", "Up", "Enter"},
     [](TLevel& l, TGameMan&) {
         EXPECT_TRUE(l.ExitScreen);
         EXPECT_FALSE(QuitRequested);
     }},
    {"AnyKeyOnTheExitScreenQuits",
     2,
     20,
     {"Escape", "Up", "Enter", "Space"},
     [](TLevel&, TGameMan&) { EXPECT_TRUE(QuitRequested); }},
    {"TwoMinutesRowStartsATimedRoundWithItsHelp",
     2,
     20,
     {"Escape", "Down", "Down", "Enter"},
     [](TLevel& l, TGameMan&) {
         EXPECT_FALSE(l.GameMenuOpen);
         EXPECT_EQ(l.RoundLength, 12000);
         EXPECT_EQ(l.RoundTimeLeft, 12000);
         EXPECT_EQ(l.TickCounter, 0);
         EXPECT_TRUE(l.HelpOpen); // the first steps are not done yet
     }},
};

class GameMenuCaseTest : public GameMenuTest, public ::testing::WithParamInterface<TMenuCase> {};

TEST_P(GameMenuCaseTest, KeysReachTheScreenAndRow) {
    const TMenuCase& c = GetParam();
    // Each case starts on the main level with its players, plays its warm-up ticks, then plays its
    // taps and one tick more before checking.
    Start(std::vector<std::u16string>(PlayerNames.begin(), PlayerNames.begin() + c.Players), "Zestars.map");
    Run(c.PlayFirst);
    Run(int32_t(c.Keys.size()) * 2 + 1, Taps(c.Keys));
    c.Check(L(), *GameMan);
}

// The case Name becomes the test name, so each name must stay a valid identifier.
INSTANTIATE_TEST_SUITE_P(Menu, GameMenuCaseTest, ::testing::ValuesIn(MenuCases),
                         [](const auto& info) { return std::string(info.param.Name); });
} // namespace

TEST(MenuKeys, AHeldKeyFiresAtThePressThirtyTicksLaterThenEveryEleven) {
    struct {
        bool Select;
        std::vector<int32_t> Fires;
    } cases[] = {{false, {1, 31, 42, 53}}, {true, {1, 31, 36, 41, 46, 51}}};
    for (const auto& c : cases) {
        TMenuKeys k;
        std::vector<int32_t> fired;
        for (int32_t tick = 1; tick <= 55; ++tick) {
            // Raw presses are set only on tick 1; on later ticks any true flag comes from
            // RepeatMenuKeys alone, which is what the list of fired ticks records.
            k.KeyNext = k.KeySelect = tick == 1;
            RepeatMenuKeys(k, false, !c.Select, c.Select);
            if (c.Select ? k.KeySelect : k.KeyNext) fired.push_back(tick);
        }
        EXPECT_EQ(fired, c.Fires) << (c.Select ? "select" : "next");
    }
}

TEST(MenuKeys, HeldPrevSilencesHeldNext) {
    TMenuKeys k;
    // Both flags are held for 40 ticks, longer than the 30-tick delay, yet next never fires and
    // its held count stays 0 while prev is held.
    for (int32_t tick = 1; tick <= 40; ++tick) {
        k.KeyPrev = k.KeyNext = false;
        RepeatMenuKeys(k, true, true, false);
        EXPECT_FALSE(k.KeyNext) << tick;
    }
    EXPECT_EQ(k.NextHeld, 0);
}

TEST(MenuKeys, MovesSkipHeadingsWrapAndKeepIndicesInTheList) {
    struct {
        const char* Name;
        bool Prev, Next;
        int32_t From, Rows;
        std::vector<int32_t> Skip;
        int32_t To;
    } cases[] = {
        {"down from Impaled skips the heading", false, true, 12, LevelRowCount, LevelHeadingRows, 14},
        {"up onto a heading goes past it", true, false, 14, LevelRowCount, LevelHeadingRows, 12},
        {"up from the first level row to BACK", true, false, 2, LevelRowCount, LevelHeadingRows, 0},
        {"down from the last row wraps", false, true, 46, LevelRowCount, LevelHeadingRows, 0},
        {"up from row 0 wraps", true, false, 0, 11, {}, 10},
        {"the volume line is skipped", false, true, 0, 4, {1}, 2},
        {"one past the end is the last row", false, false, 3, 3, {}, 2},
        {"far past the end, then down, wraps", false, true, 9, 3, {}, 0},
        {"below zero is the first row", false, false, -4, 3, {}, 0},
    };
    for (const auto& c : cases) {
        TMenuKeys k;
        k.KeyPrev = c.Prev;
        k.KeyNext = c.Next;
        int32_t index = c.From;
        EXPECT_FALSE(MoveMenuIndex(k, index, c.Rows, c.Skip));
        EXPECT_EQ(index, c.To) << c.Name;
    }
}

TEST(MenuRows, LevelRowsAndTexts) {
    // Headings push level rows past level numbers: level 11 sits on row 14 and level 34 on row 41,
    // while row 0 maps to level 0.
    EXPECT_EQ(RowToLevel(14), 11);
    EXPECT_EQ(LevelToRow(34), 41);
    EXPECT_EQ(RowToLevel(0), 0);
    // Every level's row maps back to the level, and no level sits on a heading.
    for (int32_t i = 0; i < 40; ++i) {
        const int32_t row = LevelToRow(i);
        EXPECT_EQ(RowToLevel(row), i);
        EXPECT_EQ(std::count(LevelHeadingRows.begin(), LevelHeadingRows.end(), row), 0);
    }
    // Both the main level (-2) and an unknown level (-1) map to row 2, the first level row.
    EXPECT_EQ(LevelToRow(-2), 2); // the main level
    EXPECT_EQ(LevelToRow(-1), 2); // no player, or a level outside the table
    EXPECT_EQ(RecordTimeText(-1), u"-");
    // Times are in hundredths of a second: 6512 is 65.12 s, shown as 1:05.12; -1 means no time and
    // shows as a dash.
    EXPECT_EQ(RecordTimeText(6512), u"1:05.12");
    EXPECT_EQ(RecordScoreText(-100000000), u"-");
    EXPECT_EQ(RecordScoreText(-5), u"-5");
}

TEST(MenuRows, ACyclicListKeepsTheSelectionInTheMiddle) {
    TMenuList list;
    list.Texts.assign(47, u"x");
    list.Cyclic = true;
    list.VisibleRows = 10;
    list.Index = 2;
    int32_t first = 0;
    const auto rows = VisibleMenuRows(list, first);
    ASSERT_EQ(rows.size(), 10u);
    // With 10 visible rows the selection sits at position 5, so the first row is 2 - 5 = -3, which
    // wraps to 44 in a 47-row list.
    EXPECT_EQ(rows[5], 2);
    EXPECT_EQ(rows[0], 44); // wrapped round the end
    // Without wrapping the window scrolls only far enough to show the selection, so index 30 is
    // the last visible row.
    list.Cyclic = false;
    list.Index = 30;
    first = 0;
    const auto scrolled = VisibleMenuRows(list, first);
    EXPECT_EQ(scrolled.back(), 30);
    list.Texts.resize(3);
    // A list shorter than the window shows only its own 3 rows.
    EXPECT_EQ(VisibleMenuRows(list, first).size(), 3u);
}

TEST_F(GameMenuTest, ANameOfElevenLettersKeepsTenAndItsEnterPicksNoRow) {
    Start({}, "Zestars.map");
    Run(20);
    // Two Escapes with no player open the name entry, as in the cases above; TypeCharacter then
    // types straight into its active text input.
    Run(5, Taps({"Escape", "Escape"}));
    ASSERT_TRUE(L().NameEntry);
    for (char16_t ch : std::u16string(u"Bartholomew"))
        TypeCharacter(ch);
    TLevel* main = CurrentLevel;
    Run(3, Taps({"Enter"}));
    ASSERT_EQ(GameMan->Players.size(), 1u);
    // Eleven letters were typed and ten are kept, so the Enter that follows confirms the name
    // rather than acting on a menu row.
    EXPECT_EQ(GameMan->PlayerName(), u"Bartholome");
    EXPECT_FALSE(main->NameEntry);
    EXPECT_FALSE(main->GameMenuOpen);
    // A new player's game starts with the first tutorial.
    EXPECT_EQ(L().ShortFileName(), "Tutorial 01.map");
    EXPECT_EQ(ActiveTextInput, nullptr);
    EXPECT_EQ(Saved()->PlayerName(), u"Bartholome");
}

TEST_F(GameMenuTest, ANewPlayerNamedInATutorialStaysInIt) {
    Start({u"Ann"}, "Tutorial 11.map");
    Run(20);
    // In a tutorial's 10-row menu, three Downs from CONTINUE reach NEW PLAYER.
    Run(11, Taps({"Escape", "Down", "Down", "Down", "Enter"}));
    ASSERT_TRUE(L().NameEntry);
    for (char16_t ch : std::u16string(u"Bo"))
        TypeCharacter(ch);
    Run(3, Taps({"Enter"}));
    EXPECT_EQ(GameMan->PlayerName(), u"Bo");
    EXPECT_EQ(L().ShortFileName(), "Tutorial 11.map");
    EXPECT_EQ(L().TickCounter, 0); // the level started again for the new player
    EXPECT_TRUE(L().GameMenuOpen);
}

// The game menu of a level other than the main one: its restart, a
// tutorial's skip, the way out to the level choice; no timed rounds.
TEST_F(GameMenuTest, ATutorialsMenuRestartsSkipsAndLeaves) {
    Start({u"Ann"}, "Tutorial 01.map");
    // Rolling right for 30 ticks moves the level on, so the restart below is seen in the tick
    // counter falling back.
    Run(40, "1 down Right\n30 up Right\n");
    Run(3, Taps({"Escape"}));
    std::vector<TRgba8> colours;
    const auto rows = L().GameMenuRows(colours);
    const std::vector<std::u16string> expected = {u"CONTINUE",
                                                  u"RESTART LEVEL",
                                                  u"SKIP TUTORIAL",
                                                  u"NEW PLAYER",
                                                  u"CHOOSE PLAYER",
                                                  u"HELP (F1)",
                                                  u"SEND MY RECORDS TO ROLLIX WEBPAGE",
                                                  u"VIEW RECORDS ON ROLLIX WEBPAGE",
                                                  u"EXIT LEVEL",
                                                  u"EXIT ROLLIX"};
    EXPECT_EQ(rows, expected);
    // RESTART LEVEL: the level from its start, the menu closed.
    Run(5, Taps({"Down", "Enter"}));
    EXPECT_FALSE(L().GameMenuOpen);
    // Up to 2 ticks may run after the restart within the 5 ticks played.
    EXPECT_LE(L().TickCounter, 2);
    EXPECT_EQ(L().ShortFileName(), "Tutorial 01.map");
    // SKIP TUTORIAL: on to the next one.
    Run(20);
    // Two Downs from CONTINUE reach SKIP TUTORIAL.
    Run(7, Taps({"Escape", "Down", "Down", "Enter"}));
    EXPECT_EQ(L().ShortFileName(), "Tutorial 02.map");
    // The last tutorial skips to the level choice.
    ASSERT_TRUE(GameHooks.LoadLevel("Tutorial 11.map"));
    // The row is activated directly on the last tutorial, and the level switch completes within
    // the two ticks played.
    L().OpenGameMenu();
    L().ActivateGameMenuRow(TGameMenuRow::SkipTutorial);
    Run(2);
    EXPECT_EQ(L().ShortFileName(), "_Menu_.map");
}

TEST_F(GameMenuTest, ATwoMinuteRoundEndsAtTick12000AndItsBestIsTheRowsRecord) {
    Start({u"Ann"}, "Zestars.map");
    Run(20);
    Run(9, Taps({"Escape", "Down", "Down", "Enter"}));
    ASSERT_EQ(L().RoundLength, 12000);
    ASSERT_TRUE(L().HelpOpen);
    Run(3, Taps({"Space"}));
    ASSERT_FALSE(L().HelpOpen);
    // The help opened with the round holds the level still, so closing it leaves the counter at
    // most at 2.
    ASSERT_LE(L().TickCounter, 2); // the world stood still under the help
    int32_t overAt = 0;
    Run(12010, "1 down Right\n30 up Right\n", [&](int32_t) {
        // Points are set partway through so the round ends with a known score of 250 to check as
        // the best.
        if (L().TickCounter == 5000) L().Player()->Points = 250;
        // Records the first tick on which the round is seen over, to show it ends exactly at its
        // length rather than later.
        if (L().RoundOver && overAt == 0) overAt = L().TickCounter;
    });
    EXPECT_EQ(overAt, 12000);
    EXPECT_TRUE(L().RoundOver);
    EXPECT_EQ(L().TickCounter, 12000); // the world waits on the round-over screen
    // A first round has no best to beat: no new-record line.
    EXPECT_FALSE(GameMan->IsNewRoundRecord(*GameMan->CurrentPlayer, "Zestars.map", 12000, 250));
    Run(3, Taps({"Escape"}));
    EXPECT_FALSE(L().RoundOver);
    EXPECT_TRUE(L().GameMenuOpen);
    EXPECT_EQ(GameMan->RoundBest(*GameMan->CurrentPlayer, "Zestars.map", 12000), 250);
    std::vector<TRgba8> colours;
    const auto rows = L().GameMenuRows(colours);
    // Leaving the round-over screen restarts the level, so CONTINUE is absent and the timed rows
    // start at index 1.
    ASSERT_EQ(rows.size(), 11u); // a restarted level has not run 10 ticks
    EXPECT_EQ(rows[1], u"PLAY 2 MINUTES ROUND (record: 250)");
    EXPECT_EQ(rows[2], u"PLAY 5 MINUTES ROUND"); // no best of five minutes yet
    const auto saved = Saved();
    EXPECT_EQ(saved->RoundBest(*saved->CurrentPlayer, "Zestars.map", 12000), 250);
}

TEST_F(GameMenuTest, TheRecordsRowsSendARealSubmissionAndOpenTheAnsweredAddressAndTheLadder) {
    // The records service on a free port with its own SQLite file.
    fs::create_directories(Dir);
    TRecordsStore store;
    std::string error;
    ASSERT_TRUE(store.Open((Dir / "records.sqlite").string(), error)) << error;
    TRecordsService service(store);
    // Port 0 lets the system pick a free port, which Start returns; the records server address is
    // then built from it.
    const int port = service.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    const std::string site = "http://127.0.0.1:" + std::to_string(port) + "/";
    SetRecordsServer(site);

    // A player with a two- and a ten-minute best of the main level.
    TGameRecords stored;
    // A name with non-Latin letters, a space and an ampersand checks that the submission address
    // is percent-encoded.
    TMubPlayer& ann = stored.AddPlayer(u"Аня & Co");
    ann.StoreRoundRecord("Zestars.map", 12000, 12000, nullptr, 350, &stored);
    // Bests of 12000 and 60000 ticks (two and ten minutes) give score1=350 and score3=900 in the
    // address below, with score2=0 for the missing five-minute best.
    ann.StoreRoundRecord("Zestars.map", 60000, 60000, nullptr, 900, &stored);
    ASSERT_TRUE(SaveGameData(stored, GameDataFile));
    Start({}, "Zestars.map");
    ASSERT_EQ(GameMan->PlayerName(), u"Аня & Co");
    std::vector<std::string> opened;
    OpenWebPageHook = [&](const std::string& url) { opened.push_back(url); };

    Run(20);
    // Ten keys need 21 ticks; eight Downs reach the row that sends the records.
    Run(21, Taps(std::vector<std::string>{"Escape"} + Repeat("Down", 8) + std::vector<std::string>{"Enter"}));
    // The site answers on a worker thread while the menu goes on ticking and
    // says that it is sending; a later menu tick takes the answer up.
    EXPECT_TRUE(L().GameMenuOpen);
    // Waits up to 6000 ticks of 5 ms each, about 30 s, for the worker thread; each Run(1) gives
    // the menu a tick to take the answer up.
    for (int32_t i = 0; i < 6000 && L().RecordsSending(); ++i) {
        if (i == 0) {
            EXPECT_EQ(L().MenuNotice, u"Sending records...");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Run(1);
    }
    ASSERT_FALSE(L().RecordsSending());
    Run(1);
    EXPECT_TRUE(L().MenuNotice.empty()) << Utf16ToUtf8(L().MenuNotice);
    TPlayerRecords sent;
    // The service stored the submission as player 1, the same id that appears at the end of the
    // opened address.
    ASSERT_TRUE(store.PlayerRecords(1, sent));
    EXPECT_EQ(sent.Name, "Аня & Co");
    EXPECT_EQ(sent.PlayerId, ann.PlayerId);
    ASSERT_EQ(sent.Bests.size(), 2u);
    EXPECT_EQ(sent.Bests[1].Score, 900);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], site + "submit.asp?level=Zestars.map&name=" + PercentEncode("Аня & Co") +
                             "&score1=350&score2=0&score3=900&id=1");
    // The next row opens the ladder, the site's root.
    Run(5, Taps({"Down", "Enter"}));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], site);

    // These hooks are globals, so they are cleared before the next test runs.
    OpenWebPageHook = nullptr;
    SetRecordsServer("");
}

// ---- The pages of the menu levels ----

TEST_F(GameMenuTest, PageOneWithoutPlayersTakesANewPlayerToTheFirstTutorial) {
    Start({}, "_MainMenu_.map");
    L().OpenMenuPage(1);
    EXPECT_TRUE(L().NewNameMode);
    EXPECT_TRUE(L().Layers.LayerOf(2).Visible);
    // The name-entry page turns the menu key hints off; TearDown turns them back on.
    EXPECT_FALSE(MenuKeyHints);
    // One tick runs before typing so the page is in effect when the letters arrive.
    Run(1);
    for (char16_t ch : std::u16string(u"Zoe"))
        TypeCharacter(ch);
    Run(3, Taps({"Enter"}));
    ASSERT_EQ(GameMan->Players.size(), 1u);
    EXPECT_EQ(GameMan->PlayerName(), u"Zoe");
    EXPECT_EQ(L().ShortFileName(), "Tutorial 01.map");
    EXPECT_EQ(Saved()->PlayerName(), u"Zoe");
}

TEST_F(GameMenuTest, PageOneWithoutPlayersClosesOnEscape) {
    Start({}, "_MainMenu_.map");
    L().OpenMenuPage(1);
    Run(3, Taps({"Escape"}));
    EXPECT_EQ(L().MenuPage, 0);
    EXPECT_FALSE(L().Layers.LayerOf(2).Visible);
    EXPECT_EQ(L().ShortFileName(), "_MainMenu_.map");
}

TEST_F(GameMenuTest, PageOnePlayerListSelectsAPlayerAndGoesToTheLevelChoice) {
    Start({u"Ann", u"Bob"}, "_MainMenu_.map");
    L().OpenMenuPage(1);
    EXPECT_FALSE(L().NewNameMode);
    // The list opens on a row above the players: two Downs reach Ann, and Enter takes her to the
    // level choice.
    Run(7, Taps({"Down", "Down", "Enter"}));
    EXPECT_EQ(GameMan->PlayerName(), u"Ann");
    EXPECT_EQ(L().ShortFileName(), "_Menu_.map");
    EXPECT_EQ(L().MenuPage, 0); // the new level starts with no page
}

TEST_F(GameMenuTest, PageTwoKeepsTheVolumeWithinItsRange) {
    Start({u"Ann"}, "_MainMenu_.map");
    bool saved = false;
    SaveSettingsHook = [&] { saved = true; };
    L().OpenMenuPage(2);
    // From BACK at row 0, Down skips the volume line at row 1 to row 2; Enter there leaves the
    // volume at 100, its upper limit.
    Run(5, Taps({"Down", "Enter"}));
    EXPECT_EQ(L().SettingsRow, 2); // the volume line is skipped
    EXPECT_EQ(MasterVolumeSetting, 100);
    MasterVolumeSetting = 1;
    // Down to row 3 and two Enters take the volume from 1 to 0, where it stays.
    Run(7, Taps({"Down", "Enter", "Enter"}));
    EXPECT_EQ(L().SettingsRow, 3);
    EXPECT_EQ(MasterVolumeSetting, 0);
    Run(3, Taps({"Escape"}));
    EXPECT_EQ(L().MenuPage, 0);
    // Closing the page with Escape calls the settings save hook.
    EXPECT_TRUE(saved);
    SaveSettingsHook = nullptr;
}

TEST_F(GameMenuTest, PageTwoSetsTheMusicVolumeWhichTheSettingsKeep) {
    Start({u"Ann"}, "_MainMenu_.map");
    SaveSettingsHook = [] { Settings.MusicVolume = MusicMan.VolumeSetting; };
    MusicMan.VolumeSetting = 70;
    L().OpenMenuPage(2);
    // Down from BACK: the two volume lines are skipped.
    Run(9, Taps({"Down", "Down", "Down", "Enter"}));
    EXPECT_EQ(L().SettingsRow, 5);
    EXPECT_EQ(MusicMan.VolumeSetting, 75);
    MusicMan.VolumeSetting = 98;
    // A raise from 98 stops at 100.
    Run(3, Taps({"Enter"}));
    EXPECT_EQ(MusicMan.VolumeSetting, 100);
    MusicMan.VolumeSetting = 3;
    // Row 6 lowers: 3 goes to 0, not below.
    Run(5, Taps({"Down", "Enter"}));
    EXPECT_EQ(L().SettingsRow, 6);
    EXPECT_EQ(MusicMan.VolumeSetting, 0);
    Run(3, Taps({"Escape"}));
    // The hook copied the music volume into the settings when Escape closed the page, so the
    // settings hold the 0 set last.
    EXPECT_EQ(Settings.MusicVolume, 0);
    SaveSettingsHook = nullptr;
    MusicMan.VolumeSetting = TMusicMan::DefaultMusicVolume;
}

TEST_F(GameMenuTest, PageThreeOpensOnNoWhichRestartsAndYesQuits) {
    Start({u"Ann"}, "_MainMenu_.map");
    Run(30);
    L().OpenMenuPage(3);
    // The exit page opens on row 1, NO.
    EXPECT_EQ(L().ExitRow, 1);
    Run(3, Taps({"Enter"}));
    EXPECT_EQ(L().MenuPage, 0);
    // NO restarts the level, so the counter is back under 5 after the 30 ticks played before.
    EXPECT_LT(L().TickCounter, 5);
    EXPECT_FALSE(QuitRequested);
    L().OpenMenuPage(3);
    // Up to row 0, YES, and Enter requests the quit.
    Run(5, Taps({"Up", "Enter"}));
    EXPECT_TRUE(QuitRequested);
}

TEST_F(GameMenuTest, PageFourOpensTheChosenWebPage) {
    Start({u"Ann"}, "_MainMenu_.map");
    std::string opened;
    OpenWebPageHook = [&](const std::string& url) { opened = url; };
    L().OpenMenuPage(4);
    // The moves and the Enter run as separate calls so the page has settled on the chosen row
    // before it is activated.
    Run(5, Taps({"Down", "Down"}));
    Run(3, Taps({"Enter"}));
    EXPECT_EQ(opened, MakerWebPageUrl);
    Run(5, Taps({"Down", "Enter"}));
    EXPECT_EQ(L().MenuPage, 0);
    OpenWebPageHook = nullptr;
}

TEST_F(GameMenuTest, PageFiveStartsAtTheLastLevelAndItsEscapeStaysInTheLevelChoice) {
    Start({u"Ann"}, "_Menu_.map");
    GameMan->CurrentPlayer->LastLevel = "Tutorial 11.map";
    L().OpenMenuPage(5);
    // Tutorial 11 is level 10, which sits on row 12.
    EXPECT_EQ(L().LevelRow, 12);
    EXPECT_TRUE(L().Layers.LayerOf(3).Visible);
    Run(3, Taps({"Down"}));
    // Down from row 12 skips the heading on row 13 to row 14, level 11.
    EXPECT_EQ(L().LevelRow, 14);
    EXPECT_EQ(L().LevelRowIndex, 11);
    Run(3, Taps({"Escape"}));
    EXPECT_EQ(L().MenuPage, 0);
    EXPECT_FALSE(L().Layers.LayerOf(3).Visible);
    // The extra ticks show the first Escape closed only the page and started no level change.
    Run(3);
    EXPECT_EQ(L().ShortFileName(), "_Menu_.map");
    EXPECT_FALSE(L().TransitionActive);
    // A second Escape, with no page open, leaves for the main menu.
    Run(3, Taps({"Escape"}));
    EXPECT_EQ(L().ShortFileName(), "_MainMenu_.map");
}

TEST_F(GameMenuTest, PageFiveSaysWhyALockedOrMissingLevelDoesNotOpen) {
    Start({u"Ann"}, "_Menu_.map");
    L().OpenMenuPage(5);
    // Level 12 needs earlier levels that this player has not finished, so Enter stays on the page
    // with a notice.
    L().LevelRow = LevelToRow(12); // the second magic level needs the first
    Run(3, Taps({"Enter"}));
    EXPECT_EQ(L().ShortFileName(), "_Menu_.map");
    EXPECT_EQ(L().MenuPage, 5);
    EXPECT_EQ(L().MenuNotice, u"Locked: finish the levels before it first.");
    // The refused choice does not change the player's last level.
    EXPECT_EQ(GameMan->CurrentPlayer->LastLevel, "Tutorial 01.map");
    // A level the archives lack is shown dimmer and said to be missing.
    std::vector<TRgba8> colours;
    L().LevelSelectionRows(colours, 255);
    // Level 3 is not in the archive built by SetUp and is dimmed, while level 1 (Tutorial 02) is
    // present and shown in green.
    EXPECT_EQ(colours[size_t(LevelToRow(3))], Rgba(80, 80, 95));
    EXPECT_EQ(colours[size_t(LevelToRow(1))], Rgba(180, 255, 180));
    L().LevelRow = LevelToRow(3);
    Run(3, Taps({"Enter"}));
    EXPECT_EQ(L().ShortFileName(), "_Menu_.map");
    EXPECT_EQ(L().MenuNotice, u"This level is not in the game yet.");
}

TEST_F(GameMenuTest, AKeyHeldIntoAGateDoesNotMoveThePageItOpens) {
    Start({u"Ann"}, "_Menu_.map");
    GameMan->CurrentPlayer->LastLevel = "Tutorial 02.map";
    // Right held as the player rolls in; the page opens under it.
    Run(10, "1 down Right\n");
    L().OpenMenuPage(5);
    Run(80);
    // Eighty ticks outlast the key-repeat delay, yet the held key does not move the list; the last
    // level, Tutorial 02, is level 1.
    EXPECT_EQ(L().LevelRow, LevelToRow(1)) << "the list stays on the last level";
    // Let go, then a new press moves it.
    Run(6, "1 up Right\n3 down Down\n4 up Down\n");
    EXPECT_EQ(L().LevelRow, LevelToRow(2));
    L().CloseMenuPage();
    Run(10, "1 down Left\n");
    L().OpenMenuPage(3);
    Run(80);
    // Left is held into the exit page in the same way, and the page stays on NO.
    EXPECT_EQ(L().ExitRow, 1) << "the exit page stays on NO";
}

TEST_F(GameMenuTest, ANewPlayersFinishedLevelIsInTheRecordsAfterTheNextStart) {
    Start({}, "_Menu_.map");
    L().OpenMenuPage(1);
    Run(1);
    for (char16_t ch : std::u16string(u"Zoe"))
        TypeCharacter(ch);
    Run(3, Taps({"Enter"}));
    ASSERT_EQ(L().ShortFileName(), "Tutorial 01.map");
    // Back in the level choice, the page opens at the player's last level.
    ASSERT_TRUE(GameHooks.LoadLevel("_Menu_.map"));
    // The page opens on the player's last level, Tutorial 11 on row 12.
    GameMan->CurrentPlayer->LastLevel = "Tutorial 11.map";
    L().OpenMenuPage(5);
    ASSERT_EQ(L().LevelRow, 12);
    Run(3, Taps({"Enter"}));
    ASSERT_EQ(L().ShortFileName(), "Tutorial 11.map");
    int32_t time = 0;
    // The fade into it ends with its help, which closes; then the level
    // plays to its gate.
    Run(120);
    ASSERT_TRUE(L().HelpOpen);
    Run(50, Taps({"Space"}), [&](int32_t tick) {
        if (tick != 40) return;
        L().Player()->Points = 5000;
        // The finish tick is read before FinishLevel, and the reloaded records must show this same
        // best time.
        time = L().Player()->FinishTick;
        L().FinishLevel();
    });
    // Resetting and reinstalling the hooks starts the game again, so the menu reads the player and
    // the result back from MubDat.ini.
    ResetGame();
    InstallGameHooks();
    ASSERT_TRUE(GameHooks.LoadLevel("_Menu_.map"));
    ASSERT_TRUE(MenuGame->HasCurrentPlayer());
    EXPECT_EQ(MenuGame->CurrentPlayerName(), u"Zoe");
    const TMenuLevelInfo info = MenuGame->LevelInfo(10);
    EXPECT_EQ(info.File, "Tutorial 11.map");
    EXPECT_TRUE(info.HasResult);
    EXPECT_EQ(info.BestTime, time);
    EXPECT_EQ(info.BestScores[0].Name, u"Zoe");
    // The page's rows show the finished level in its colour.
    L().OpenMenuPage(5);
    EXPECT_EQ(L().LevelRow, LevelToRow(10));
    std::vector<TRgba8> colours;
    const auto rows = L().LevelSelectionRows(colours, 255);
    // Green 180 marks an entered and finished level and 110 a locked one.
    EXPECT_EQ(colours[size_t(LevelToRow(10))].G, 180); // entered and finished
    EXPECT_EQ(colours[size_t(LevelToRow(12))].G, 110); // locked
    EXPECT_EQ(rows[1], u"`Tutorials:");
}
