// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "LevelSource.h"

#include "assets/ByteStream.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"
#include "effects/DropEmitter.h"
#include "effects/ParticleTracks.h"
#include "gameplay/Boost.h"
#include "gameplay/LevelBoosts.h"
#include "level/Level.h"
#include "level/OutlineCurves.h"
#include "vecmath/VecMath.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

using nlohmann::json;

namespace {

// The menu pages a gate may open: 1 players, 2 settings, 3 exit, 4 web
// pages, 5 the level choice. A gate keeps its page in the int32 at this
// offset of its type block (0: an ordinary gate).
constexpr int32_t MenuPageCount = 5;
// Gates keep the menu page as an int32 starting at byte 12 of the type block. Switches D, E and F
// also write bytes 12, 13 and 14, so ReadBoosts refuses a menuPage when those switches are set,
// and ReadMenuPage writes the page here with SetBlockInt.
constexpr int32_t MenuPageOffset = 12;
// The layer a page shows behind itself.
int32_t MenuPageLayer(int32_t page) {
    // Pages 1 to 4 share background layer 2; only page 5, the level choice, uses layer 3.
    // ReadMenuPage checks that this layer exists and starts hidden before it stores the page.
    return page == 5 ? 3 : 2;
}

// A fault in the source: the message already names the place.
struct TSourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where in the source a value is read from, for the messages.
class TPlace {
  public:
    // Source is held by reference, so the name passed in must outlive the place. Every place here
    // is built from the file name or from another place's Source, and those live through the whole
    // compile call.
    TPlace(const std::string& source, std::string object) : Source(source), Object(std::move(object)) {}

    // The message joins source, object, field and problem with colons, as in: lvl.json: sounds[2]
    // "drip": far: must not be below "near". It is thrown as TSourceError, which
    // CompileLevelSource catches and returns as the error text.
    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw TSourceError(Source + ": " + Object + ": " + field + ": " + what);
    }

    // Fails with "missing" when the field is absent. It also fails when o is not an object at all,
    // so callers may pass any JSON value without checking its kind first.
    const json& Need(const json& o, const char* field) const {
        if (!o.is_object() || !o.contains(field)) Fail(field, "missing");
        return o.at(field);
    }

    // An absent field returns the fallback without any check. A present one must be a JSON number,
    // integer or float. The finiteness test runs after narrowing to float: 1e39 is a finite double
    // but becomes infinity as a float, so it is rejected.
    float Number(const json& o, const char* field, float fallback, bool required = false) const {
        if (!o.is_object() || !o.contains(field)) {
            if (required) Fail(field, "missing");
            return fallback;
        }
        const json& v = o.at(field);
        if (!v.is_number()) Fail(field, "expected a number");
        // The level stores single floats: a value beyond their range is no number there.
        const double d = v.get<double>();
        if (!std::isfinite(float(d))) Fail(field, "expected a finite number");
        return float(d);
    }

    // A JSON value written as 2.0 is a float in nlohmann's model, so it fails the whole-number
    // test even though its value is whole. The value is read as int64 and range-checked, so
    // 3000000000 gives "out of range" rather than wrapping.
    int32_t Integer(const json& o, const char* field, int32_t fallback, bool required = false) const {
        if (!o.is_object() || !o.contains(field)) {
            if (required) Fail(field, "missing");
            return fallback;
        }
        const json& v = o.at(field);
        if (!v.is_number_integer()) Fail(field, "expected a whole number");
        const int64_t i = v.get<int64_t>();
        if (i < INT32_MIN || i > INT32_MAX) Fail(field, "out of range");
        return int32_t(i);
    }

    // Unlike the other readers, Flag has no required form: an absent flag always yields the
    // fallback. Numbers such as 0 or 1 are refused, because only JSON true and false count.
    bool Flag(const json& o, const char* field, bool fallback) const {
        if (!o.is_object() || !o.contains(field)) return fallback;
        const json& v = o.at(field);
        if (!v.is_boolean()) Fail(field, "expected true or false");
        return v.get<bool>();
    }

    // Same pattern as Number: an absent field gives the fallback unless it is required. A present
    // field must be a JSON string, and an empty string is accepted here. Callers that need a
    // non-empty text test for that themselves.
    std::string Text(const json& o, const char* field, const std::string& fallback,
                     bool required = false) const {
        if (!o.is_object() || !o.contains(field)) {
            if (required) Fail(field, "missing");
            return fallback;
        }
        const json& v = o.at(field);
        if (!v.is_string()) Fail(field, "expected a text");
        return v.get<std::string>();
    }

    // Takes the field name as a std::string so callers can pass nested paths such as
    // "outline[3].at" for the message. It needs exactly two numbers, each finite once narrowed to
    // float.
    TVec2 Point(const json& v, const std::string& field) const {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            Fail(field, "expected a point [x, y]");
        const double x = v[0].get<double>(), y = v[1].get<double>();
        if (!std::isfinite(float(x)) || !std::isfinite(float(y))) Fail(field, "expected a finite point");
        return {float(x), float(y)};
    }

    // The named-field form of Point. An absent field gives the fallback, or fails when required; a
    // present one is parsed by Point under the same field name.
    TVec2 PointField(const json& o, const char* field, TVec2 fallback, bool required = false) const {
        if (!o.is_object() || !o.contains(field)) {
            if (required) Fail(field, "missing");
            return fallback;
        }
        return Point(o.at(field), field);
    }

    // An outline point: [x, y], a corner; or {"at": [x, y], "in": [dx, dy],
    // "out": [dx, dy]} with the handles of the curves to the previous and
    // the next point, relative to it (either may be left out); or
    // {"at": [x, y], "smooth": true}, handles along its neighbours' line.
    TOutlineNode OutlineNode(const json& v, const std::string& field) const {
        // A node starts with no handles and not smooth. A bare value that is not an object must be
        // an [x, y] pair and becomes a sharp corner.
        TOutlineNode node;
        if (!v.is_object()) {
            node.At = Point(v, field);
            return node;
        }
        // Every key is checked before any is read, so a misspelt "smoth" is reported as an unknown
        // field under its full path. It is not silently ignored.
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key() != "at" && it.key() != "in" && it.key() != "out" && it.key() != "smooth")
                Fail(field + "." + it.key(), "unknown field; a point has at, in, out or smooth");
        if (!v.contains("at")) Fail(field + ".at", "missing");
        // "at" was checked above on purpose: on a const json, operator[] with a missing key is not
        // allowed, while in and out are read only after contains tests.
        node.At = Point(v["at"], field + ".at");
        node.HasIn = v.contains("in");
        node.HasOut = v.contains("out");
        if (node.HasIn) node.In = Point(v["in"], field + ".in");
        if (node.HasOut) node.Out = Point(v["out"], field + ".out");
        if (v.contains("smooth")) {
            if (!v["smooth"].is_boolean()) Fail(field + ".smooth", "expected true or false");
            node.Smooth = v["smooth"].get<bool>();
            // Only a true smooth flag clashes with handles. "smooth": false together with "in" or
            // "out" is accepted, and the given handles are kept.
            if (node.Smooth && (node.HasIn || node.HasOut))
                Fail(field + ".smooth", "a smooth point makes its own handles; leave out in and out");
        }
        return node;
    }

    // The outline with its curves flattened into straight pieces.
    std::vector<TVec2> Outline(const json& o, const char* field) const {
        // Each node is parsed with its index in the path, such as "outline[4].in". The three-point
        // minimum is tested only after all nodes have parsed, so a bad node is reported before a
        // short list.
        const json& v = Need(o, field);
        if (!v.is_array()) Fail(field, "expected a list of points");
        std::vector<TOutlineNode> nodes;
        for (size_t i = 0; i < v.size(); ++i)
            nodes.push_back(OutlineNode(v[i], std::string(field) + "[" + std::to_string(i) + "]"));
        if (nodes.size() < 3) Fail(field, "an outline needs at least 3 points");
        TFlattenResult flat = FlattenOutline(nodes);
        // FlattenOutline reports the node at fault, or a negative Node when the fault belongs to
        // the whole outline. That choice decides whether the message names "outline" or, for
        // example, "outline[2]".
        if (!flat.Error.empty())
            Fail(flat.Node < 0 ? std::string(field)
                               : std::string(field) + "[" + std::to_string(flat.Node) + "]",
                 flat.Error);
        return std::move(flat.Points);
    }

    // A colour of 0..255 values: [r, g, b] or [r, g, b, a].
    TRgba Colour(const json& o, const char* field, TRgba fallback) const {
        // An absent field gives the fallback. [r, g, b] leaves alpha at its starting value 255, so
        // [10, 20, 30] becomes {10, 20, 30, 255}. Each part must be a JSON integer from 0 to 255.
        if (!o.is_object() || !o.contains(field)) return fallback;
        const json& v = o.at(field);
        if (!v.is_array() || v.size() < 3 || v.size() > 4)
            Fail(field, "expected a colour [r, g, b] or [r, g, b, a]");
        uint8_t c[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number_integer() || v[i].get<int64_t>() < 0 || v[i].get<int64_t>() > 255)
                Fail(field, "colour parts are whole numbers 0..255");
            c[i] = uint8_t(v[i].get<int64_t>());
        }
        return {c[0], c[1], c[2], c[3]};
    }

    std::array<float, 4> FloatColour(const json& o, const char* field, std::array<float, 4> fallback) const {
        if (!o.is_object() || !o.contains(field)) return fallback;
        // The presence check above means Colour never uses its {} fallback here. Each 0..255 part
        // is divided by 255, so 51 becomes 0.2 and [255, 0, 0] becomes {1, 0, 0, 1}.
        const TRgba c = Colour(o, field, {});
        return {float(c.R) / 255.0f, float(c.G) / 255.0f, float(c.B) / 255.0f, float(c.A) / 255.0f};
    }

    TMyTexture* Texture(const json& o, const char* field, bool required = true) const {
        // With required false, an absent field returns nullptr and callers test for it. With
        // required true (the default), an absent field fails as "missing" through Text. A name
        // that TexLib does not know, or whose texture does not exist, fails either way.
        if (!required && (!o.is_object() || !o.contains(field))) return nullptr;
        const std::string name = Text(o, field, "", true);
        TMyTexture* t = TexLib.TextureByName(name);
        if (!t || !t->Exists) Fail(field, "unknown texture \"" + name + "\"");
        return t;
    }

    // A field the reader does not know is most likely a misspelt one.
    void Only(const json& o, std::initializer_list<const char*> fields) const {
        // Copies the brace list into a vector so both forms share one checker. The named field
        // tables above are vectors and use the second overload directly.
        Only(o, std::vector<const char*>(fields));
    }
    void Only(const json& o, const std::vector<const char*>& fields) const {
        // Only also serves as the object-ness test for its callers. For example, ReadLight passes
        // a boost's "light" value unchecked, and a list there fails as "(object): expected an
        // object".
        if (!o.is_object()) Fail("(object)", "expected an object");
        // The scan stops at the first key in no list, and the message names that key as the field.
        // Key order follows nlohmann's default object, which sorts keys, not the order in the
        // file.
        for (auto it = o.begin(); it != o.end(); ++it)
            if (std::none_of(fields.begin(), fields.end(), [&](const char* f) { return it.key() == f; }))
                Fail(it.key(), "unknown field");
    }

    // A whole number within lo … hi.
    int32_t IntegerIn(const json& o, const char* field, int32_t fallback, int32_t lo, int32_t hi) const {
        // An absent field returns the fallback without checking it against lo and hi. Bounds are
        // inclusive, so IntegerIn(..., 0, 3) accepts 0, 1, 2 and 3.
        if (!o.is_object() || !o.contains(field)) return fallback;
        const int32_t v = Integer(o, field, fallback);
        if (v < lo || v > hi) Fail(field, "must be " + std::to_string(lo) + ".." + std::to_string(hi));
        return v;
    }

    // An angle given in degrees, in radians; the fallback is in radians.
    float Degrees(const json& o, const char* field, float fallback) const {
        // A given value of 90 becomes about 1.5708. An absent field returns the fallback
        // unchanged, which is why the fallback must already be in radians.
        if (!o.is_object() || !o.contains(field)) return fallback;
        return float(double(Number(o, field, 0.0f)) * DegToRad);
    }

    // A number that is 0 or more.
    float NotNegative(const json& o, const char* field, float fallback) const {
        // A given value must be 0 or more, so -0.5 fails. An absent field returns the fallback
        // without that check.
        if (!o.is_object() || !o.contains(field)) return fallback;
        const float v = Number(o, field, fallback);
        if (v < 0) Fail(field, "must be 0 or more");
        return v;
    }

    // A pair of whole numbers [a, b] with lo <= a <= b <= hi.
    std::array<int32_t, 2> Span(const json& o, const char* field, std::array<int32_t, 2> fallback, int32_t lo,
                                int32_t hi) const {
        // Both ends must be JSON integers. With lo 0 and hi 10, [3, 7] passes, [7, 3] fails
        // because from is above to, and [3, 11] fails because 11 is above hi.
        if (!o.is_object() || !o.contains(field)) return fallback;
        const json& v = o.at(field);
        if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer())
            Fail(field, "expected [from, to] whole numbers");
        const int64_t a = v[0].get<int64_t>(), b = v[1].get<int64_t>();
        if (a < lo || b > hi || a > b)
            Fail(field, "expected " + std::to_string(lo) + " <= from <= to <= " + std::to_string(hi));
        return {int32_t(a), int32_t(b)};
    }

    // A box [left, top, right, bottom] of finite numbers.
    TBox2 Box(const json& o, const char* field, TBox2 fallback) const {
        // Only the count and finiteness are tested here. Callers that need right beyond left and
        // bottom beyond top, such as animation frames, check that themselves.
        if (!o.is_object() || !o.contains(field)) return fallback;
        const json& v = o.at(field);
        if (!v.is_array() || v.size() != 4 ||
            !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); }))
            Fail(field, "expected [left, top, right, bottom]");
        float b[4];
        for (size_t k = 0; k < 4; ++k) {
            b[k] = float(v[k].get<double>());
            if (!std::isfinite(b[k])) Fail(field, "expected finite numbers");
        }
        return {b[0], b[1], b[2], b[3]};
    }

    // An absent list returns a reference to one static empty array, so callers can iterate at once
    // without a presence test. A present value that is not an array fails.
    const json& List(const json& o, const char* field) const {
        static const json empty = json::array();
        if (!o.is_object() || !o.contains(field)) return empty;
        const json& v = o.at(field);
        if (!v.is_array()) Fail(field, "expected a list");
        return v;
    }

    // A reference, not a copy; see the constructor. Object is a copy, because callers build it
    // from temporaries such as ItemName results.
    const std::string& Source;
    std::string Object;
};

