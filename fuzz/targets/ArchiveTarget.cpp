// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's directory ("Rollix.msf"): folder and file records, each
// entry inside the file. An accepted archive's entries, written into a new
// archive, read back to the same folders, names and bytes.
#include "FuzzHarness.h"

#include "assets/MassFile.h"

#include <fstream>

namespace {

// A plain write: the archive opens the file by its name.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Every entry of the archive in directory order, with its bytes; false when
// one cannot be read or they hold more than limit bytes in all.
bool Entries(const TMassFileFile& archive, size_t limit, std::vector<TMassFileInput>& out) {
    size_t total = 0;
    for (const TMassDirHeader& dir : archive.Dirs)
        for (const TMassFileHeader& file : dir.Files) {
            total += size_t(file.Size);
            if (total > limit) return false;
            TMassFileInput& entry = out.emplace_back();
            entry.FolderKey = dir.StoredKey;
            entry.Name = file.StoredName;
            if (!archive.ReadHeader(file, entry.Bytes)) FuzzFail("an entry inside the file cannot be read");
        }
    return true;
}

void Run(const std::vector<uint8_t>& input) {
    const std::string path = FuzzScratchPath("fuzz.msf");
    Expect(Save(path, input), "the input cannot be saved");
    std::vector<uint8_t> written;
    {
        TMassFileFile archive(path);
        if (!archive.Valid()) {
            Expect(archive.Dirs.empty(), "a damaged archive keeps folders");
            return;
        }
        for (const TMassDirHeader& dir : archive.Dirs)
            for (const TMassFileHeader& file : dir.Files)
                Expect(file.Size >= 0 && file.Offset >= 0 &&
                           archive.DataPos + int64_t(file.Offset) + int64_t(file.Size) <=
                               int64_t(input.size()),
                       "an accepted entry lies outside the file");
        // Entries may share their bytes; the copy is made only while it stays
        // in proportion to the file.
        std::vector<TMassFileInput> entries;
        if (!Entries(archive, 4 * input.size() + 4096, entries)) return;
        std::string why;
        if (!WriteMassFile(entries, written, why)) return;
    }
    Expect(Save(path, written), "the written archive cannot be saved");
    TMassFileFile again(path);
    Expect(again.Valid(), "an archive written from an accepted one is refused");
    std::vector<TMassFileInput> entries;
    Expect(Entries(again, written.size(), entries),
           "an archive written from an accepted one holds more bytes");
    std::vector<uint8_t> rewritten;
    std::string why;
    Expect(WriteMassFile(entries, rewritten, why) && rewritten == written,
           "an archive written from an accepted one reads back to other entries");
}

} // namespace

ROLLIX_FUZZ_TARGET(archive, (TFuzzBudget{32, size_t(1) << 20}), Run)
