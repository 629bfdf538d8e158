// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InputState.h"

#include "app/SiteTrace.h"

#include <cmath>
#include <cstdlib>

// The current state of every code, one byte each: nonzero while down. Codes from 0x10000 hold the
// mouse buttons and the wheel.
std::array<uint8_t, KeyTableSize> KeysNow{};
// The state each code had at the last EndTick. IsNewPress compares this table with KeysNow.
std::array<uint8_t, KeyTableSize> KeysBefore{};
// The codes SetKey touched since the last EndTick, in order and possibly repeated. AnyNewPress and
// EndTick look only at these, not the whole table.
std::vector<int32_t> ChangedKeys;

// Indices 0–16 follow KeyTableNames' order, 17–42 are A–Z and 43–52 are 0–9. For example, index 19
// gives Vk::A + 2 = 67, the C key.
const std::array<int32_t, KeyTableCount> KeyTable = [] {
    std::array<int32_t, KeyTableCount> t{
        Vk::Left, Vk::Right, Vk::Up,     Vk::Down,   Vk::Control, Vk::Shift, Vk::Menu,  Vk::Return, Vk::Space,
        Vk::Tab,  Vk::Back,  Vk::Insert, Vk::Delete, Vk::Home,    Vk::End,   Vk::Prior, Vk::Next};
    for (int32_t i = 0; i < 26; ++i)
        t[size_t(17 + i)] = Vk::A + i;
    for (int32_t i = 0; i < 10; ++i)
        t[size_t(43 + i)] = Vk::Digit0 + i;
    return t;
}();

const std::array<const char*, 17> KeyTableNames{
    "Arrow left", "Arrow right", "Arrow up", "Arrow down", "Control", "Shift", "Alt",     "Enter",    "Space",
    "Tab",        "Backspace",   "Insert",   "Delete",     "Home",    "End",   "Page up", "Page down"};

TGameMouse GameMouse;
TTextInput* ActiveTextInput = nullptr;
int32_t IdleMs = 0;
bool CursorHidden = false;
int32_t HiddenAtX = 0, HiddenAtY = 0;

namespace {
// Every table access goes through this check, so negative codes and codes from KeyTableSize up are
// ignored.
bool InTable(int32_t code) {
    return code >= 0 && code < KeyTableSize;
}
} // namespace

TKeyBindings KeyBindings;

// A stored index out of range falls back to defaultIndex, and 0 comes back when that is out of
// range too. For example, BoundKey(60, 4) gives KeyTable[4] = Vk::Control = 17.
int32_t BoundKey(int32_t index, int32_t defaultIndex) {
    RecordSite(13001);
    if (index < 0 || index >= KeyTableCount) index = defaultIndex;
    if (index < 0 || index >= KeyTableCount) return 0;
    return KeyTable[size_t(index)];
}

void SetKey(int32_t code, bool down) {
    RecordSite(13002);
    if (!InTable(code)) return;
    KeysNow[size_t(code)] = down ? 1 : 0;
    // The code is noted even when its state did not change. Past MaxChangedKeys codes in one tick,
    // no more are noted.
    if (ChangedKeys.size() < size_t(MaxChangedKeys)) ChangedKeys.push_back(code);
}

bool IsKeyDown(int32_t code) {
    return InTable(code) && KeysNow[size_t(code)] != 0;
}

// True only from the press until the next EndTick, because EndTick then copies the down state into
// KeysBefore.
bool IsNewPress(int32_t code) {
    return InTable(code) && KeysNow[size_t(code)] != 0 && KeysBefore[size_t(code)] == 0;
}

bool AnyNewPress() {
    RecordSite(13003);
    for (int32_t code : ChangedKeys)
        if (IsNewPress(code)) return true;
    return false;
}

// Runs after the tick has read its input. Only the noted codes are copied, so the work depends on
// the events and not on the table's size.
void EndTick() {
    RecordSite(13004);
    for (int32_t code : ChangedKeys)
        KeysBefore[size_t(code)] = KeysNow[size_t(code)];
    ChangedKeys.clear();
    // Both tables are cleared for the wheel, so one notch is down and newly pressed for exactly
    // one tick. If KeysBefore kept the 1, the next notch would not count as a new press.
    for (int32_t wheel : {KeyWheelUp, KeyWheelDown})
        KeysNow[size_t(wheel)] = KeysBefore[size_t(wheel)] = 0;
}

// Used when keys must not carry over: there is no previous state left, so nothing reads as held.
void ClearKeys() {
    RecordSite(13005);
    KeysNow.fill(0);
    KeysBefore.fill(0);
    ChangedKeys.clear();
}

// The position becomes relative to the view's top-left corner, and the old position moves to PrevX
// and PrevY. The button states come from the shift bits alone.
void MouseEvent(int32_t x, int32_t y, uint32_t shift, const TMouseView& view) {
    RecordSite(13006);
    TGameMouse& m = GameMouse;
    m.PrevX = m.X;
    m.PrevY = m.Y;
    m.X = x - view.ViewLeft;
    m.Y = y - view.ViewTop;
    m.XF = float(m.X);
    m.YF = float(m.Y);
    m.LeftDown = (shift & ShiftLeftButton) != 0;
    m.RightDown = (shift & ShiftRightButton) != 0;
}