// The keys each kind of source object takes; the field test and the
// documentation follow these lists.
const std::vector<const char*> SkyFields = {"top",    "bottom", "parallax", "moon",
                                            "clouds", "stars",  "sprites"};
const std::vector<const char*> MoonFields = {"texture",    "at",    "scale",     "colour",    "glow",
                                             "glowColour", "angle", "glowScale", "glowBehind"};
const std::vector<const char*> CloudFields = {"texture", "speed",      "colour",     "scale",
                                              "angle",   "morphPower", "morphSpeed", "colour2"};
const std::vector<const char*> StarFields = {"texture", "perTile", "size", "colour", "colour2"};
const std::vector<const char*> SpriteFields = {"textures", "size", "colour", "colour2", "count"};
const std::vector<const char*> FogFields = {"layer", "texture", "colour",     "colour2",    "parallax",
                                            "speed", "angle",   "morphPower", "morphSpeed", "scale"};
const std::vector<const char*> LayerFields = {"lowest", "parallax", "light",
                                              "hidden", "flicker",  "characterLight"};
const std::vector<const char*> LayerFlickerFields = {"layer", "colour2", "min", "random"};
const std::vector<const char*> TerrainFields = {"name",  "outline", "texture", "layer",   "collide",
                                                "slide", "glue",    "spikes",  "maxEdge", "border"};
const std::vector<const char*> BorderFields = {"texture", "width", "shift", "stretch"};
const std::vector<const char*> DecorationFields = {"name", "texture", "box", "layer", "outlineStep", "grid"};
const std::vector<const char*> WaterFields = {"name",   "seed",      "outline",      "top",
                                              "bottom", "bubbles",   "acid",         "spouts",
                                              "splash", "splashEnd", "acidStrength", "lightLayer"};
const std::vector<const char*> SpoutFields = {"at", "rate", "spread", "direction", "speed", "push"};
const std::vector<const char*> CharacterFields = {
    "name", "at",        "figure",  "player", "colour",    "layer", "altLayer",   "grip",
    "glue", "acidProof", "respawn", "popIn",  "meshStyle", "wind",  "rollSounds", "material"};
const std::vector<const char*> MaterialFields = {"blend", "texture", "lit"};
const std::vector<const char*> RollSoundFields = {"body", "sound", "speed", "volume", "pitch", "interval"};
const std::vector<const char*> QuestFields = {
    "name",         "kind",     "giver",          "zone",      "target",       "autoStart",        "after",
    "onGiverDeath", "reward",   "show",           "hide",      "keepChecking", "brightArrows",     "noArrows",
    "notForGate",   "gateHint", "acidProofGiver", "particles", "speeches",     "restartAnimations"};
const std::vector<const char*> SpeechFields = {"animation",    "object",        "character", "onStart",
                                               "onCompletion", "afterPrevious", "next"};
const std::vector<const char*> WindFields = {
    "name",       "from",         "to",           "cone",   "strength",        "shape",
    "animation",  "frames",       "inner",        "omni",   "playerTriggered", "wholeBody",
    "onDelay",    "offDelay",     "followsBoost", "active", "particles",       "followsPlayer",
    "needsBoost", "pushesBodies", "brake"};
const std::vector<const char*> LightFields = {"name",   "at",    "colour", "radius", "height",
                                              "layers", "cycle", "flash",  "boost",  "directional"};
const std::vector<const char*> LightCycleFields = {"colours", "min", "random", "sequential"};
const std::vector<const char*> LightFlashFields = {"times", "startPhase"};
const std::vector<const char*> BoostFields = {
    "name",          "type",          "points",      "sound",       "shape",        "target",   "param1",
    "param2",        "keyItem",       "autoUse",     "requiredKey", "minPoints",    "menuPage", "duration",
    "switches",      "activation",    "group",       "respawn",     "startsHidden", "uses",     "links",
    "questCount",    "flash",         "tint",        "tintBlend",   "showSound",    "voice",    "light",
    "takeSoundSlot", "showSoundSlot", "lightColour", "rampTicks"};
const std::vector<const char*> SoundFields = {
    "name",  "sample", "at",     "near",        "far",   "volume",      "pitch", "nearPitch", "farPitch",
    "depth", "loop",   "wobble", "randomPitch", "boost", "followBoost", "pause", "disabled",  "keepHome"};
const std::vector<const char*> AnimationFields = {"name",           "object",  "minDuration",
                                                  "randomDuration", "linear",  "randomOrder",
                                                  "curvedPaths",    "waiting", "frames"};
const std::vector<const char*> AnimationFrameFields = {"offset", "box"};
const std::vector<const char*> EmitterFields = {"name",
                                                "at",
                                                "span",
                                                "velocity",
                                                "sizeMin",
                                                "sizeMax",
                                                "sizeChange",
                                                "spread",
                                                "speedSpread",
                                                "startColour",
                                                "endColour",
                                                "nearWater",
                                                "interval",
                                                "intervalRandom",
                                                "contacts",
                                                "push",
                                                "hitChance",
                                                "bounceMin",
                                                "bounceMax",
                                                "dent",
                                                "texture",
                                                "bounceLoss",
                                                "bounceBack",
                                                "fadeInStep",
                                                "fadeOutStep",
                                                "gravity",
                                                "carry",
                                                "steerTrack",
                                                "randomSteerStart",
                                                "speedTrack",
                                                "drawStyle",
                                                "velocityFactor",
                                                "burst",
                                                "object",
                                                "drawBehind",
                                                "waterImpact",
                                                "emissionMode",
                                                "fireOnShow",
                                                "fireOnHide",
                                                "fireOnLightUp",
                                                "fireAtStart",
                                                "fireOnEffectEnd",
                                                "fireOnDeath",
                                                "carriedOff",
                                                "carriedOn",
                                                "stateOff",
                                                "stateOn",
                                                "layer",
                                                "boost",
                                                "terrain",
                                                "bounceSound",
                                                "waterSound",
                                                "contactSound",
                                                "emitSound",
                                                "bounceSoundSlot",
                                                "waterSoundSlot",
                                                "contactSoundSlot",
                                                "emitSoundSlot",
                                                "cycling",
                                                "startsOff",
                                                "on",
                                                "off",
                                                "initialPhase",
                                                "wind",
                                                "ownWindOnly",
                                                "playerWinds",
                                                "windFactor",
                                                "windBox",
                                                "character",
                                                "goalBox",
                                                "goalCount",
                                                "followCarrier",
                                                "collisionQuest",
                                                "releaseQuest",
                                                "whileAnimation",
                                                "source",
                                                "rateMode",
                                                "rateStart",
                                                "rate",
                                                "activationDistance",
                                                "caption"};
const std::vector<const char*> CaptionFields = {"text", "hold", "colour", "onFire"};

// Gives "boosts[3]" or, when the item has a string name, "boosts[3] \"door\"". Non-object items
// still get a place name, so the Only check that follows can report them.
std::string ItemName(const char* section, size_t i, const json& item) {
    std::string name = std::string(section) + "[" + std::to_string(i) + "]";
    if (item.is_object() && item.contains("name") && item["name"].is_string())
        name += " \"" + item["name"].get<std::string>() + "\"";
    return name;
}

// The four splines of a box, a third of each side as handles.
void BoxOutline(TBox2 b, TOutline& shape) {
    // The handles are a third of each side, so the splines run straight. For the box 0, 0, 30, 60,
    // a is 10 and c is 20, and the top spline runs from (0, 0) with handle (10, 0) to (30, 0) with
    // handle (-10, 0).
    const float a = (b.Right - b.Left) / 3, c = (b.Bottom - b.Top) / 3;
    // The splines go top, right, bottom, left. Each ends where the next begins, so the four close
    // into a clockwise ring on a y-down screen.
    shape[0].CopyShape(TSpline::CreateFromPoints({b.Left, b.Top}, {a, 0}, {b.Right, b.Top}, {-a, 0}));
    shape[1].CopyShape(TSpline::CreateFromPoints({b.Right, b.Top}, {0, c}, {b.Right, b.Bottom}, {0, -c}));
    shape[2].CopyShape(TSpline::CreateFromPoints({b.Right, b.Bottom}, {-a, 0}, {b.Left, b.Bottom}, {a, 0}));
    shape[3].CopyShape(TSpline::CreateFromPoints({b.Left, b.Bottom}, {0, -c}, {b.Left, b.Top}, {0, c}));
}

// The four splines of an object frame the box of its outline, so the mesh
// is shown as drawn.
void FrameWithBox(TSplineObj& o, TBox2 b) {
    // Both the live splines and the base splines get the same box. Each set is linked as a ring of
    // four after its shapes are in place.
    BoxOutline(b, o.Splines);
    LinkRing(o.Splines.data(), 4);
    for (size_t i = 0; i < 4; ++i)
        o.BaseSplines[i].CopyShape(o.Splines[i]);
    LinkRing(o.BaseSplines.data(), 4);
}

void ReadHeader(const json& src, const TPlace& at, TLevel& level) {
    TLevelHeader& h = level.Header;
    // Each header field falls back on its own: the title to DefaultLevelTitle, and scores and
    // seconds to 0.
    h.LevelTitle = at.Text(src, "title", DefaultLevelTitle);
    h.TargetScore = at.Integer(src, "targetScore", 0);
    h.BonusSeconds = at.Integer(src, "bonusSeconds", 0);
    h.GravityFactor = at.Number(src, "gravity", 1.0f);
    // Written as not-above-0 so that both 0 and negative values fail. Number has already refused
    // non-finite values.
    if (!(h.GravityFactor > 0)) at.Fail("gravity", "must be above 0");
    h.NoTurbo = at.Flag(src, "noTurbo", false);
    // A scene that plays by itself (the intro, the outro): the keys do not
    // steer the character.
    h.NoPlayerControl = at.Flag(src, "noPlayerControl", false);
    // The characters keep one face and say nothing of their own.
    h.NoFaceAnimations = at.Flag(src, "noFaceAnimations", false);
    // The boosts the help screen explains, by their picture and text number.
    const json& help = at.List(src, "helpBoosts");
    // Too many entries are refused before any is read, so an eleven-entry list fails as a whole.
    if (help.size() > size_t(MaxHelpBoosts)) at.Fail("helpBoosts", "at most 10 boosts");
    for (const json& b : help) {
        // Each entry must be a whole number from 1 to 49. It is read as int32 only after that
        // range test passes.
        if (!b.is_number_integer() || b.get<int64_t>() < 1 || b.get<int64_t>() > 49)
            at.Fail("helpBoosts", "each entry is a boost number from 1 to 49");
        h.HelpBoosts.push_back(b.get<int32_t>());
    }
    // The mere presence of "camera" marks the start as taken from the file. Because the field is
    // present, PointField's fallback is never used.
    if (src.contains("camera")) {
        h.CameraFromFile = true;
        h.CameraStart = at.PointField(src, "camera", {});
    }
}

