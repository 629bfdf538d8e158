// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The recipe readers' JSON parse, shared by the sound and the music tools.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// Parses a file's text, refusing a field written twice in one object (the
// later would silently stand for both); twin names the first such field.
template <typename TJson> TJson ParseRefusingTwins(const std::string& text, std::string& twin) {
    std::vector<std::vector<std::string>> open;
    const auto watch = [&](int, typename TJson::parse_event_t event, TJson& parsed) {
        if (event == TJson::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == TJson::parse_event_t::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == TJson::parse_event_t::key && !open.empty()) {
            const std::string key = parsed.template get<std::string>();
            if (std::find(open.back().begin(), open.back().end(), key) != open.back().end()) {
                if (twin.empty()) twin = key;
            } else {
                open.back().push_back(key);
            }
        }
        return true;
    };
    return TJson::parse(text, watch);
}
