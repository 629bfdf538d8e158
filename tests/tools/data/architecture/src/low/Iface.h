// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An interface of the low library that reaches up.
#pragma once
#include "high/High.h"
