// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "../high/High.h"
#include <low/Low.h>
# include "low/Low.h"
#include "high/deep/Deep.h"
#include FT_FREETYPE_H
#include "low/Iface.h"