void ReadSky(const json& src, const std::string& file, TLevel& level) {
    // With no sky object, level.Sky keeps its defaults untouched. When a sky is given, each part's
    // render flag follows whether that part is present.
    if (!src.contains("sky")) return;
    const TPlace at(file, "sky");
    const json& s = src["sky"];
    at.Only(s, SkyFields);
    TMSky& sky = level.Sky;
    sky.TopColor = at.Colour(s, "top", sky.TopColor);
    sky.BottomColor = at.Colour(s, "bottom", sky.BottomColor);
    // The header keeps its own copy of the top colour, taken after any override from the source.
    level.Header.SkyTopColor = {sky.TopColor.R, sky.TopColor.G, sky.TopColor.B, sky.TopColor.A};
    sky.SkyParallax = at.Number(s, "parallax", sky.SkyParallax);
    sky.RenderMoon = s.contains("moon");
    if (sky.RenderMoon) {
        const TPlace moon(file, "sky.moon");
        const json& m = s["moon"];
        moon.Only(m, MoonFields);
        const TMyTexture* t = moon.Texture(m, "texture");
        sky.MoonTexture = t->Index;
        sky.MoonTextureName = t->Name;
        sky.MoonPos = moon.PointField(m, "at", sky.MoonPos);
        sky.MoonScale = moon.Number(m, "scale", sky.MoonScale);
        sky.MoonColor = moon.Colour(m, "colour", sky.MoonColor);
        sky.MoonAngle = moon.Degrees(m, "angle", sky.MoonAngle);
        // A glow size or placement without a glow texture fails, rather than being read and
        // ignored.
        for (const char* f : {"glowScale", "glowBehind"})
            if (m.contains(f) && !m.contains("glow")) moon.Fail(f, "only with a \"glow\"");
        sky.GlowScale = moon.NotNegative(m, "glowScale", sky.GlowScale);
        sky.GlowBehindMoon = moon.Flag(m, "glowBehind", sky.GlowBehindMoon);
        // The glow texture is optional. With none, RenderGlow is cleared and glowColour is never
        // read.
        if (const TMyTexture* g = moon.Texture(m, "glow", false)) {
            sky.RenderGlow = true;
            sky.GlowTexture = g->Index;
            sky.GlowTextureName = g->Name;
            sky.GlowColor = moon.Colour(m, "glowColour", sky.GlowColor);
        } else {
            sky.RenderGlow = false;
        }
    }
    sky.RenderClouds = s.contains("clouds");
    if (sky.RenderClouds) {
        const TPlace clouds(file, "sky.clouds");
        const json& c = s["clouds"];
        clouds.Only(c, CloudFields);
        const TMyTexture* t = clouds.Texture(c, "texture");
        sky.CloudTexture = t->Index;
        sky.CloudTextureName = t->Name;
        sky.CloudSpeed = clouds.Number(c, "speed", sky.CloudSpeed);
        sky.CloudColor = clouds.Colour(c, "colour", sky.CloudColor);
        sky.CloudColor2 = clouds.Colour(c, "colour2", sky.CloudColor2);
        // The way the clouds drift, in degrees, and how they change shape.
        sky.CloudAngle = float(double(clouds.Number(c, "angle", 0.0f)) * DegToRad);
        sky.MorphPower = clouds.Number(c, "morphPower", sky.MorphPower);
        sky.MorphSpeed = clouds.Number(c, "morphSpeed", sky.MorphSpeed);
        // The size of one cloud cell across and down, in percent: a wide
        // cloud strip wants wide cells, or it is squeezed into streaks.
        const TVec2 scale = clouds.PointField(c, "scale", {sky.ScaleX, sky.ScaleY});
        // Each part must lie in 1..10000. With no "scale" the current ScaleX and ScaleY are the
        // fallback, so the defaults must pass this test too.
        if (!(scale.X >= 1 && scale.X <= 10000 && scale.Y >= 1 && scale.Y <= 10000))
            clouds.Fail("scale", "must be 1..10000 each");
        sky.ScaleX = scale.X;
        sky.ScaleY = scale.Y;
        // Called only after speed, colours, angle, morph values and scale are all stored, so the
        // derived cloud values see the final settings.
        sky.SetCloudParams();
    }
    sky.RenderStars = s.contains("stars");
    if (sky.RenderStars) {
        const TPlace stars(file, "sky.stars");
        const json& st = s["stars"];
        stars.Only(st, StarFields);
        const TMyTexture* t = stars.Texture(st, "texture");
        sky.StarTexture = t->Index;
        sky.StarTextureName = t->Name;
        sky.StarsPerTile = stars.Integer(st, "perTile", sky.StarsPerTile);
        if (sky.StarsPerTile < 0 || sky.StarsPerTile > 1000) stars.Fail("perTile", "must be 0..1000");
        const TVec2 size = stars.PointField(st, "size", {sky.StarSizeMin, sky.StarSizeMax});
        // Written as a [smallest, largest] pair: [0, 2] passes, [3, 1] fails because largest is
        // below smallest, and a negative smallest fails.
        if (!(size.X >= 0 && size.Y >= size.X)) stars.Fail("size", "expected [smallest, largest] from 0 up");
        sky.StarSizeMin = size.X;
        sky.StarSizeMax = size.Y;
        // Each star takes a colour between these two.
        sky.StarColor1 = stars.Colour(st, "colour", sky.StarColor1);
        sky.StarColor2 = stars.Colour(st, "colour2", sky.StarColor2);
    }
    // Pictures strewn over the sky (birds, far lights), drawn from up to five textures.
    sky.RenderSprites = s.contains("sprites");
    if (sky.RenderSprites) {
        const TPlace sprites(file, "sky.sprites");
        const json& sp = s["sprites"];
        sprites.Only(sp, SpriteFields);
        const json& names = sprites.List(sp, "textures");
        // An empty list fails as well as one longer than the sprite texture slots, so a sprites
        // object must name at least one texture.
        if (names.empty() || names.size() > size_t(SkySpriteTextureCount))
            sprites.Fail("textures", "name 1 to " + std::to_string(SkySpriteTextureCount) + " textures");
        for (size_t k = 0; k < names.size(); ++k) {
            // Each name is wrapped in a one-field object so Texture can read and check it, and any
            // fault is reported under "textures".
            const TMyTexture* t = sprites.Texture(json{{"textures", names[k]}}, "textures");
            sky.SpriteTextureNames[k] = t->Name;
            sky.SpriteTextures[k] = TexLib.TextureByName(t->Name);
        }
        const TVec2 size = sprites.PointField(sp, "size", {sky.SpriteSizeMin, sky.SpriteSizeMax});
        if (!(size.X >= 0 && size.Y >= size.X))
            sprites.Fail("size", "expected [smallest, largest] from 0 up");
        sky.SpriteSizeMin = size.X;
        sky.SpriteSizeMax = size.Y;
        sky.SpriteColor1 = sprites.Colour(sp, "colour", sky.SpriteColor1);
        sky.SpriteColor2 = sprites.Colour(sp, "colour2", sky.SpriteColor2);
        // An absent count keeps SpriteCount. A given count must lie in 0..MaxSkySprites.
        sky.SpriteCount = sprites.IntegerIn(sp, "count", sky.SpriteCount, 0, MaxSkySprites);
    }
}

void CheckLayer(const TPlace& at, const TLevel& level, int32_t layer, const char* field = "layer");

// Runs after ReadLayers in CompileLevelSource, because CheckLayer needs the final layer range.
void ReadFog(const json& src, const std::string& file, TLevel& level) {
    if (!src.contains("fog")) return;
    const TPlace at(file, "fog");
    const json& f = src["fog"];
    at.Only(f, FogFields);
    TFog& fog = level.Fog;
    fog.FogOn = true;
    // The layer defaults to 0, the playing layer, which exists in every level.
    fog.FogLayer = at.Integer(f, "layer", 0);
    CheckLayer(at, level, fog.FogLayer);
    const TMyTexture* t = at.Texture(f, "texture");
    fog.FogTexture = t->Index;
    fog.FogTextureName = t->Name;
    fog.FogColor = at.FloatColour(f, "colour", fog.FogColor);
    fog.FogColor2 = at.FloatColour(f, "colour2", fog.FogColor2);
    // Parallax has a floor of 0.001: a 0 or a negative value is raised to it instead of failing.
    fog.FogParallax = std::max(0.001f, at.Number(f, "parallax", 1.0f));
    fog.FogSpeed = at.Number(f, "speed", 0.0f);
    // Like the cloud angle, an absent fog angle becomes 0 rather than the fog's earlier FogAngle.
    fog.FogAngle = float(double(at.Number(f, "angle", 0.0f)) * DegToRad);
    fog.FogMorphPower = at.Number(f, "morphPower", fog.FogMorphPower);
    fog.FogMorphSpeed = at.Number(f, "morphSpeed", fog.FogMorphSpeed);
    const TVec2 scale = at.PointField(f, "scale", {fog.FogScaleX, fog.FogScaleY});
    if (!(scale.X >= 1 && scale.X <= 10000 && scale.Y >= 1 && scale.Y <= 10000))
        at.Fail("scale", "must be 1..10000 each");
    fog.FogScaleX = scale.X;
    fog.FogScaleY = scale.Y;
}

void ReadLayers(const json& src, const std::string& file, TLevel& level) {
    const TPlace at(file, "layers");
    if (!src.contains("layers")) {
        // Without a "layers" object the level has one layer, numbered 0, with parallax 1, so every
        // layer field elsewhere must be 0.
        level.Layers.Create(0, {1.0f});
        return;
    }
    const json& l = src["layers"];
    at.Only(l, LayerFields);
    const int32_t lowest = at.Integer(l, "lowest", 0, true);
    // lowest is required and must lie in -20..0. It is the number of the first layer in the
    // parallax list.
    if (lowest > 0 || lowest < -20) at.Fail("lowest", "must be -20..0");
    const json& list = at.List(l, "parallax");
    std::vector<float> parallaxes;
    for (const json& p : list) {
        // p.get<float>() narrows the value, so a huge double becomes infinite and fails. Zero and
        // negative values fail the above-0 test.
        if (!p.is_number() || !(p.get<double>() > 0) || !std::isfinite(p.get<float>()))
            at.Fail("parallax", "expected finite numbers above 0");
        parallaxes.push_back(p.get<float>());
    }
    // Layers run from lowest up to 0, which is 1 - lowest of them: lowest -3 needs four values,
    // for layers -3, -2, -1 and 0. The check asks only for at least that many.
    if (parallaxes.size() < size_t(1 - lowest))
        at.Fail("parallax", "needs one value per layer up to layer 0");
    level.Layers.Create(lowest, parallaxes);
    // The ambient light of each layer, lowest first: far layers take a
    // dimmer, bluer light so that they recede. Layers left out stay white.
    const json& lights = at.List(l, "light");
    std::vector<std::array<float, 4>> colours;
    for (const json& c : lights)
        colours.push_back(at.FloatColour(json{{"light", c}}, "light", {1, 1, 1, 1}));
    // Colours are matched to layers from the lowest up. The first colour goes to Layers[0], which
    // is layer number lowest, and surplus colours fail.
    if (colours.size() > level.Layers.Layers.size()) at.Fail("light", "more colours than layers");
    for (size_t i = 0; i < colours.size(); ++i) {
        TLayer& layer = *level.Layers.Layers[i];
        // Both light colours are set to the same value, so a layer that later flickers starts from
        // this colour. Reset is called after the colours change.
        layer.LightColor = layer.LightColor2 = {colours[i][0], colours[i][1], colours[i][2], colours[i][3]};
        layer.Reset();
    }
    // Layers that start hidden until the game shows them (a menu page's
    // background), by number.
    const json& hidden = at.List(l, "hidden");
    for (const json& n : hidden) {
        if (!n.is_number_integer()) at.Fail("hidden", "expected layer numbers");
        const int64_t number = n.get<int64_t>();
        if (number < level.Layers.MinNumber || number > level.Layers.MaxNumber)
            at.Fail("hidden", "no such layer " + std::to_string(number));
        // Layer 0 is refused even though it is in range, because the playing layer must show from
        // the start.
        if (number == 0) at.Fail("hidden", "the playing layer cannot start hidden");
        TLayer& layer = level.Layers.LayerOf(int32_t(number));
        // Both the loaded state and the current state are cleared. ReadMenuPage later tests
        // VisibleAsLoaded to confirm that a page's background starts hidden.
        layer.VisibleAsLoaded = layer.Visible = false;
    }
    // Layers whose ambient light wanders between its colour and a second
    // one, each wander lasting "min" plus up to "random" milliseconds.
    const json& flickers = at.List(l, "flicker");
    for (size_t i = 0; i < flickers.size(); ++i) {
        const json& f = flickers[i];
        const TPlace wander(file, "layers.flicker[" + std::to_string(i) + "]");
        // Tested before Only so that a non-object entry is reported as "(entry)" under this
        // flicker's own index.
        if (!f.is_object()) wander.Fail("(entry)", "expected an object");
        wander.Only(f, LayerFlickerFields);
        const int32_t number = wander.Integer(f, "layer", 0, true);
        if (number < level.Layers.MinNumber || number > level.Layers.MaxNumber)
            wander.Fail("layer", "no such layer " + std::to_string(number));
        TLayer& layer = level.Layers.LayerOf(number);
        // A layer listed twice fails at its second entry, because the first entry has already set
        // Flicker.
        if (layer.Flicker) wander.Fail("layer", "layer " + std::to_string(number) + " flickers already");
        const TLightColor& from = layer.LightColor;
        // The default second colour is the layer's light colour as set by "light" above. That is
        // why "light" is read before "flicker". A flicker with no colour2 moves between two equal
        // colours.
        const auto to = wander.FloatColour(f, "colour2", {from[0], from[1], from[2], from[3]});
        layer.Flicker = true;
        layer.LightColor2 = {to[0], to[1], to[2], to[3]};
        // min defaults to 100 and random to 0. Both are whole numbers from 0 up.
        layer.FlickerMin = wander.IntegerIn(f, "min", 100, 0, INT32_MAX);
        layer.FlickerRandom = wander.IntegerIn(f, "random", 0, 0, INT32_MAX);
        layer.Reset();
    }
    // The layers the first character's own light shines on (the playing
    // layer alone when left out), by number.
    if (l.contains("characterLight")) {
        const json& lit = at.List(l, "characterLight");
        for (auto& layer : level.Layers.Layers)
            layer->CharacterLight = false;
        for (const json& n : lit) {
            if (!n.is_number_integer()) at.Fail("characterLight", "expected layer numbers");
            const int64_t number = n.get<int64_t>();
            if (number < level.Layers.MinNumber || number > level.Layers.MaxNumber)
                at.Fail("characterLight", "no such layer " + std::to_string(number));
            level.Layers.LayerOf(int32_t(number)).CharacterLight = true;
        }
    }
}

void CheckLayer(const TPlace& at, const TLevel& level, int32_t layer, const char* field) {
    // The valid range is MinNumber through MinNumber plus the layer count minus 1. With lowest -2
    // and four layers, that is -2 through 1.
    if (layer < level.Layers.MinNumber ||
        layer > level.Layers.MinNumber + int32_t(level.Layers.Layers.size()) - 1)
        at.Fail(field, "no such layer " + std::to_string(layer));
}

void ReadTerrain(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "terrain");
    const json& list = top.List(src, "terrain");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& t = list[i];
        const TPlace at(file, ItemName("terrain", i, t));
        at.Only(t, TerrainFields);
        std::vector<TVec2> outline = at.Outline(t, "outline");
        // A positive doubled area means the points run clockwise with y down. A counter-clockwise
        // or zero-area outline fails before any object is made.
        if (!(OutlineArea2(outline) > 0)) at.Fail("outline", "must run clockwise on the screen (y down)");
        // Each terrain piece becomes one spline object in level.ObjectWorld, with one body mesh.
        // It collides unless "collide" is false.
        auto o = std::make_unique<TSplineObj>(&level.ObjectWorld);
        o->GridMode = false;
        o->Name = at.Text(t, "name", "terrain");
        o->Layer = at.Integer(t, "layer", 0);
        CheckLayer(at, level, o->Layer);
        o->Collide = at.Flag(t, "collide", true);
        TMesh* mesh = o->AddBodyMesh();
        mesh->SetTextureIndex(at.Texture(t, "texture")->Index);
        mesh->Skidness = at.Number(t, "slide", 0.0f);
        mesh->Stickness = at.Number(t, "glue", 0.0f);
        // Slide and glue are checked only after both are read, so a bad slide is reported before a
        // bad glue.
        if (mesh->Skidness < 0 || mesh->Skidness > 1) at.Fail("slide", "must be 0..1");
        if (mesh->Stickness < 0 || mesh->Stickness > 1) at.Fail("glue", "must be 0..1");
        // The order matters: the outline is set, then cut into triangles, then subdivided. A
        // maxEdge of 0, the default, is passed to Subdivide as given.
        mesh->SetOutline(outline.data(), int32_t(outline.size()));
        if (!mesh->Triangulate()) at.Fail("outline", "crosses itself or has no ear to cut");
        mesh->Subdivide(at.Number(t, "maxEdge", 0.0f));
        // "spikes" marks every outline point of the mesh. A piece cannot be spiked along part of
        // its edge.
        if (at.Flag(t, "spikes", false))
            for (TOutlinePoint& p : mesh->OutlinePoints)
                p.Spike = 1;
        // The frame is taken from the mesh's SourceBounds, so it is only correct after the outline
        // is in the mesh. Rebuild follows the framing.
        FrameWithBox(*o, mesh->SourceBounds);
        o->Rebuild();
        // The border is read after Rebuild. Width, shift and stretch keep the object's defaults
        // when absent, while the border texture is required.
        if (t.contains("border")) {
            const TPlace band(file, at.Object + ".border");
            const json& b = t["border"];
            band.Only(b, BorderFields);
            o->BorderWidth = band.Number(b, "width", o->BorderWidth);
            o->BorderShift = band.Number(b, "shift", o->BorderShift);
            o->BorderStretch = band.Number(b, "stretch", o->BorderStretch);
            o->SetBorderTexture(band.Texture(b, "texture"));
        }
        // Terrain goes into SplineObjects first and decorations follow, in source order.
        // ObjectIndex resolves names against this combined list.
        level.SplineObjects.push_back(std::move(o));
    }
}

