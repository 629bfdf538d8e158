// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a private Xvfb for the window tests when no X server is at hand,
// and stops it afterwards. Tests skip with a message when none can be started.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>
#include <utility>

class TXvfbEnvironment : public ::testing::Environment {
  public:
    // The private server's screen, "WxHxDEPTH".
    explicit TXvfbEnvironment(std::string screen = "640x480x24") : Screen(std::move(screen)) {}
    void SetUp() override;
    void TearDown() override;
    static bool Available() { return !Why().empty() ? false : HaveDisplay(); }
    static const std::string& Why();

  private:
    static bool& HaveDisplay();
    pid_t Server = -1;
    std::string Screen;
};
