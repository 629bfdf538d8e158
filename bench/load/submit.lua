-- SPDX-FileCopyrightText: The Rollix developers
-- SPDX-License-Identifier: GPL-3.0-or-later
-- wrk: the game's submissions, each of one of 1000 players with a 2-minute
-- best that grows, and its check value (the player id less the round length
-- and the score).
local n = 0
request = function()
  n = n + 1
  local player = 1000 + n % 1000
  local score = 100 + n
  local check = player - 12000 - score
  local body = "ver=L1.14&name=80%2C" .. (48 + n % 10) .. "%2C&playerid=" .. player ..
    "&records=Zestars.map~12000%3E" .. score .. "~&crt=" .. check .. "&info=1024~768~32~0~0&lang=101%2C"
  return wrk.format("POST", "/submit.asp", {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end