// A picture over a box, in a background (or any) layer; it never collides.
void ReadDecorations(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "decorations");
    const json& list = top.List(src, "decorations");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& d = list[i];
        const TPlace at(file, ItemName("decorations", i, d));
        at.Only(d, DecorationFields);
        const json& box = at.Need(d, "box");
        if (!box.is_array() || box.size() != 4) at.Fail("box", "expected [left, top, right, bottom]");
        float b[4];
        for (size_t k = 0; k < 4; ++k) {
            if (!box[k].is_number()) at.Fail("box", "expected [left, top, right, bottom]");
            // Each part must be a number and finite as a float. This box is read by hand rather
            // than through TPlace::Box.
            b[k] = box[k].get<float>();
            if (!std::isfinite(b[k])) at.Fail("box", "expected finite numbers");
        }
        // Written with negations, so zero width or zero height fails as well as inverted sides.
        if (!(b[2] > b[0]) || !(b[3] > b[1])) at.Fail("box", "right and bottom must lie beyond left and top");
        auto o = std::make_unique<TSplineObj>(&level.ObjectWorld);
        o->Name = at.Text(d, "name", "decoration");
        // The layer defaults to -1. A decoration without "layer" therefore fails CheckLayer in a
        // level whose layers begin at 0, for example one with no "layers" object.
        o->Layer = at.Integer(d, "layer", -1);
        CheckLayer(at, level, o->Layer);
        o->Collide = false;
        o->CharactersFlyThrough = true;
        o->ParticlesFlyThrough = true;
        // The mesh follows the picture's outline, traced pixel by pixel; every
        // n-th point of it keeps a large picture to a few hundred triangles.
        o->OutlineStep = at.Integer(d, "outlineStep", 1);
        // outlineStep must be 1..200. With 4, only every fourth traced outline point is kept.
        if (o->OutlineStep < 1 || o->OutlineStep > 200) at.Fail("outlineStep", "must be 1..200");
        // The cells the picture is warped with, columns and rows (10 × 10
        // unless given): a small picture that is never bent needs few.
        if (d.contains("grid")) {
            const json& g = d.at("grid");
            // A valid cell count is a JSON integer from 1 to MaxPatchCells. The same test is
            // applied to the columns and the rows.
            const auto cells = [&](size_t k) {
                return g.is_array() && g.size() == 2 && g[k].is_number_integer() &&
                       g[k].get<int64_t>() >= 1 && g[k].get<int64_t>() <= MaxPatchCells;
            };
            if (!cells(0) || !cells(1))
                at.Fail("grid", "expected [columns, rows], each 1.." + std::to_string(MaxPatchCells));
            o->GridColumns = g[0].get<int32_t>();
            o->GridRows = g[1].get<int32_t>();
        }
        // The texture is resolved before framing, and it is set after FrameWithBox and before
        // Rebuild, which is the order these steps run in.
        const int32_t texture = at.Texture(d, "texture")->Index;
        FrameWithBox(*o, {b[0], b[1], b[2], b[3]});
        o->SetGridTexture(texture, false);
        o->Rebuild();
        level.SplineObjects.push_back(std::move(o));
    }
}

void ReadWaters(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "waters");
    const json& list = top.List(src, "waters");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& w = list[i];
        const TPlace at(file, ItemName("waters", i, w));
        at.Only(w, WaterFields);
        auto water = std::make_unique<TWater>();
        // The pool is traced from its seed along the terrain when the level loads.
        const TVec2 seed = at.PointField(w, "seed", {}, true);
        water->SeedX = seed.X;
        water->RestLevel = seed.Y;
        // "outline" is optional. When given, it uses the same point forms and checks as a terrain
        // outline.
        if (w.contains("outline")) water->Outline = at.Outline(w, "outline");
        water->TopColour = at.Colour(w, "top", water->TopColour);
        water->BottomColour = at.Colour(w, "bottom", water->BottomColour);
        water->BubbleColour = at.Colour(w, "bubbles", water->BubbleColour);
        water->Acid = at.Flag(w, "acid", false);
        // How hard acid eats a body (1: as usual).
        water->AcidStrength = at.NotNegative(w, "acidStrength", water->AcidStrength);
        // Checked after the read, so a given acidStrength on a water that is not acid fails even
        // when the value itself is valid.
        if (w.contains("acidStrength") && !water->Acid) at.Fail("acidStrength", "only for acid");
        // Splashes fade from the first colour to the second.
        water->SplashColourStart = at.Colour(w, "splash", water->SplashColourStart);
        // The end colour falls back to the start colour just read, so a water with only "splash"
        // gives splashes of one unchanging colour.
        water->SplashColourEnd = at.Colour(w, "splashEnd", water->SplashColourStart);
        // The layer whose lights light the water.
        water->LightGroup = at.Integer(w, "lightLayer", water->LightGroup);
        // The light layer is range-checked only when given. An absent one keeps the water's
        // default LightGroup unchecked.
        if (w.contains("lightLayer")) CheckLayer(at, level, water->LightGroup, "lightLayer");
        const json& spouts = at.List(w, "spouts");
        for (size_t k = 0; k < spouts.size(); ++k) {
            const TPlace sp(file, at.Object + ".spouts[" + std::to_string(k) + "]");
            sp.Only(spouts[k], SpoutFields);
            TBubbleSpout& s = water->Spouts.emplace_back();
            // The back pointer stays valid after the move into level.Waters, because moving the
            // unique_ptr does not move the TWater it owns.
            s.Water = water.get();
            s.Pos = sp.PointField(spouts[k], "at", {}, true);
            s.Rate = sp.Number(spouts[k], "rate", s.Rate);
            // Written as not-at-least-0 so that negative rates fail.
            if (!(s.Rate >= 0)) sp.Fail("rate", "must be 0 or more");
            // The bubbles leave in the direction (degrees, 0 up) within the
            // spread either side of it.
            s.Spread = sp.Degrees(spouts[k], "spread", s.Spread);
            // The spread has no upper bound here. Only a negative value, after the
            // degrees-to-radians conversion, fails.
            if (s.Spread < 0) sp.Fail("spread", "must be 0 or more");
            s.Direction = sp.Degrees(spouts[k], "direction", s.Direction);
            s.Speed = sp.NotNegative(spouts[k], "speed", s.Speed);
            s.PushStrength = sp.NotNegative(spouts[k], "push", s.PushStrength);
        }
        level.Waters.push_back(std::move(water));
    }
}

int32_t ObjectIndex(const TPlace& at, const TLevel& level, const std::string& name,
                    const char* field = "shape");

void ReadWinds(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "winds");
    const json& list = top.List(src, "winds");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& w = list[i];
        const TPlace at(file, ItemName("winds", i, w));
        at.Only(w, WindFields);
        auto wind = std::make_unique<TWind>();
        // The base and current positions start equal. Both "from" and "to" are required.
        wind->BaseOrigin = wind->Origin = at.PointField(w, "from", {}, true);
        wind->BaseTarget = wind->Target = at.PointField(w, "to", {}, true);
        // The cone defaults to 70 degrees and is converted to radians.
        wind->ConeAngle = float(double(at.Number(w, "cone", 70.0f)) * DegToRad);
        wind->Strength = at.Number(w, "strength", wind->Strength);
        // A quest of the wind's name switches it on.
        wind->Name = at.Text(w, "name", "");
        // The shape is looked up by name in SplineObjects. This works because terrain and
        // decorations are read before winds.
        if (w.contains("shape")) wind->LinkedShapeIndex = ObjectIndex(at, level, at.Text(w, "shape", ""));
        // Within the inner radius the wind blows at full strength.
        wind->InnerRadius = at.NotNegative(w, "inner", wind->InnerRadius);
        // An omni wind blows every way from its origin, not in a cone.
        wind->Omni = at.Flag(w, "omni", wind->Omni);
        // Switched on while the player is inside it, after onDelay ticks;
        // off offDelay ticks after the player left.
        wind->PlayerTriggered = at.Flag(w, "playerTriggered", wind->PlayerTriggered);
        wind->OnDelay = at.IntegerIn(w, "onDelay", wind->OnDelay, 0, INT32_MAX);
        wind->OffDelay = at.IntegerIn(w, "offDelay", wind->OffDelay, 0, INT32_MAX);
        wind->WholeBody = at.Flag(w, "wholeBody", wind->WholeBody);
        wind->AffectsParticles = at.Flag(w, "particles", wind->AffectsParticles);
        wind->FollowsPlayer = at.Flag(w, "followsPlayer", wind->FollowsPlayer);
        wind->PushesBodies = at.Flag(w, "pushesBodies", wind->PushesBodies);
        wind->Brake = at.NotNegative(w, "brake", wind->Brake);
        // Blowing while the boost of its object shows, or while the player
        // carries that boost's effect.
        wind->FollowsBoost = at.Flag(w, "followsBoost", false);
        wind->NeedsCarriedBoost = at.Flag(w, "needsBoost", false);
        // Both options depend on the linked shape. Either one fails when LinkedShapeIndex is below
        // 0, which is how this code tests for a wind without a shape.
        for (const char* f : {"followsBoost", "needsBoost"})
            if (w.contains(f) && wind->LinkedShapeIndex < 0) at.Fail(f, "needs the wind's \"shape\"");
        // A wind that blows with an animation: while the frames [from, to] of
        // the named animation show on its object; still until then.
        if (w.contains("animation")) {
            if (wind->LinkedShapeIndex < 0) at.Fail("animation", "needs the wind's \"shape\"");
            wind->AnimationName = at.Text(w, "animation", "");
            if (wind->AnimationName.empty()) at.Fail("animation", "expected an animation name");
            const json& f = at.Need(w, "frames");
            if (!f.is_array() || f.size() != 2 || !f[0].is_number_integer() || !f[1].is_number_integer())
                at.Fail("frames", "expected [first, last] frame numbers");
            wind->AnimFrameFrom = f[0].get<int32_t>();
            wind->AnimFrameTo = f[1].get<int32_t>();
            if (wind->AnimFrameFrom < 0 || wind->AnimFrameTo < wind->AnimFrameFrom)
                at.Fail("frames", "expected 0 <= first <= last");
            wind->UsesAnimation = true;
            // An animation wind starts still. The "active" flag read below can still switch it on.
            wind->StartsActive = wind->Active = false;
        } else if (w.contains("frames")) {
            // "frames" without "animation" fails, rather than being read and ignored.
            at.Fail("frames", "only with an \"animation\"");
        }
        // A quest of the wind's name switches a still wind on.
        wind->StartsActive = wind->Active = at.Flag(w, "active", wind->StartsActive);
        level.Winds.push_back(std::move(wind));
    }
}

int32_t BoostIndex(const TPlace& at, const json& src, const char* field, const std::string& name);
int32_t NamedIndex(const TPlace& at, const json& src, const char* list, const char* what, const char* field,
                   const std::string& name);

// A point light; one that belongs to a boost sits at the boost's object and
// names no boost of its own.
void ReadLight(const TPlace& at, const json& l, const json& src, const TLevel& level, bool ofBoost,
               TLight& light) {
    // A boost's light may not name a boost. Removing "boost" from the accepted list makes Only
    // reject it as an unknown field.
    std::vector<const char*> fields = LightFields;
    if (ofBoost) std::erase_if(fields, [](const char* f) { return std::string(f) == "boost"; });
    at.Only(l, fields);
    // "at" is required only for a light in the lights list. A boost's light may leave it out and
    // then gets the point {}.
    const TVec2 p = at.PointField(l, "at", {}, !ofBoost);
    // A directional light shines from far away in its direction.
    light.Position = {p.X, p.Y, 0.0f, at.Flag(l, "directional", false) ? 0.0f : 1.0f};
    light.StoredColor = at.FloatColour(l, "colour", {1, 1, 1, 1});
    // How high above the level it hangs: 128 is level with it, lower is closer.
    light.Height = at.Number(l, "height", light.Height);
    light.SetRadius(at.NotNegative(l, "radius", light.Radius));
    // The layers it lights, from and to (the playing layer only by default).
    const auto layers = at.Span(l, "layers", {0, 0}, level.Layers.MinNumber, level.Layers.MaxNumber);
    light.LayerMin = layers[0];
    light.LayerMax = layers[1];
    // A light that changes its colour now and then, among the colours given.
    if (l.contains("cycle")) {
        const TPlace cycle(at.Source, at.Object + ".cycle");
        const json& c = l["cycle"];
        cycle.Only(c, LightCycleFields);
        light.Cycle = 1;
        const json& colours = cycle.List(c, "colours");
        if (colours.empty()) cycle.Fail("colours", "name at least one colour");
        for (const json& colour : colours) {
            // Each colour is wrapped in a one-field object so FloatColour checks it and reports
            // faults under "colours".
            const auto f = cycle.FloatColour(json{{"colours", colour}}, "colours", {});
            light.Colors.push_back({f[0], f[1], f[2], f[3]});
        }
        light.CycleMin = cycle.IntegerIn(c, "min", light.CycleMin, 0, INT32_MAX);
        light.CycleRandom = cycle.IntegerIn(c, "random", light.CycleRandom, 0, INT32_MAX);
        light.Sequential = cycle.Flag(c, "sequential", false);
    }
    // A flickering light: four phases, each a minimum and a random number of ticks.
    if (l.contains("flash")) {
        const TPlace flash(at.Source, at.Object + ".flash");
        const json& f = l["flash"];
        flash.Only(f, LightFlashFields);
        light.Flash = true;
        const json& times = flash.Need(f, "times");
        // The list length must equal FlashTimes' size, which the message gives as 8. That is a
        // minimum and a random tick count for each of 4 phases, each a whole number from 0 to
        // INT32_MAX.
        if (!times.is_array() || times.size() != light.FlashTimes.size() ||
            !std::all_of(times.begin(), times.end(), [](const json& t) {
                return t.is_number_integer() && t.get<int64_t>() >= 0 && t.get<int64_t>() <= INT32_MAX;
            }))
            flash.Fail("times", "expected 8 whole numbers 0 or more: minimum and random ticks of 4 phases");
        for (size_t k = 0; k < light.FlashTimes.size(); ++k)
            light.FlashTimes[k] = times[k].get<int32_t>();
        // startPhase picks one of the four phases, 0..3.
        light.FlashStartPhase = flash.IntegerIn(f, "startPhase", 0, 0, 3);
    }
    // A light of the lights list may follow a boost: dark until it shows.
    if (!ofBoost && l.contains("boost"))
        light.BoostIndex = BoostIndex(at, src, "boost", at.Text(l, "boost", ""));
    // Z and the box are derived only after position, height, radius and layers are final.
    light.UpdateZ();
    light.UpdateBox();
}

