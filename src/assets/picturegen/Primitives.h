// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The primitives recipes draw pictures with, each reading its own fields
// (see Recipes.h). The orb is drawn by Recipes.cpp from its sign's shapes.
#pragma once

#include "assets/picturegen/Recipes.h"

// Gems: "gem" (a round cut from the front: size, dark, light) and "diamond"
// (a brilliant cut from the side: dark, light, size: 128 pixels unless given).
TGeneratedPicture DrawGem(TRecipeFields& f);
TGeneratedPicture DrawDiamond(TRecipeFields& f);

// Ground fills, tileable: "ground" (noise lit as a height field with small
// things scattered over it: dark, light, seed, scatter "shells" or "leaves",
// scatter cell, scatter size, scatter seed), "swirl fill" (deep, honey, gloss,
// seed), "brushed fill" (dark, light, seed), "layered fill" (dark, light,
// seed), "puff fill" (shade, lit, warm, seed).
TGeneratedPicture DrawGround(TRecipeFields& f);
TGeneratedPicture DrawSwirlFill(TRecipeFields& f);
TGeneratedPicture DrawBrushedFill(TRecipeFields& f);
TGeneratedPicture DrawLayeredFill(TRecipeFields& f);
TGeneratedPicture DrawPuffFill(TRecipeFields& f);

// Border bands, the outer edge at the top: "blade band" (base, rim, seed),
// "drip band" (rim, body, seed), "puff band" (shade, lit).
TGeneratedPicture DrawBladeBand(TRecipeFields& f);
TGeneratedPicture DrawDripBand(TRecipeFields& f);
TGeneratedPicture DrawPuffBand(TRecipeFields& f);

// Plants and landmarks. The "toadstool" takes its cap's colours: shade,
// lit, spot and spot shade (red with white spots unless given).
TGeneratedPicture DrawCattails(TRecipeFields& f);
TGeneratedPicture DrawReedStalks(TRecipeFields& f);
TGeneratedPicture DrawKelp(TRecipeFields& f);
TGeneratedPicture DrawCoral(TRecipeFields& f);
TGeneratedPicture DrawBeachPalm(TRecipeFields& f);
TGeneratedPicture DrawLeaningPalm(TRecipeFields& f);
TGeneratedPicture DrawToadstool(TRecipeFields& f);
TGeneratedPicture DrawCrystals(TRecipeFields& f);

// Figures and signs: "beetle" and "talking flower" (frame 1 eyes open, 2
// half shut, 3 shut, 4 talking), "flying fish", "wings", "diving helmet",
// "warning sign", "rainbow", "quest arrow", "star slot", "word sign" (word,
// paint, font: a TrueType file, the default sign font unless given) and
// "page veil".
TGeneratedPicture DrawBeetle(TRecipeFields& f);
TGeneratedPicture DrawFlyingFish(TRecipeFields& f);
TGeneratedPicture DrawWings(TRecipeFields& f);
TGeneratedPicture DrawDivingHelmet(TRecipeFields& f);
TGeneratedPicture DrawWarningSign(TRecipeFields& f);
TGeneratedPicture DrawRainbow(TRecipeFields& f);
TGeneratedPicture DrawQuestArrow(TRecipeFields& f);
TGeneratedPicture DrawStarSlot(TRecipeFields& f);
TGeneratedPicture DrawTalkingFlower(TRecipeFields& f);
TGeneratedPicture DrawWordSign(TRecipeFields& f);
TGeneratedPicture DrawPageVeil(TRecipeFields& f);
