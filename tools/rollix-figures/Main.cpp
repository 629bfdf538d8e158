// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// rollix-figures: writes the game's figure files (Objects\Figures\NNNN.gms)
// into a folder, ready for rollix-pack.
//
//   rollix-figures OUTDIR
#include "FigureShapes.h"

#include "app/FileSave.h"
#include "assets/ByteStream.h"
#include "physics/FigureFile.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// Exit status 2 means wrong arguments, and 1 means a folder or file could not be made. The first
// failed write ends the run.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rollix-figures OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "rollix-figures: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    for (int32_t n : ShippedFigureNumbers()) {
        // A fresh figure, writer and header for each number, so no points or bytes carry over from
        // the previous file. Each file holds exactly one figure.
        TMubFigure figure;
        MakeShippedFigure(n, figure);
        TByteWriter w;
        TFigureFileHeader header;
        WriteFigureFile(w, header, {&figure});
        // The cut removes as many characters as "Figures\" has, leaving a bare file name that goes
        // straight into OUTDIR.
        const std::string name = FigureEntryName(n).substr(std::string("Figures\\").size());
        const fs::path file = out / name;
        if (!SaveFileAtomic(file.string(), w.Bytes)) {
            std::fprintf(stderr, "rollix-figures: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