void ReadLights(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "lights");
    const json& list = top.List(src, "lights");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& l = list[i];
        const TPlace at(file, ItemName("lights", i, l));
        // Each light is created with a pointer to level.Lights, then filled by ReadLight and
        // stored as a point light.
        auto light = std::make_unique<TLight>(&level.Lights);
        ReadLight(at, l, src, level, false, *light);
        level.Lights.PointLights.push_back(std::move(light));
    }
}

// How a body is drawn over what lies behind it: its blending and texture
// mode by name, and whether the level's lights shine on it. What is left out
// stays as every body draws.
void ReadBodyMaterial(const TPlace& at, const json& m, TMaterial& material) {
    struct TBlend {
        const char* Name;
        int32_t Src, Dst;
    };
    // Each blend name maps to a pair of source and destination factors, which are copied to the
    // material as given.
    static constexpr TBlend Blends[] = {
        {"normal", 770, 771}, {"add", 770, 1}, {"multiply", 774, 0}, {"screen", 1, 769}, {"opaque", 1, 0},
    };
    struct TTexMode {
        const char* Name;
        int32_t Mode;
    };
    static constexpr TTexMode TexModes[] = {{"modulate", 8448}, {"replace", 7681}, {"decal", 8449}};
    at.Only(m, MaterialFields);
    // Starting from DefaultBaseMaterial means a "material" object replaces all of the body's
    // earlier material values. Fields it leaves out take the default.
    material = DefaultBaseMaterial();
    if (m.contains("blend")) {
        const std::string name = at.Text(m, "blend", "");
        const auto it = std::find_if(std::begin(Blends), std::end(Blends),
                                     [&](const TBlend& b) { return name == b.Name; });
        if (it == std::end(Blends))
            at.Fail("blend", "\"" + name + "\" is none of normal, add, multiply, screen, opaque");
        material.BlendSrc = it->Src;
        material.BlendDst = it->Dst;
    }
    if (m.contains("texture")) {
        const std::string name = at.Text(m, "texture", "");
        const auto it = std::find_if(std::begin(TexModes), std::end(TexModes),
                                     [&](const TTexMode& t) { return name == t.Name; });
        if (it == std::end(TexModes))
            at.Fail("texture", "\"" + name + "\" is none of modulate, replace, decal");
        material.TexEnv = it->Mode;
    }
    // "lit" defaults to true, so a material the lights should not shine on must say "lit": false.
    material.Lit = at.Flag(m, "lit", true) ? 1 : 0;
}

void ReadCharacters(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "characters");
    const json& list = top.List(src, "characters");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& c = list[i];
        const TPlace at(file, ItemName("characters", i, c));
        at.Only(c, CharacterFields);
        const TVec2 start = at.PointField(c, "at", {}, true);
        const int32_t figure = at.Integer(c, "figure", 1);
        // The figure defaults to 1 and must lie in 1..9999.
        if (figure < 1 || figure > 9999) at.Fail("figure", "must be 1..9999");
        TRollix* r = level.Characters.AddListed();
        r->StartFigure = figure;
        r->StartX = start.X;
        r->StartY = start.Y;
        // Without a "player" flag only the first listed character is a player. Any character may
        // set it either way.
        r->IsPlayer = at.Flag(c, "player", i == 0);
        const TRgba colour = at.Colour(c, "colour", {255, 255, 255, 255});
        r->Colour[0] = colour.R;
        r->Colour[1] = colour.G;
        r->Colour[2] = colour.B;
        r->Colour[3] = colour.A;
        // Bodies touch only bodies of their own layer.
        r->LayerBase = r->Layer = at.Integer(c, "layer", r->LayerBase);
        r->AltLayerBase = r->AltLayer = at.Integer(c, "altLayer", r->AltLayerBase);
        r->GripBase = at.Number(c, "grip", r->GripBase);
        r->GlueBase = at.Number(c, "glue", r->GlueBase);
        // Grip and glue are tested after assignment, in that order, so the message names the first
        // value out of 0..1.
        if (r->GripBase < 0 || r->GripBase > 1) at.Fail("grip", "must be 0..1");
        if (r->GlueBase < 0 || r->GlueBase > 1) at.Fail("glue", "must be 0..1");
        r->AcidProof = r->AcidProofBase = at.Flag(c, "acidProof", false);
        // Ticks after its death before it comes back (0: never).
        r->RespawnDelay = at.IntegerIn(c, "respawn", 0, 0, INT32_MAX);
        r->PopIn = at.Flag(c, "popIn", false);
        r->MeshStyle = at.Flag(c, "meshStyle", false);
        // Whether winds push it.
        r->IgnoresWind = !at.Flag(c, "wind", !r->IgnoresWind);
        if (c.contains("material")) {
            r->HasRecordMaterial = true;
            // The material is read straight into the character figure's own material.
            // HasRecordMaterial marks that one was given.
            ReadBodyMaterial(TPlace(file, at.Object + ".material"), c["material"], *r->Figure->Material);
        }
    }
}

int32_t ObjectIndex(const TPlace& at, const TLevel& level, const std::string& name, const char* field) {
    // Returns the first object with the name, counting terrain before decorations. Fail never
    // returns, so no return follows it.
    for (size_t i = 0; i < level.SplineObjects.size(); ++i)
        if (level.SplineObjects[i]->Name == name) return int32_t(i);
    at.Fail(field, "no object named \"" + name + "\"");
}

// Whether a type reads its parameter 1 or 2 as a float (the others as a whole
// number): the Scaler's size, the light's blend, the Graviter's angle, the
// roll factor, the magnet, grip and glue, and the teleport's target.
bool BoostParamIsFloat(int32_t type, int which) {
    // For example, type 4 reads param1 as a whole number and param2 as a float. Types 5, 16 and 18
    // read both as floats, and any type not listed reads both as whole numbers.
    switch (type) {
    case 3:
    case 10:
    case 11:
        return which == 1;
    case 4:
        return which == 2;
    case 5:
    case 16:
    case 18:
        return true;
    case 7:
        return which == 1;
    default:
        return false;
    }
}

void ReadBoostParam(const TPlace& at, const json& b, const char* field, int which, TBoost& boost) {
    // An absent parameter leaves the boost's default untouched. For a whole-number parameter,
    // Integer refuses a value such as 2.5.
    if (!b.contains(field)) return;
    if (BoostParamIsFloat(boost.Type, which)) {
        const float v = at.Number(b, field, 0.0f);
        // The ternary only selects the setter. Both branches pass the same kind of value, a float
        // here and a whole number below.
        which == 1 ? boost.SetParam1(v) : boost.SetParam2(v);
    } else {
        const int32_t v = at.Integer(b, field, 0);
        which == 1 ? boost.SetParam1(v) : boost.SetParam2(v);
    }
}

// The type's switches by letter, "A" … "F": a hiccup that jumps on the key
// (A), a star that lights at the sky's light (D) …
void ReadSwitches(const TPlace& at, const json& b, TBoost& boost) {
    const std::string letters = at.Text(b, "switches", "");
    // Each letter sets one byte to 1. A repeated letter just sets its byte again, an empty text
    // sets nothing, and lower-case letters fail.
    for (char ch : letters) {
        const size_t index = std::string("ABCDEF").find(ch);
        if (index == std::string::npos)
            at.Fail("switches", std::string("no switch \"") + ch + "\"; they are A … F");
        // Letters A, B and C land at type-block bytes 1, 2 and 3, and D, E and F at bytes 12, 13
        // and 14. These are the bytes the Rollix light colour and the int32 at offset 12 share.
        boost.TypeBlock[index < 3 ? index + 1 : index + 9] = 1;
    }
}

// A menu gate opens a page of the menu level instead of leaving it; the page
// shows its background layer (2 for pages 1 … 4, 3 for the level choice),
// which must be there and hidden until then, or the page would hide another
// layer or stand on a background that is always shown.
void ReadMenuPage(const TPlace& at, const json& b, const TLevel& level, TBoost& boost) {
    // Only a gate may carry a menu page; the message names it type 19.
    if (boost.Type != BoostType::Gate) at.Fail("menuPage", "only a gate (type 19) opens a menu page");
    const int32_t page = at.Integer(b, "menuPage", 0);
    if (page < 1 || page > MenuPageCount) at.Fail("menuPage", "must be 1.." + std::to_string(MenuPageCount));
    const int32_t layer = MenuPageLayer(page);
    // A page whose background layer lies above the highest layer fails. Page 5, for example, needs
    // layer 3.
    if (layer > level.Layers.MaxNumber)
        at.Fail("menuPage", "page " + std::to_string(page) + " needs layer " + std::to_string(layer) +
                                " for its background; the highest layer is " +
                                std::to_string(level.Layers.MaxNumber));
    // Layers are stored from the lowest up. With lowest -1, layer 2 is Layers[3].
    const TLayer& background = *level.Layers.Layers[size_t(layer - level.Layers.MinNumber)];
    // The background must be listed in the layers' "hidden" list, because that is the only place
    // VisibleAsLoaded is cleared.
    if (background.VisibleAsLoaded)
        at.Fail("menuPage", "layer " + std::to_string(layer) + ", the page's background, must start hidden");
    boost.SetBlockInt(MenuPageOffset, page);
}

int32_t SoundId(const TPlace& at, const json& o, const json& src, const TLevel& level, const char* field);

// What a boost does besides its type: when it shows, what it shows with it,
// what it sounds and looks like.
void ReadBoostExtras(const TPlace& at, const json& b, const json& src, const TLevel& level, int32_t self,
                     TBoost& boost) {
    // Hidden until a quest or another boost shows it.
    boost.StartsHidden = at.Flag(b, "startsHidden", false) ? 1 : 0;
    // How often a taken boost comes back (0: every time).
    boost.Uses = at.IntegerIn(b, "uses", 0, 0, INT32_MAX);
    // Takes until the quests that wait for the boost are told.
    boost.QuestCount = at.IntegerIn(b, "questCount", 0, 0, INT32_MAX);
    // The boosts that show when this one is taken.
    for (const json& n : at.List(b, "links")) {
        if (!n.is_string()) at.Fail("links", "expected a list of boost names");
        const int32_t linked = BoostIndex(at, src, "links", n.get<std::string>());
        // self is the boost's position in the source list, the same number BoostIndex returns for
        // its own name.
        if (linked == self) at.Fail("links", "a boost cannot show itself");
        // A repeated link name is kept once, and the order of first mention is preserved.
        if (std::find(boost.Links.begin(), boost.Links.end(), linked) == boost.Links.end())
            boost.Links.push_back(linked);
    }
    // A key item flashes the level's light in this colour when taken.
    const TRgba flash = at.Colour(b, "flash", {0, 0, 0, 0});
    // The fallback {0, 0, 0, 0} has alpha 0. The tint below uses the same fallback.
    boost.FlashColour = {flash.R, flash.G, flash.B, flash.A};
    // Taking it moves the level's light toward the tint by the blend (0..1).
    const TRgba tint = at.Colour(b, "tint", {0, 0, 0, 0});
    boost.TintColour = {tint.R, tint.G, tint.B, tint.A};
    boost.TintBlend = at.Number(b, "tintBlend", 0.0f);
    // The blend is read before the check, so any tintBlend outside 0..1 fails.
    if (boost.TintBlend < 0 || boost.TintBlend > 1) at.Fail("tintBlend", "must be 0..1");
    boost.ShowSound = at.Text(b, "showSound", "");
    // What the player says when taking it.
    boost.VoiceName = at.Text(b, "voice", "");
    if (b.contains("light")) {
        const TPlace light(at.Source, at.Object + ".light");
        // The boost's light is read into a temporary TLight and kept on the boost only as the
        // bytes its Write produces.
        TLight l;
        ReadLight(light, b["light"], src, level, true, l);
        TByteWriter out;
        l.Write(out);
        boost.LightRecord = out.Bytes;
    }
    // Placed sounds (by name) that lend the take and show sounds their
    // volume, range and pauses.
    if (b.contains("takeSoundSlot")) boost.TakeSoundSlot = SoundId(at, b, src, level, "takeSoundSlot");
    if (b.contains("showSoundSlot")) boost.ShowSoundSlot = SoundId(at, b, src, level, "showSoundSlot");
    // The Rollix light's colour sits where switches A … C are.
    if (b.contains("lightColour")) {
        // Only a Rollix light may carry lightColour.
        if (boost.Type != BoostType::RollixLight) at.Fail("lightColour", "only for a Rollix light (type 4)");
        // The colour is written to type-block bytes 1 to 4. Bytes 1 to 3 are where switches A to C
        // go, so a boost that also gives switches or param1 fails.
        if (b.contains("switches") || b.contains("param1"))
            at.Fail("lightColour", "a Rollix light keeps its colour where switches and param1 are");
        const TRgba c = at.Colour(b, "lightColour", {});
        boost.TypeBlock[1] = c.R;
        boost.TypeBlock[2] = c.G;
        boost.TypeBlock[3] = c.B;
        boost.TypeBlock[4] = c.A;
    }
    // How long a Slower/Faster ramps its roll factor, in ticks.
    if (b.contains("rampTicks")) {
        // Only a Slower/Faster may carry rampTicks.
        if (boost.Type != BoostType::SlowerFaster) at.Fail("rampTicks", "only for a Slower/Faster (type 10)");
        // The tick count is written as an int at offset 12. The message says it shares bytes with
        // switches D, E, F and the group, so a boost that also gives either fails.
        if (b.contains("switches") || b.contains("group"))
            at.Fail("rampTicks", "a Slower/Faster keeps its ticks where switches D, E, F and the group are");
        boost.SetBlockInt(12, at.IntegerIn(b, "rampTicks", 0, 0, INT32_MAX));
    }
}

