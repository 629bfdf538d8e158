// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The picture decoders (BMP, JPEG, PNG, TGA, PSP) as the texture library
// calls them: by the name's extension, then cropped. A decoded picture has a
// size within the game's limit and exactly its pixels; one the game could
// write in the same format decodes again to the same pixels.
#include "FuzzHarness.h"

#include "assets/Picture.h"
#include "assets/PictureWrite.h"

#include <stdexcept>

namespace {

void CheckPicture(const TPicture& p) {
    if (!p.Loaded()) return;
    Expect(p.Width >= 1 && p.Height >= 1 && p.Width <= MaxPictureSide && p.Height <= MaxPictureSide,
           "a picture outside the size limit was accepted");
    Expect(p.BytesPerPixel == 3 || p.BytesPerPixel == 4, "a picture has neither 3 nor 4 bytes per pixel");
    Expect(p.Pixels.size() == size_t(p.Width) * size_t(p.Height) * size_t(p.BytesPerPixel),
           "a picture's pixels do not match its size");
}

using TDecoder = bool (*)(const std::vector<uint8_t>&, TPicture&);
using TEncoder = bool (*)(const TPicture&, std::vector<uint8_t>&);

// A decoder refuses a picture by returning false; the one error it may raise
// is the colour-mapped TGA's unsupported palette, which the texture library
// reports as such.
bool Decode(TDecoder decode, const std::vector<uint8_t>& bytes, TPicture& picture) {
    try {
        return decode(bytes, picture);
    } catch (const std::exception& e) {
        if (std::string(e.what()) != UnsupportedPaletteError)
            FuzzFail(std::string("a decoder raised an error: ") + e.what());
        picture.Clear();
        return false;
    }
}

void Run(const std::vector<uint8_t>& input, const char* name, TDecoder decode, TEncoder encode) {
    TPicture decoded;
    if (!Decode(decode, input, decoded)) {
        Expect(!decoded.Loaded(), "a refused picture keeps pixels");
        return;
    }
    CheckPicture(decoded);
    {
        TPicture loaded;
        Expect(loaded.LoadFromBytes(name, input), "a decoded picture does not load");
        CheckPicture(loaded);
    }
    std::vector<uint8_t> written;
    if (!encode || !decoded.Loaded() || !encode(decoded, written)) return;
    TPicture again;
    Expect(Decode(decode, written, again), "a picture written from an accepted one is refused");
    Expect(again.Width == decoded.Width && again.Height == decoded.Height &&
               again.BytesPerPixel == decoded.BytesPerPixel && again.Pixels == decoded.Pixels,
           "a picture written from an accepted one decodes to other pixels");
}

bool WriteBmp(const TPicture& p, std::vector<uint8_t>& out) {
    return p.BytesPerPixel == 3 && EncodeBmp(p.Pixels.data(), p.Width, p.Height, out);
}
bool WritePng(const TPicture& p, std::vector<uint8_t>& out) {
    return EncodePng(p.Pixels.data(), p.Width, p.Height, p.BytesPerPixel, out);
}
bool WriteTga(const TPicture& p, std::vector<uint8_t>& out) {
    return EncodeTga(p.Pixels.data(), p.Width, p.Height, p.BytesPerPixel, out);
}
bool WritePsp(const TPicture& p, std::vector<uint8_t>& out) {
    return p.BytesPerPixel == 4 && EncodePsp(p.Pixels.data(), p.Width, p.Height, true, out);
}

void RunBmp(const std::vector<uint8_t>& in) {
    Run(in, "fuzz.bmp", DecodeBmp, WriteBmp);
}
// JPEG is lossy: nothing to compare after writing.
void RunJpeg(const std::vector<uint8_t>& in) {
    Run(in, "fuzz.jpg", DecodeJpeg, nullptr);
}
void RunPng(const std::vector<uint8_t>& in) {
    Run(in, "fuzz.png", DecodePng, WritePng);
}
void RunTga(const std::vector<uint8_t>& in) {
    Run(in, "fuzz.tga", DecodeTga, WriteTga);
}
void RunPsp(const std::vector<uint8_t>& in) {
    Run(in, "fuzz.psp", DecodePsp, WritePsp);
}

// Compressed pictures may hold far more pixels than bytes: deflate expands at
// most about a thousandfold, run lengths of TGA and PSP by 128 pixels.
constexpr size_t PictureFixed = size_t(64) << 20;

} // namespace

#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_BMP)
ROLLIX_FUZZ_TARGET(picture_bmp, (TFuzzBudget{64, PictureFixed}), RunBmp)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_JPEG)
ROLLIX_FUZZ_TARGET(picture_jpeg, (TFuzzBudget{4096, PictureFixed}), RunJpeg)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_PNG)
ROLLIX_FUZZ_TARGET(picture_png, (TFuzzBudget{4096, PictureFixed}), RunPng)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_TGA)
ROLLIX_FUZZ_TARGET(picture_tga, (TFuzzBudget{1024, PictureFixed}), RunTga)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_PSP)
ROLLIX_FUZZ_TARGET(picture_psp, (TFuzzBudget{1024, PictureFixed}), RunPsp)
#endif
