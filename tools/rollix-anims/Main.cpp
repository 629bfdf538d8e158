// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// rollix-anims: writes the characters' face animations
// (Objects\Animations\NNNN.gms) into a folder, ready for rollix-pack.
//
//   rollix-anims OUTDIR
#include "FaceAnims.h"

#include "app/FileSave.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

// Exit status 2 means wrong arguments, and 1 means a folder or file could not be made. The first
// failure ends the run, and files already written stay in OUTDIR.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rollix-anims OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "rollix-anims: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    // Face files are named from their number alone, so 52 gives "0052.gms", and they go straight
    // into OUTDIR with no Animations subfolder.
    for (const TFaceAnimation& face : ShippedFaceAnimations()) {
        const fs::path file = out / FaceAnimationFileName(face.Number);
        if (!SaveFileAtomic(file.string(), FaceAnimationFile(face))) {
            std::fprintf(stderr, "rollix-anims: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    // Object animations carry their own file name, such as "Flower blink.gms", and are written
    // beside the face files.
    for (const TObjectAnimation& anim : ShippedObjectAnimations()) {
        const fs::path file = out / anim.FileName;
        if (!SaveFileAtomic(file.string(), ObjectAnimationFile(anim))) {
            std::fprintf(stderr, "rollix-anims: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