void ReadBoosts(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "boosts");
    const json& list = top.List(src, "boosts");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& b = list[i];
        const TPlace at(file, ItemName("boosts", i, b));
        at.Only(b, BoostFields);
        auto boost = std::make_unique<TBoost>();
        // The type is required and comes first, because parameters and several checks below depend
        // on it.
        boost->Type = at.Integer(b, "type", 0, true);
        if (boost->Type < 0 || boost->Type >= BoostTypeCount)
            at.Fail("type", "must be 0.." + std::to_string(BoostTypeCount - 1));
        boost->TypeName = BoostTypeName(boost->Type);
        boost->PointsValue = at.Integer(b, "points", boost->PointsValue);
        boost->TakeSound = at.Text(b, "sound", "");
        // The level a gate leads to (its file name under "Levels\").
        boost->TargetLevel = at.Text(b, "target", "");
        // The type's parameters: a Morpher's figure, a Scaler's size, a teleport's target …
        ReadBoostParam(at, b, "param1", 1, *boost);
        ReadBoostParam(at, b, "param2", 2, *boost);
        // A key item is carried until a boost that needs its type uses it up.
        boost->IsKeyItem = at.Flag(b, "keyItem", false) ? 1 : 0;
        boost->AutoUse = at.Flag(b, "autoUse", false) ? 1 : 0;
        boost->RequiredKey = at.Integer(b, "requiredKey", 0);
        // 0 is accepted, and any other key must be a valid boost type number.
        if (boost->RequiredKey < 0 || boost->RequiredKey >= BoostTypeCount)
            at.Fail("requiredKey", "must be 0.." + std::to_string(BoostTypeCount - 1));
        boost->MinPoints = at.Integer(b, "minPoints", 0);
        // How the player takes it: 0 touching it (its body lets the player
        // through), 1 bumping into its solid body, 2 with the player's centre
        // in its box, 3 an outline crossing only, 4 a star slot.
        boost->Activation = at.Integer(b, "activation", 0);
        // Activation must be one of the five modes 0..4.
        if (boost->Activation < 0 || boost->Activation > 4) at.Fail("activation", "must be 0..4");
        // How long a carried effect lasts, in ticks.
        boost->Duration = at.Integer(b, "duration", boost->Duration);
        if (boost->Duration < 0) at.Fail("duration", "must be 0 or more");
        // Ticks a taken boost stays away before it shows again (0: it does
        // not come back); the game waits at least 100.
        boost->RespawnTime = at.Integer(b, "respawn", boost->RespawnTime);
        if (boost->RespawnTime < 0) at.Fail("respawn", "must be 0 or more");
        // Switches are written before the group and the menu page, so the menu-page check below
        // can see bytes 12 to 14.
        if (b.contains("switches")) ReadSwitches(at, b, *boost);
        // Stars and their slots fit each other by group.
        const int32_t group = at.Integer(b, "group", 0);
        if (group < 0 || group > 255) at.Fail("group", "must be 0..255");
        // The group goes into type-block byte 15, after any switches.
        boost->TypeBlock[15] = uint8_t(group);
        if (b.contains("menuPage")) {
            // A menu page fails only when switches are given and have set one of bytes 12 to 14.
            // Switches A to C alone are accepted.
            if (b.contains("switches") &&
                boost->TypeBlock[12] + boost->TypeBlock[13] + boost->TypeBlock[14] != 0)
                at.Fail("menuPage", "a menu gate keeps its page where switches D, E and F are");
            ReadMenuPage(at, b, level, *boost);
        }
        // A boost links to at most one object here, found by name like a wind's shape.
        if (b.contains("shape")) boost->ShapeIndices = {ObjectIndex(at, level, at.Text(b, "shape", ""))};
        // The boost's own index is its position in the source list. ReadBoostExtras uses it to
        // refuse a link to itself.
        ReadBoostExtras(at, b, src, level, int32_t(i), *boost);
        level.Boosts.Items.push_back(std::move(boost));
    }
}

void ReadSounds(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "sounds");
    const json& list = top.List(src, "sounds");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& s = list[i];
        const TPlace at(file, ItemName("sounds", i, s));
        at.Only(s, SoundFields);
        // Ids come from the level's counter in list order. SoundId turns a sound's name into its
        // list position and then into this id.
        auto sound = std::make_unique<TLevelSound>(level.NextSoundId++);
        sound->SampleName = at.Text(s, "sample", "", true);
        sound->Position = sound->HomePosition = at.PointField(s, "at", {}, true);
        TSoundParams& p = sound->Params;
        // Full volume within near, silent beyond far.
        p.NearDistance = at.NotNegative(s, "near", p.NearDistance);
        p.FarDistance = at.NotNegative(s, "far", p.FarDistance);
        // Both distances are 0 or more, and far must not be below near. An equal pair, such as 50
        // and 50, passes.
        if (p.FarDistance < p.NearDistance) at.Fail("far", "must not be below \"near\"");
        // Volume is a whole-number percent from 0 to 1000.
        p.VolumePercent = at.IntegerIn(s, "volume", p.VolumePercent, 0, 1000);
        p.PitchPercent = at.Number(s, "pitch", p.PitchPercent);
        // Pitch must lie above 0 and at most 1000; 0 itself fails.
        if (!(p.PitchPercent > 0 && p.PitchPercent <= 1000))
            at.Fail("pitch", "must be above 0, at most 1000");
        // Pitch in percent at the near and far distances (0: the pitch above).
        p.NearPitch = at.NotNegative(s, "nearPitch", p.NearPitch);
        p.FarPitch = at.NotNegative(s, "farPitch", p.FarPitch);
        p.Depth = at.Number(s, "depth", p.Depth);
        p.Loop = at.Flag(s, "loop", false) ? 1 : 0;
        // The wobble flag is stored on the sound and on its parameters alike.
        sound->Wobble = p.Wobble = at.Flag(s, "wobble", false) ? 1 : 0;
        // Each repeat's pitch lies between the pitch and this one.
        sound->RandomPitch = at.NotNegative(s, "randomPitch", 0.0f);
        // A sound attached to a boost plays while it shows, and may follow it.
        if (s.contains("boost")) sound->BoostIndex = BoostIndex(at, src, "boost", at.Text(s, "boost", ""));
        sound->FollowBoost = at.Flag(s, "followBoost", false) ? 1 : 0;
        // followBoost fails unless "boost" was given, since BoostIndex is below 0 only without it.
        if (sound->FollowBoost && sound->BoostIndex < 0)
            at.Fail("followBoost", "needs the sound's \"boost\"");
        // Ticks between repeats: from, to.
        const auto pause = at.Span(s, "pause", {0, 0}, 0, INT32_MAX);
        sound->PauseMin = pause[0];
        sound->PauseMax = pause[1];
        sound->Disabled = at.Flag(s, "disabled", false) ? 1 : 0;
        // It stays where it was placed even when it follows its boost.
        sound->KeepHome = at.Flag(s, "keepHome", false) ? 1 : 0;
        level.LevelSounds.push_back(std::move(sound));
    }
}

// "music": the numbers (1 … 12) of the tracks the level plays in turn, the
// first one first; the music player streams them from "Music\Track NN.ogg".
void ReadMusic(const json& src, const std::string& file, TLevel& level) {
    if (!src.contains("music")) return;
    const TPlace at(file, "music");
    const json& list = at.List(src, "music");
    // Present but empty fails. Only leaving the field out keeps the level without its own music.
    if (list.empty()) at.Fail("music", "name at least one track, or leave the field out");
    // The music record is cleared first, so only the listed tracks are flagged.
    level.Music = TLevelMusic{};
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_number_integer() || list[i].get<int64_t>() < 1 ||
            list[i].get<int64_t>() > MusicTrackCount)
            at.Fail("music", "a track number from 1 to " + std::to_string(MusicTrackCount));
        // Track numbers start at 1 and flags at 0. With [3, 7], flags 2 and 6 are set and
        // CurrentMusic is 2. A repeated track sets its flag again.
        const int32_t track = int32_t(list[i].get<int64_t>()) - 1;
        level.Music.TrackFlags[size_t(track)] = true;
        if (i == 0) level.Music.CurrentMusic = uint8_t(track);
    }
    // Marks that the level carries its own music, set only after every track has passed.
    level.FileExtras.HasLevelMusic = true;
}

// An item by the name it has in one of the source's lists.
int32_t NamedIndex(const TPlace& at, const json& src, const char* list, const char* what, const char* field,
                   const std::string& name) {
    // Searches the raw source list, so a name may refer to an item read later, or to one in a list
    // not yet read. The first item with the name wins, and entries without a string name are
    // skipped.
    const json& items = at.List(src, list);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].is_object() && items[i].contains("name") && items[i]["name"].is_string() &&
            items[i]["name"].get<std::string>() == name)
            return int32_t(i);
    // The returned position matches the level's own list, because each reader adds every source
    // entry in order or fails the compile.
    at.Fail(field, std::string("no ") + what + " named \"" + name + "\"");
}

// A boost by the name it has in the source's boost list.
int32_t BoostIndex(const TPlace& at, const json& src, const char* field, const std::string& name) {
    return NamedIndex(at, src, "boosts", "boost", field, name);
}

// The id of a placed sound named in the field; the sounds are read first.
int32_t SoundId(const TPlace& at, const json& o, const json& src, const TLevel& level, const char* field) {
    // The name is found in the source's sound list, and its position indexes level.LevelSounds.
    // Callers must run after ReadSounds, or that index is out of range.
    const int32_t i = NamedIndex(at, src, "sounds", "sound", field, at.Text(o, field, ""));
    return level.LevelSounds[size_t(i)]->Id;
}

// A pair [low, high] of numbers lo <= low <= high <= hi (whole bounds).
std::array<float, 2> Range(const TPlace& at, const json& o, const char* field, std::array<float, 2> fallback,
                           float lo, float hi) {
    // Bounds are printed as whole numbers. When the field is absent, the fallback pair goes
    // through the same check.
    const TVec2 v = at.PointField(o, field, {fallback[0], fallback[1]});
    // Written as a negated chain, so a low above high fails as well as values outside lo..hi.
    if (!(v.X >= lo && v.X <= v.Y && v.Y <= hi))
        at.Fail(field, "expected " + std::to_string(int64_t(lo)) +
                           " <= low <= high <= " + std::to_string(int64_t(hi)));
    return {v.X, v.Y};
}

// The sounds a character's body makes as it rolls, one entry per kind of
// body: a placed sound by name lends its sample, and the spin speed moves
// the volume, the pitch and the ticks between sounds from low to high.
// Read after the placed sounds.
void ReadRollSounds(const json& src, const std::string& file, TLevel& level) {
    // A body's position in this list is its slot in RollSounds: rubber 0, balloon 1, water 2.
    static const char* const bodies[] = {"rubber", "balloon", "water"};
    // The characters list is read a second time, after the placed sounds. Entry i goes to the
    // character at position i in level.Characters.
    const json& list = TPlace(file, "characters").List(src, "characters");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& c = list[i];
        const TPlace owner(file, ItemName("characters", i, c));
        const json& sounds = owner.List(c, "rollSounds");
        // An absent or empty list skips the character, leaving HasRollSounds as it was.
        if (sounds.empty()) continue;
        TRollix& r = *level.Characters.Items.at(i);
        r.HasRollSounds = true;
        bool seen[3] = {false, false, false};
        for (size_t k = 0; k < sounds.size(); ++k) {
            const json& s = sounds[k];
            const TPlace at(file, owner.Object + ".rollSounds[" + std::to_string(k) + "]");
            if (!s.is_object()) at.Fail("(entry)", "expected an object");
            at.Only(s, RollSoundFields);
            const std::string body = at.Text(s, "body", "", true);
            size_t b = 0;
            while (b < 3 && body != bodies[b])
                ++b;
            if (b == 3) at.Fail("body", "expected \"rubber\", \"balloon\" or \"water\"");
            // Each body may appear once per character. A second entry for the same body fails.
            if (seen[b]) at.Fail("body", "\"" + body + "\" has its roll sounds already");
            seen[b] = true;
            TRollSound& sound = r.RollSounds[b];
            // Need is checked first so that a missing sound fails as "missing" rather than as a
            // search for an empty name.
            at.Need(s, "sound");
            sound.Sound = SoundId(at, s, src, level, "sound");
            const auto speed = Range(at, s, "speed", {sound.SpeedLow, sound.SpeedHigh}, 0.0f, 100000.0f);
            const auto volume = Range(at, s, "volume", {sound.VolumeLow, sound.VolumeHigh}, 0.0f, 1000.0f);
            const auto pitch = Range(at, s, "pitch", {sound.PitchLow, sound.PitchHigh}, 1.0f, 1000.0f);
            // The interval pair is [fast, rest]. Span requires fast to be no more than rest, both
            // 0 or more.
            const auto interval =
                at.Span(s, "interval", {sound.IntervalFast, sound.IntervalRest}, 0, INT32_MAX);
            sound.SpeedLow = speed[0];
            sound.SpeedHigh = speed[1];
            sound.VolumeLow = volume[0];
            sound.VolumeHigh = volume[1];
            sound.PitchLow = pitch[0];
            sound.PitchHigh = pitch[1];
            sound.IntervalFast = interval[0];
            sound.IntervalRest = interval[1];
        }
    }
}

