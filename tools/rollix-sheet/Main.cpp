// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// rollix-sheet: a contact sheet of screenshots — the pictures laid out in a
// grid of COLUMNS, each shrunk (by averaging) to CELLW × CELLH, on the dark
// ground of the game's menus with a thin gap between them.
//
//   rollix-sheet OUT.png COLUMNS CELLW CELLH PICTURE.png…
#include "app/FileSave.h"
#include "assets/Picture.h"
#include "assets/PictureWrite.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Gap sits around and between the cells, so with 3 columns of 320 pixels the sheet is 6 + 3 × 326
// = 984 pixels wide.
constexpr int32_t Gap = 6;
// Filled per byte by index i % 3, so every pixel of the sheet gets these three bytes in this
// order.
constexpr uint8_t Ground[3] = {40, 24, 20}; // blue, green, red

// Reads the whole file, then requires both a successful decode and a loaded picture.
bool ReadPicture(const std::string& path, TPicture& picture) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return DecodePng(bytes, picture) && picture.Loaded();
}

// The picture's average over each cell pixel's box, into the sheet at (left, top).
void Shrink(const TPicture& p, int32_t cellW, int32_t cellH, std::vector<uint8_t>& sheet, int32_t sheetW,
            int32_t left, int32_t top) {
    // Each cell pixel averages the source box [x0, x1) × [y0, y1). With Width 1920 and cellW 320,
    // x = 1 covers source columns 6 to 11. The max keeps every box at least one pixel wide when
    // the cell is larger than the picture.
    const int32_t bpp = p.BytesPerPixel;
    for (int32_t y = 0; y < cellH; ++y) {
        const int32_t y0 = int32_t(int64_t(y) * p.Height / cellH);
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * p.Height / cellH));
        for (int32_t x = 0; x < cellW; ++x) {
            const int32_t x0 = int32_t(int64_t(x) * p.Width / cellW);
            const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * p.Width / cellW));
            uint32_t sum[3] = {0, 0, 0}, n = 0;
            // Only the first three channels are summed, so any further channel in a pixel is
            // ignored. The average is rounded by adding n / 2 before dividing.
            for (int32_t sy = y0; sy < y1 && sy < p.Height; ++sy)
                for (int32_t sx = x0; sx < x1 && sx < p.Width; ++sx, ++n)
                    for (int32_t c = 0; c < 3; ++c)
                        sum[c] +=
                            p.Pixels[(size_t(sy) * size_t(p.Width) + size_t(sx)) * size_t(bpp) + size_t(c)];
            // The sheet is 3 bytes per pixel, row-major, with sheetW pixels per row.
            uint8_t* out = &sheet[(size_t(top + y) * size_t(sheetW) + size_t(left + x)) * 3];
            for (int32_t c = 0; c < 3; ++c)
                out[c] = uint8_t(n ? (sum[c] + n / 2) / n : 0);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: rollix-sheet OUT.png COLUMNS CELLW CELLH PICTURE.png...\n");
        return 2;
    }
    const int32_t columns = std::atoi(argv[2]), cellW = std::atoi(argv[3]), cellH = std::atoi(argv[4]);
    // atoi gives 0 for non-numeric text, which these ranges reject.
    if (columns < 1 || columns > 64 || cellW < 8 || cellW > 4096 || cellH < 8 || cellH > 4096) {
        std::fprintf(stderr, "rollix-sheet: columns must be 1..64 and cells 8..4096 pixels\n");
        return 2;
    }
    const int32_t count = argc - 5;
    // Rows round up, so 7 pictures in 3 columns need 3 rows.
    const int32_t rows = (count + columns - 1) / columns;
    const int32_t sheetW = Gap + columns * (cellW + Gap), sheetH = Gap + rows * (cellH + Gap);
    std::vector<uint8_t> sheet(size_t(sheetW) * size_t(sheetH) * 3);
    for (size_t i = 0; i < sheet.size(); ++i)
        sheet[i] = Ground[i % 3];
    for (int32_t i = 0; i < count; ++i) {
        TPicture picture;
        // One unreadable picture stops the run before anything is written.
        if (!ReadPicture(argv[5 + i], picture)) {
            std::fprintf(stderr, "rollix-sheet: %s is not a PNG picture this game reads\n", argv[5 + i]);
            return 1;
        }
        // Pictures fill the grid row by row, left to right, in command-line order.
        Shrink(picture, cellW, cellH, sheet, sheetW, Gap + (i % columns) * (cellW + Gap),
               Gap + (i / columns) * (cellH + Gap));
    }
    std::vector<uint8_t> png;
    if (!EncodePng(sheet.data(), sheetW, sheetH, 3, png) || !SaveFileAtomic(argv[1], png)) {
        std::fprintf(stderr, "rollix-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d pictures, %dx%d\n", argv[1], count, sheetW, sheetH);
    return 0;
}
