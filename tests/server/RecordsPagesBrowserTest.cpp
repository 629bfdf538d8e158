// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The ladder and a player's page as headless Chromium renders them: the DOM
// it built holds the submitted names (as text, never as elements) and
// scores, and screenshots at a phone's and a desktop's width are saved in
// the build folder (records-pages/). Skipped when Chromium is missing.
#include "RecordsServerFixture.h"

#include "RecordsQuery.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace records_test;

namespace {

std::string FindChromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"})
        if (fs::exists(path)) return path;
    return "";
}

// The text of a text node as Chromium writes it back: & < > escaped.
std::string AsDomText(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '&'   ? std::string("&amp;")
               : c == '<' ? std::string("&lt;")
               : c == '>' ? std::string("&gt;")
                          : std::string(1, c);
    return out;
}

class RecordsPagesBrowserTest : public RecordsServerTest {
  protected:
    void SetUp() override {
        Chromium = FindChromium();
        if (Chromium.empty())
            GTEST_SKIP() << "Chromium is not installed (scripts/deps.sh --test installs it)";
        RecordsServerTest::SetUp();
    }
    // Runs Chromium headless on the address with a fresh profile; its
    // standard output.
    std::string Browse(const std::string& url, const std::string& what) {
        static int run = 0;
        const fs::path profile = Dir / ("profile-" + std::to_string(run++));
        const fs::path out = Dir / "out.txt";
        const std::string command =
            "timeout 120 '" + Chromium +
            "' --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
            "--disable-background-networking --disable-component-update --disable-sync "
            "--hide-scrollbars --user-data-dir='" +
            profile.string() + "' " + what + " '" + url + "' > '" + out.string() + "' 2> '" +
            (Dir / "err.txt").string() + "'";
        const int rc = std::system(command.c_str());
        EXPECT_EQ(rc, 0) << command;
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Shoot(const std::string& url, const std::string& name, int width, int height) {
        const fs::path shots = fs::path(ROLLIX_BUILD_DIR) / "records-pages";
        fs::create_directories(shots);
        const fs::path file = shots / name;
        fs::remove(file);
        Browse(url, "--screenshot='" + file.string() + "' --window-size=" + std::to_string(width) + "," +
                        std::to_string(height));
        std::ifstream png(file, std::ios::binary);
        char magic[8] = {};
        png.read(magic, 8);
        EXPECT_EQ(std::string(magic, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << file;
    }
    std::string Chromium;
};

TEST_P(RecordsPagesBrowserTest, TheLadderAndAPlayersPageShowTheSubmittedNamesAndScores) {
    const struct {
        std::u16string Name;
        int32_t Id;
        std::vector<TRound> Rounds;
    } players[] = {
        {u"Андрей", 11, {{12000, 1480}, {30000, 3320}, {60000, 6900}}},
        {u"Zoë & <b>bold</b>", 12, {{12000, 1210}, {60000, 5400}}},
        {u"'); DROP TABLE round_bests;--", 13, {{12000, 990}}},
        {u"<script>document.title='x'</script>", 14, {{30000, 2875}}},
        {u"a=b&c#d%e+f g", 15, {{12000, 760}, {30000, 1555}}},
    };
    std::string lastId;
    for (const auto& p : players)
        lastId = Submit(p.Name, p.Id, p.Rounds);

    const std::string ladder = Browse(Base(), "--dump-dom");
    ASSERT_NE(ladder.find("Rollix records"), std::string::npos) << ladder;
    for (const auto& p : players) {
        EXPECT_NE(ladder.find(AsDomText(Utf16ToUtf8(p.Name))), std::string::npos) << Utf16ToUtf8(p.Name);
        for (const TRound& r : p.Rounds)
            EXPECT_NE(ladder.find("<td class=\"score\">" + std::to_string(r.Score) + "</td>"),
                      std::string::npos);
    }
    // The names stayed text: no element and no script came from them.
    EXPECT_EQ(ladder.find("<b>"), std::string::npos);
    EXPECT_EQ(ladder.find("<script"), std::string::npos);
    EXPECT_NE(ladder.find("<title>Rollix records</title>"), std::string::npos);

    const std::string page = Browse(Base() +
                                        "submit.asp?level=Zestars.map&name=a%3Db%26c%23d%25e%2Bf%20g"
                                        "&score1=760&score2=1555&score3=0&id=" +
                                        lastId,
                                    "--dump-dom");
    EXPECT_NE(page.find("<span class=\"player\">" + AsDomText("a=b&c#d%e+f g") + "</span>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<td class=\"score\">760</td>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"score\">1555</td>"), std::string::npos);

    if (GetParam() != "sqlite") return; // the same pages: one set of pictures
    Shoot(Base(), "ladder-phone.png", 412, 915);
    Shoot(Base(), "ladder-desktop.png", 1024, 900);
    Shoot(Base() + "submit.asp?id=1", "player-phone.png", 412, 700);
}

INSTANTIATE_TEST_SUITE_P(Databases, RecordsPagesBrowserTest, ::testing::ValuesIn(Backends));

} // namespace