// Each name becomes a boost position. Repeats are dropped, the order of first mention is kept, and
// an empty or absent list gives an empty result.
std::vector<int32_t> BoostList(const TPlace& at, const json& src, const json& q, const char* field) {
    std::vector<int32_t> out;
    const json& names = at.List(q, field);
    for (const json& n : names) {
        if (!n.is_string()) at.Fail(field, "expected a list of boost names");
        const int32_t i = BoostIndex(at, src, field, n.get<std::string>());
        if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    }
    return out;
}

// A line of a quest: a frame animation shown on an object, or said by a
// character (its place in the character list).
void ReadSpeech(const TPlace& at, const json& s, const json& src, const TLevel& level, TSpeech& speech) {
    at.Only(s, SpeechFields);
    // The animation name is required, even for a line said by a character.
    speech.Name = at.Text(s, "animation", "", true);
    if (s.contains("object")) {
        const std::string name = at.Text(s, "object", "");
        // With several objects of one name, this loop leaves the last one's index.
        speech.SpeakerObjectIndex = -1;
        for (size_t i = 0; i < level.SplineObjects.size(); ++i)
            if (level.SplineObjects[i]->Name == name) speech.SpeakerObjectIndex = int32_t(i);
        if (speech.SpeakerObjectIndex < 0) at.Fail("object", "no object named \"" + name + "\"");
    }
    if (s.contains("character")) {
        speech.SpeakerCharacterIndex = at.Integer(s, "character", 0);
        // The character is a position in the character list, from 0 up to one less than Count.
        if (speech.SpeakerCharacterIndex < 0 || speech.SpeakerCharacterIndex >= level.Characters.Count())
            at.Fail("character", "no such character");
    }
    speech.PlayOnStart = at.Flag(s, "onStart", false) ? 1 : 0;
    speech.PlayOnCompletion = at.Flag(s, "onCompletion", false) ? 1 : 0;
    speech.AfterPrevious = at.Flag(s, "afterPrevious", false) ? 1 : 0;
    speech.NextQuest = at.Text(s, "next", "");
    // The lookup only confirms that the quest exists. The quest is stored by name, not by index.
    if (!speech.NextQuest.empty()) NamedIndex(at, src, "quests", "quest", "next", speech.NextQuest);
}

// The kinds of quest by name, in the order of their numbers.
const char* const QuestKinds[] = {"zone", "boost", "stars", "key", "particles", "now"};

void ReadQuests(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "quests");
    const json& list = top.List(src, "quests");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& q = list[i];
        const TPlace at(file, ItemName("quests", i, q));
        at.Only(q, QuestFields);
        const std::string name = at.Text(q, "name", "", true);
        // Only quests already read are searched, so a second quest with a name fails at that
        // second quest.
        if (level.Quests.FindQuest(name)) at.Fail("name", "another quest has this name");
        auto quest = std::make_unique<TQuest>();
        quest->Name = name;
        const std::string kind = at.Text(q, "kind", "", true);
        const auto k = std::find_if(std::begin(QuestKinds), std::end(QuestKinds),
                                    [&](const char* n) { return kind == n; });
        if (k == std::end(QuestKinds)) at.Fail("kind", "one of zone, boost, stars, key, particles, now");
        // The kind's position in QuestKinds is its number: "zone" is 0 and "now" is 5.
        quest->SetQuestType(uint8_t(k - std::begin(QuestKinds)));
        quest->Giver = at.Integer(q, "giver", 0);
        // The giver defaults to character 0, so a level with no characters fails here even when
        // "giver" is left out.
        if (quest->Giver < 0 || quest->Giver >= level.Characters.Count())
            at.Fail("giver", "no such character");
        if (q.contains("zone")) {
            const json& z = q.at("zone");
            if (!z.is_array() || z.size() != 4 ||
                !std::all_of(z.begin(), z.end(), [](const json& v) { return v.is_number(); }))
                at.Fail("zone", "expected [left, top, right, bottom]");
            // The zone is read as given, left, top, right, bottom, without an order check.
            quest->Zone = {z[0].get<float>(), z[1].get<float>(), z[2].get<float>(), z[3].get<float>()};
        }
        if (q.contains("target"))
            quest->TargetBoost = BoostIndex(at, src, "target", at.Text(q, "target", ""));
        quest->AutoStart = at.Flag(q, "autoStart", false);
        for (const json& p : at.List(q, "after")) {
            if (!p.is_string()) at.Fail("after", "expected a list of quest names");
            if (p.get<std::string>() == name) at.Fail("after", "a quest cannot wait for itself");
            // The prerequisite may be any quest in the source list, even one later in it. The
            // lookup only proves that it exists, and the name is kept.
            NamedIndex(at, src, "quests", "quest", "after", p.get<std::string>());
            quest->Prerequisites.push_back(p.get<std::string>());
        }
        // A quest starts after its prerequisites only when it lists at least one.
        quest->StartAfterPrerequisites = !quest->Prerequisites.empty();
        quest->StartOnGiverDeath = at.Flag(q, "onGiverDeath", false);
        quest->Reward = at.Integer(q, "reward", 0);
        quest->ShowOnDone = BoostList(at, src, q, "show");
        quest->HideOnDone = BoostList(at, src, q, "hide");
        quest->KeepChecking = at.Flag(q, "keepChecking", false);
        quest->BrightArrows = at.Flag(q, "brightArrows", false);
        quest->NoArrows = at.Flag(q, "noArrows", false);
        quest->NotForGate = at.Flag(q, "notForGate", false);
        quest->GateHint = at.Flag(q, "gateHint", false);
        quest->GiverAcidProof = at.Flag(q, "acidProofGiver", false);
        // The emitter whose particles the quest watches.
        if (q.contains("particles"))
            quest->ParticleSystem =
                NamedIndex(at, src, "emitters", "emitter", "particles", at.Text(q, "particles", ""));
        // Animations shown by its speeches start again when it restarts.
        quest->RestartShownAnimations = at.Flag(q, "restartAnimations", false);
        const json& lines = at.List(q, "speeches");
        for (size_t n = 0; n < lines.size(); ++n) {
            const TPlace line(file, at.Object + ".speeches[" + std::to_string(n) + "]");
            // Each speech is read straight into a new entry at the end of the quest's speech list.
            ReadSpeech(line, lines[n], src, level, quest->Speeches.Items.emplace_back());
        }
        level.Quests.Items.push_back(std::move(quest));
    }
}

// An object moved through key frames: each frame is the object's outline
// moved by an offset, or the outline of a box.
void ReadAnimations(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "animations");
    const json& list = top.List(src, "animations");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& a = list[i];
        const TPlace at(file, ItemName("animations", i, a));
        at.Only(a, AnimationFields);
        const std::string objectName = at.Text(a, "object", "", true);
        // The object is found by its first name match. An object may have only one animation.
        TSplineObj& object = *level.SplineObjects[size_t(ObjectIndex(at, level, objectName, "object"))];
        if (object.Animation) at.Fail("object", "\"" + objectName + "\" has an animation already");
        const json& frames = at.Need(a, "frames");
        // An animation needs at least two key frames to move between.
        if (!frames.is_array() || frames.size() < 2)
            at.Fail("frames", "expected a list of 2 or more key frames");
        TSplineAnim& anim = *level.SplineAnims.Add(&object);
        // A quest of this name starts a waiting animation.
        anim.Name = at.Text(a, "name", "");
        anim.StartsWaiting = at.Flag(a, "waiting", false);
        // A waiting animation must be named, because a quest of that name starts it.
        if (anim.StartsWaiting && anim.Name.empty()) at.Fail("waiting", "needs the animation's \"name\"");
        // Each move between key frames lasts minDuration and up to
        // randomDuration more milliseconds.
        anim.MinDuration = at.IntegerIn(a, "minDuration", anim.MinDuration, 0, INT32_MAX);
        anim.RandomDuration = at.IntegerIn(a, "randomDuration", anim.RandomDuration, 0, INT32_MAX);
        anim.Linear = at.Flag(a, "linear", false) ? 1 : 0;
        anim.Order = at.Flag(a, "randomOrder", false) ? 1 : 0;
        anim.CurvedPaths = at.Flag(a, "curvedPaths", false);
        // The default frames are cleared, and each source frame is inserted at its own index
        // before its shape is written.
        anim.Frames.clear();
        for (size_t k = 0; k < frames.size(); ++k) {
            const TPlace fp(file, at.Object + ".frames[" + std::to_string(k) + "]");
            const json& f = frames[k];
            fp.Only(f, AnimationFrameFields);
            anim.InsertFrame(int32_t(k));
            TOutline& shape = anim.Frames[k].Shape;
            // Comparing the two presence tests fails both when neither field is given and when
            // both are.
            if (f.contains("offset") == f.contains("box"))
                fp.Fail("(frame)", "expected an \"offset\" or a \"box\"");
            if (f.contains("offset")) {
                const TVec2 d = fp.PointField(f, "offset", {});
                // An offset frame copies the object's four current splines, then moves all of them
                // by the offset.
                for (size_t j = 0; j < 4; ++j)
                    shape[j].CopyShape(object.Splines[j]);
                TranslateOutline(shape.data(), 4, d.X, d.Y);
            } else {
                const TBox2 b = fp.Box(f, "box", {});
                if (!(b.Right > b.Left) || !(b.Bottom > b.Top))
                    fp.Fail("box", "right and bottom must lie beyond left and top");
                BoxOutline(b, shape);
            }
            // Each frame's four splines are linked into a ring, whichever way the frame was made.
            LinkRing(shape.data(), 4);
        }
        // Paths are rebuilt once all frames are in place. The frames are then copied into
        // BackupFrames.
        anim.RebuildPaths(-1, true);
        anim.BackupFrames = anim.Frames;
    }
}

int32_t QuestIndex(const TPlace& at, const json& src, const json& o, const char* field) {
    // Used only to check that a named quest exists. Emitters keep the quest's name, not this
    // index.
    return NamedIndex(at, src, "quests", "quest", field, at.Text(o, field, ""));
}