void UpdateGameMouse(int32_t ticksRun, const TMouseView& view) {
    RecordSite(13007);
    TGameMouse& m = GameMouse;
    // A negative tick count adds nothing. Any movement since the last frame starts the count
    // again.
    if (m.X == m.PrevX && m.Y == m.PrevY)
        m.StillTicks += ticksRun > 0 ? ticksRun : 0;
    else
        m.StillTicks = 0;
    // Capped at 300 so the count cannot overflow. Still holds only at the cap: for example, three
    // frames of 100 ticks each reach 300, and Still becomes true.
    if (m.StillTicks > 300) m.StillTicks = 300;
    m.Still = m.StillTicks > 299;
    m.PrevX = m.X;
    m.PrevY = m.Y;
    // A view with no area (a minimized window) keeps the last world point.
    if (view.ViewWidth < 1 || view.ViewHeight < 1) return;
    const TBox2& r = view.PlayRect;
    // The view is mapped linearly onto PlayRect. With Left 0, Right 2000, ViewWidth 800 and X 400,
    // wx is 0 + 2000·400/800 = 1000.
    double wx = double(r.Left) + double(r.Right - r.Left) * m.X / view.ViewWidth;
    double wy = double(r.Top) + double(r.Bottom - r.Top) * m.Y / view.ViewHeight;
    // Non-finite or huge results leave the last world point in place. Within ±2e9 the rounded
    // value fits an int32_t.
    if (!std::isfinite(wx) || !std::isfinite(wy) || std::fabs(wx) > 2e9 || std::fabs(wy) > 2e9) return;
    m.WorldX = int32_t(std::lround(wx));
    m.WorldY = int32_t(std::lround(wy));
    m.WorldXF = float(m.WorldX);
    m.WorldYF = float(m.WorldY);
}

bool WindowToPixels(int32_t x, int32_t y, int32_t windowW, int32_t windowH, int32_t pixelW, int32_t pixelH,
                    int32_t& outX, int32_t& outY) {
    if (windowW < 1 || windowH < 1 || pixelW < 1 || pixelH < 1) return false;
    // The 64-bit product cannot overflow. For example, x 640 in a 1280-wide window with 2560
    // pixels gives 640·2560/1280 = 1280.
    outX = int32_t(int64_t(x) * pixelW / windowW);
    outY = int32_t(int64_t(y) * pixelH / windowH);
    return true;
}

void TypeCharacter(uint32_t ch) {
    RecordSite(13008);
    TTextInput* input = ActiveTextInput;
    if (!input) return;
    // Enter, Backspace (EraseCharacter handles it), other control characters, DEL and code points
    // beyond 0xFFFF are refused. Text holds one UTF-16 unit per character.
    if (ch == 13 || ch == 8 || ch < 32 || ch == 127 || ch > 0xFFFF) return;
    if (ch >= 0xD800 && ch <= 0xDFFF) return; // lone surrogate halves are no characters
    // A name cannot start with a space.
    if (ch == ' ' && input->Text.empty()) return;
    input->Text.push_back(char16_t(ch));
    // A negative MaxLength means no limit. When the text is already full, the character just
    // appended is cut off again.
    if (input->MaxLength >= 0 && input->Text.size() > size_t(input->MaxLength))
        input->Text.resize(size_t(input->MaxLength));
}

bool EraseCharacter() {
    RecordSite(13009);
    if (!ActiveTextInput || ActiveTextInput->Text.empty()) return false;
    ActiveTextInput->Text.pop_back();
    return true;
}

bool UpdateCursorIdle(int32_t lagMs, int32_t mouseX, int32_t mouseY) {
    RecordSite(13010);
    // Non-positive lag is ignored. The count stops growing at one billion, so it cannot overflow.
    if (lagMs > 0 && IdleMs < 1000000000) IdleMs += lagMs;
    if (IdleMs >= CursorHideMs) {
        // The position is recorded once, when the cursor hides. NoteMouseMove measures the
        // distance from it.
        if (!CursorHidden) {
            CursorHidden = true;
            HiddenAtX = mouseX;
            HiddenAtY = mouseY;
        }
    } else {
        // Shown again once NoteMouseMove has reset IdleMs.
        CursorHidden = false;
    }
    return CursorHidden;
}

void NoteMouseMove(int32_t x, int32_t y) {
    RecordSite(13011);
    // The differences are taken in 64 bits so extreme coordinates cannot overflow. For example, a
    // move from (10,10) to (111,10) is 101 pixels and resets the idle time.
    if (std::abs(int64_t(x) - HiddenAtX) > 100 || std::abs(int64_t(y) - HiddenAtY) > 100) IdleMs = 0;
}

void ResetInputState() {
    ClearKeys();
    KeyBindings = DefaultKeyBindings;
    // The capacity covers the cap SetKey keeps, so noting changed keys never reallocates.
    ChangedKeys.reserve(size_t(MaxChangedKeys));
    GameMouse = TGameMouse{};
    ActiveTextInput = nullptr;
    IdleMs = 0;
    CursorHidden = false;
    HiddenAtX = HiddenAtY = 0;
}
