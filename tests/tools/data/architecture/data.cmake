# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
set(ROLLIX_LIBRARIES "rollix_low;rollix_high")
set(ROLLIX_RANK_rollix_low 0)
set(ROLLIX_STEMS_rollix_low "low/Low;low/Paths")
set(ROLLIX_RANK_rollix_high 1)
set(ROLLIX_STEMS_rollix_high "high/High;high/deep/Deep")