// A placed particle emitter (drips, sparks, bubbles, collectibles) and its
// drop system; its links to objects, boosts, winds, characters, sounds,
// quests and other emitters are by name.
void ReadEmitter(const TPlace& at, const json& e, const json& src, const TLevel& level, int32_t self,
                 TParticleSystem& s) {
    at.Only(e, EmitterFields);
    // The emitter is used as a drop emitter. ReadEmitters passes systems made by CreateDropSystem.
    TDrops_Emiter& d = static_cast<TDrops_Emiter&>(*s.Emitter);
    // The current byte serves as the fallback, so an absent flag keeps the emitter's default.
    const auto flag = [&](const char* field, uint8_t& v) { v = at.Flag(e, field, v != 0) ? 1 : 0; };
    // The value must lie in 0..hi, with the current byte as the fallback.
    const auto byteIn = [&](const char* field, uint8_t& v, int32_t hi) {
        v = uint8_t(at.IntegerIn(e, field, v, 0, hi));
    };
    const auto colour = [&](const char* field, TColor4 fallback) {
        const TRgba c = at.Colour(e, field, {fallback.R, fallback.G, fallback.B, fallback.A});
        return TColor4{c.R, c.G, c.B, c.A};
    };
    // An absent field leaves both numbers unchanged. A given one must hold two whole numbers, each
    // from 0 to INT32_MAX.
    const auto pair = [&](const char* field, int32_t& a, int32_t& b) {
        if (!e.contains(field)) return;
        const json& v = e.at(field);
        if (!v.is_array() || v.size() != 2 || !std::all_of(v.begin(), v.end(), [](const json& x) {
                return x.is_number_integer() && x.get<int64_t>() >= 0 && x.get<int64_t>() <= INT32_MAX;
            }))
            at.Fail(field, "expected [minimum, random] whole numbers 0 or more");
        a = v[0].get<int32_t>();
        b = v[1].get<int32_t>();
    };
    // Where particles start: along the segment from at to at + span.
    d.Position = at.PointField(e, "at", {}, true);
    d.Span = at.PointField(e, "span", d.Span);
    d.StartVelocity = at.PointField(e, "velocity", d.StartVelocity);
    d.SizeMin = at.NotNegative(e, "sizeMin", d.SizeMin);
    d.SizeMax = at.NotNegative(e, "sizeMax", d.SizeMax);
    // The order test runs after both sizes are read, so a size pair reversed by the defaults alone
    // would also fail.
    if (d.SizeMax < d.SizeMin) at.Fail("sizeMax", "must not be below \"sizeMin\"");
    d.SizeChange = at.Number(e, "sizeChange", d.SizeChange);
    if (d.SizeChange < -10000 || d.SizeChange > 10000) at.Fail("sizeChange", "must be -10000..10000");
    // Degrees either side of the start velocity.
    d.SpreadAngle = at.Degrees(e, "spread", d.SpreadAngle);
    d.SpeedSpread = at.Number(e, "speedSpread", d.SpeedSpread);
    // The start and end colours are passed together, each defaulting to the emitter's current
    // colour.
    d.SetColours(colour("startColour", d.StartColour), colour("endColour", d.EndColour));
    flag("nearWater", d.NearWater);
    // Ticks between emissions: interval and up to intervalRandom more (no
    // interval: it emits only in bursts).
    d.Interval = at.IntegerIn(e, "interval", d.Interval, 0, INT32_MAX);
    d.IntervalRandom = at.IntegerIn(e, "intervalRandom", d.IntervalRandom, 0, INT32_MAX);
    d.Contacts = at.IntegerIn(e, "contacts", d.Contacts, 0, INT32_MAX);
    d.PushFactor = at.Number(e, "push", d.PushFactor);
    d.HitChance = at.Number(e, "hitChance", d.HitChance);
    // The chance must lie in 0..1; it is checked after the read.
    if (d.HitChance < 0 || d.HitChance > 1) at.Fail("hitChance", "must be 0..1");
    d.BounceMin = at.Number(e, "bounceMin", d.BounceMin);
    d.BounceMax = at.Number(e, "bounceMax", d.BounceMax);
    d.DentStrength = at.Number(e, "dent", d.DentStrength);
    // The texture is optional. When given, it is looked up again by name into the system.
    if (const TMyTexture* t = at.Texture(e, "texture", false)) {
        s.TextureName = t->Name;
        s.Texture = TexLib.TextureByName(t->Name);
    }
    d.BounceLoss = at.Number(e, "bounceLoss", d.BounceLoss);
    d.BounceBack = at.Number(e, "bounceBack", d.BounceBack);
    byteIn("fadeInStep", d.FadeInStep, 255);
    byteIn("fadeOutStep", d.FadeOutStep, 255);
    s.Gravity = at.Number(e, "gravity", s.Gravity);
    d.CarryFactor = at.Number(e, "carry", d.CarryFactor);
    // The tracks particles steer and speed along (0: none).
    byteIn("steerTrack", d.SteerTrack, SteerTrackCount);
    flag("randomSteerStart", d.RandomSteerStart);
    byteIn("speedTrack", d.SpeedTrack, SpeedTrackCount);
    byteIn("drawStyle", d.DrawStyle, 4);
    d.VelocityFactor = at.Number(e, "velocityFactor", d.VelocityFactor);
    // Zero is refused, and any other value, negative included, is kept.
    if (d.VelocityFactor == 0) at.Fail("velocityFactor", "must not be 0");
    d.BurstCount = at.IntegerIn(e, "burst", d.BurstCount, 0, INT32_MAX);
    // The object it emits from (its outline, its triangles, or a character
    // by emissionMode 0, 1, 2); the index counts from 1.
    if (e.contains("object")) d.ShapeIndex = ObjectIndex(at, level, at.Text(e, "object", ""), "object") + 1;
    flag("drawBehind", d.DrawBehind);
    d.WaterImpact = at.Number(e, "waterImpact", d.WaterImpact);
    // The emission mode must be 0, 1 or 2, the modes named above.
    byteIn("emissionMode", d.EmissionMode, 2);
    flag("fireOnShow", d.FireOnShow);
    flag("fireOnHide", d.FireOnHide);
    flag("fireOnLightUp", d.FireOnLightUp);
    flag("fireAtStart", d.FireAtStart);
    flag("fireOnEffectEnd", d.FireOnEffectEnd);
    flag("fireOnDeath", d.FireOnDeath);
    flag("carriedOff", d.CarriedOff);
    flag("carriedOn", d.CarriedOn);
    flag("stateOff", d.StateOff);
    flag("stateOn", d.StateOn);
    s.Layer = at.Integer(e, "layer", s.Layer);
    // The layer is checked even when left out, so the system's default layer must exist in the
    // level.
    CheckLayer(at, level, s.Layer);
    if (e.contains("boost")) d.BoostIndex = BoostIndex(at, src, "boost", at.Text(e, "boost", ""));
    // Particles bounce off the terrain unless it is false.
    uint8_t terrain = d.TerrainCollision;
    flag("terrain", terrain);
    d.TerrainCollision = terrain;
    s.BounceSound = at.Text(e, "bounceSound", s.BounceSound);
    s.WaterSound = at.Text(e, "waterSound", s.WaterSound);
    s.ContactSound = at.Text(e, "contactSound", s.ContactSound);
    s.EmitSound = at.Text(e, "emitSound", s.EmitSound);
    // Each slot needs the placed sounds, which are read before the emitters.
    if (e.contains("bounceSoundSlot")) s.BounceSoundId = SoundId(at, e, src, level, "bounceSoundSlot");
    if (e.contains("waterSoundSlot")) s.WaterSoundId = SoundId(at, e, src, level, "waterSoundSlot");
    if (e.contains("contactSoundSlot")) s.ContactSoundId = SoundId(at, e, src, level, "contactSoundSlot");
    if (e.contains("emitSoundSlot")) s.EmitSoundId = SoundId(at, e, src, level, "emitSoundSlot");
    // On and off in turns: each phase lasts a minimum and a random number of ticks.
    flag("cycling", d.Cycling);
    flag("startsOff", d.StartsOff);
    // Each phase is given as [minimum, random] ticks.
    pair("on", d.OnMin, d.OnRange);
    pair("off", d.OffMin, d.OffRange);
    d.InitialPhase = at.IntegerIn(e, "initialPhase", d.InitialPhase, 0, INT32_MAX);
    if (e.contains("wind"))
        d.WindIndex = NamedIndex(at, src, "winds", "wind", "wind", at.Text(e, "wind", ""));
    flag("ownWindOnly", d.OwnWindOnly);
    flag("playerWinds", d.PlayerWinds);
    s.WindFactor = at.Number(e, "windFactor", s.WindFactor);
    flag("windBox", s.WindBox);
    if (e.contains("character")) {
        d.CharacterIndex = at.Integer(e, "character", 0);
        // The character index must name a listed character, counting from 0.
        if (d.CharacterIndex < 0 || d.CharacterIndex >= level.Characters.Count())
            at.Fail("character", "no such character");
    }
    // Particles that reach the goal box count toward goalCount.
    s.GoalBox = at.Box(e, "goalBox", s.GoalBox);
    s.GoalCount = at.IntegerIn(e, "goalCount", s.GoalCount, 0, INT32_MAX);
    flag("followCarrier", d.FollowCarrier);
    if (e.contains("collisionQuest")) {
        // The quest is looked up only to confirm it exists. The emitter keeps the name.
        QuestIndex(at, src, e, "collisionQuest");
        s.CollisionQuest = at.Text(e, "collisionQuest", "");
    }
    if (e.contains("releaseQuest")) {
        QuestIndex(at, src, e, "releaseQuest");
        s.ReleaseQuest = at.Text(e, "releaseQuest", "");
    }
    flag("whileAnimation", d.WhileAnimation);
    // Emits on the particles of another emitter.
    if (e.contains("source")) {
        d.SourceIndex = NamedIndex(at, src, "emitters", "emitter", "source", at.Text(e, "source", ""));
        // self is the emitter's own position in the source list.
        if (d.SourceIndex == self) at.Fail("source", "an emitter cannot emit on its own particles");
    }
    flag("rateMode", d.RateMode);
    d.RateStart = at.Number(e, "rateStart", d.RateStart);
    d.Rate = at.Number(e, "rate", d.Rate);
    d.ActivationDistance = at.NotNegative(e, "activationDistance", d.ActivationDistance);
    if (e.contains("caption")) {
        // A text shown where the emitter fires.
        const TPlace cp(at.Source, at.Object + ".caption");
        const json& c = e["caption"];
        cp.Only(c, CaptionFields);
        // The text is converted from UTF-8 to UTF-16. An empty text fails after the conversion.
        s.Caption = Utf8ToUtf16(cp.Text(c, "text", "", true));
        if (s.Caption.empty()) cp.Fail("text", "expected a text");
        s.CaptionHold = cp.IntegerIn(c, "hold", s.CaptionHold, 0, INT32_MAX);
        const TRgba colour = cp.Colour(
            c, "colour", {s.CaptionColour.R, s.CaptionColour.G, s.CaptionColour.B, s.CaptionColour.A});
        s.CaptionColour = {colour.R, colour.G, colour.B, colour.A};
        s.CaptionOnFire = cp.Flag(c, "onFire", false) ? 1 : 0;
    }
}

void ReadEmitters(const json& src, const std::string& file, TLevel& level) {
    const TPlace top(file, "emitters");
    const json& list = top.List(src, "emitters");
    for (size_t i = 0; i < list.size(); ++i) {
        const TPlace at(file, ItemName("emitters", i, list[i]));
        // Each emitter gets a new drop system, which ReadEmitter fills before it is stored in
        // level.DropSystems.
        auto system = CreateDropSystem();
        ReadEmitter(at, list[i], src, level, int32_t(i), *system);
        level.DropSystems.push_back(std::move(system));
    }
}

// Per boost type, the take sound a boost whose sound is "default" plays.
void ReadTypeSounds(const json& src, const std::string& file, TLevel& level) {
    if (!src.contains("boostTypeSounds")) return;
    const TPlace at(file, "boostTypeSounds");
    const json& m = src["boostTypeSounds"];
    if (!m.is_object()) at.Fail("boostTypeSounds", "expected an object of type number: sound");
    for (auto it = m.begin(); it != m.end(); ++it) {
        const std::string& key = it.key();
        // A key must be one or two digits naming a type below BoostTypeCount, so "07" is read as
        // 7. At most two digits keeps stoi in range.
        if (key.empty() || key.size() > 2 ||
            !std::all_of(key.begin(), key.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
            std::stoi(key) >= BoostTypeCount)
            at.Fail(key, "a boost type number 0.." + std::to_string(BoostTypeCount - 1));
        // The value must be a text, read with the key as its field name. A type listed twice in
        // the object takes its last value.
        level.Boosts.TypeSounds[size_t(std::stoi(key))] = at.Text(m, key.c_str(), "");
    }
    // Set only after every entry has passed.
    level.Boosts.HasTypeSounds = true;
}

const char* const KnownFields[] = {
    "title",           "targetScore", "bonusSeconds", "gravity",          "noTurbo",    "noPlayerControl",
    "camera",          "sky",         "fog",          "layers",           "terrain",    "decorations",
    "waters",          "winds",       "lights",       "characters",       "boosts",     "sounds",
    "music",           "quests",      "helpBoosts",   "noFaceAnimations", "animations", "emitters",
    "boostTypeSounds", "autoReplay"};

} // namespace

// "level" gives the top-level fields. Any kind not in the table gives an empty list.
std::vector<std::string> LevelSourceFields(const std::string& kind) {
    static const std::vector<std::pair<std::string, const std::vector<const char*>*>> kinds = {
        {"boosts", &BoostFields},
        {"sounds", &SoundFields},
        {"lights", &LightFields},
        {"lights.cycle", &LightCycleFields},
        {"lights.flash", &LightFlashFields},
        {"winds", &WindFields},
        {"animations", &AnimationFields},
        {"animations.frames", &AnimationFrameFields},
        {"emitters", &EmitterFields},
        {"emitters.caption", &CaptionFields},
        {"sky", &SkyFields},
        {"sky.moon", &MoonFields},
        {"sky.clouds", &CloudFields},
        {"sky.stars", &StarFields},
        {"sky.sprites", &SpriteFields},
        {"fog", &FogFields},
        {"layers", &LayerFields},
        {"layers.flicker", &LayerFlickerFields},
        {"terrain", &TerrainFields},
        {"terrain.border", &BorderFields},
        {"decorations", &DecorationFields},
        {"waters", &WaterFields},
        {"waters.spouts", &SpoutFields},
        {"characters", &CharacterFields},
        {"characters.rollSounds", &RollSoundFields},
        {"characters.material", &MaterialFields},
        {"quests", &QuestFields},
        {"quests.speeches", &SpeechFields},
    };
    if (kind == "level") return {std::begin(KnownFields), std::end(KnownFields)};
    for (const auto& [name, fields] : kinds)
        if (name == kind) return {fields->begin(), fields->end()};
    return {};
}

TCompileResult CompileLevelSource(const std::string& text, const std::string& sourceName) {
    TCompileResult result;
    // Parsed without exceptions. Invalid JSON comes back as a discarded value, which is turned
    // into the error here.
    json src = json::parse(text, nullptr, false);
    if (src.is_discarded()) {
        result.Error = sourceName + ": not valid JSON";
        return result;
    }
    try {
        const TPlace at(sourceName, "level");
        // The top must be an object, and any key outside KnownFields fails before anything is
        // read.
        if (!src.is_object()) at.Fail("(top)", "expected an object");
        for (auto it = src.begin(); it != src.end(); ++it)
            if (std::find(std::begin(KnownFields), std::end(KnownFields), it.key()) == std::end(KnownFields))
                at.Fail(it.key(), "unknown field");
        // A level is the current one while it is built; the game's own (the
        // live preview compiles while a level plays) is current again after.
        struct TKeepCurrent {
            // The destructor puts back the pointer saved here on every exit, including when a
            // reader throws.
            TLevel* Playing = CurrentLevel;
            ~TKeepCurrent() { CurrentLevel = Playing; }
        } keep;
        // Declared after keep, so on any exit the level is destroyed before CurrentLevel is
        // restored.
        auto level = std::make_unique<TLevel>();
        ReadHeader(src, at, *level);
        ReadSky(src, sourceName, *level);
        // Layers come before fog and terrain so that CheckLayer sees the final range. Terrain and
        // decorations come before any reader that names objects.
        ReadLayers(src, sourceName, *level);
        ReadFog(src, sourceName, *level);
        ReadTerrain(src, sourceName, *level);
        ReadDecorations(src, sourceName, *level);
        ReadWaters(src, sourceName, *level);
        ReadWinds(src, sourceName, *level);
        ReadLights(src, sourceName, *level);
        ReadCharacters(src, sourceName, *level);
        // The sounds first: boosts and emitters name them as sound slots.
        ReadSounds(src, sourceName, *level);
        ReadRollSounds(src, sourceName, *level);
        ReadBoosts(src, sourceName, *level);
        ReadTypeSounds(src, sourceName, *level);
        ReadQuests(src, sourceName, *level);
        // Animations follow quests, and emitters follow animations and winds. Cross-references go
        // through the source lists, so their order matters only for object and sound lookups.
        ReadAnimations(src, sourceName, *level);
        ReadEmitters(src, sourceName, *level);
        ReadMusic(src, sourceName, *level);
        // A scene that plays a recorded run by itself.
        if (src.contains("autoReplay")) {
            level->AutoReplayName = at.Text(src, "autoReplay", "");
            // A present "autoReplay" must name a replay. An empty name fails.
            if (level->AutoReplayName.empty()) at.Fail("autoReplay", "expected a replay name");
            level->AutoReplay = true;
        }
        result.Level = std::move(level);
    } catch (const TSourceError& e) {
        // A source fault's message already names the file and place.
        result.Error = e.what();
    } catch (const json::exception& e) {
        // JSON errors, such as a type error from a get that was not checked first, are prefixed
        // with the source name only.
        result.Error = sourceName + ": " + e.what();
    }
    return result;
}

bool CompileLevelBytes(const std::string& text, const std::string& sourceName, std::vector<uint8_t>& bytes,
                       std::string& error) {
    // The level is compiled in full before any bytes are written. On failure, bytes is left
    // unchanged and the message is passed out through error.
    TCompileResult r = CompileLevelSource(text, sourceName);
    if (!r.Level) {
        error = r.Error;
        return false;
    }
    // Bytes are written only from a level that compiled without a fault.
    bytes = WriteLevelBytes(*r.Level);
    return true;
}
