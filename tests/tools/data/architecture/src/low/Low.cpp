// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Low.h"
#include "low/Low.h"
#include <vector>
