// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The texture index ("Rollix.TexLib") and the language files. An index
// record read writes back and reads again to the same record; a language
// file fills entries 0 … 999 with single lines and nothing else.
#include "FuzzHarness.h"

#include "assets/ByteStream.h"
#include "assets/TexLib.h"
#include "assets/Texts.h"

namespace {

bool SameRecords(const std::vector<TTexLibRecord>& a, const std::vector<TTexLibRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Name != b[i].Name || a[i].QualityMode != b[i].QualityMode ||
            a[i].NoCompression != b[i].NoCompression)
            return false;
    return true;
}

void RunTexLib(const std::vector<uint8_t>& input) {
    TByteReader in(input);
    const std::vector<TTexLibRecord> records = ReadTexLibIndex(in);
    Expect(records.size() * 34 <= input.size(), "the index holds more records than its bytes");
    TByteReader back(WriteTexLibIndex(records));
    Expect(SameRecords(ReadTexLibIndex(back), records), "index records written back read as others");
}

size_t TableSize() {
    size_t total = 0;
    for (const std::u16string& text : TextTable)
        total += text.size();
    return total;
}

void RunLanguage(const std::vector<uint8_t>& input) {
    ResetTexts();
    const size_t builtin = TableSize();
    ParseLanguageFile(input);
    for (const std::u16string& text : TextTable)
        Expect(text.find(u'\n') == std::u16string::npos, "a text holds a line break of the file");
    Expect(TableSize() <= builtin + input.size(), "the texts hold more than the file");
    for (int32_t id = -2; id <= TextCount; ++id)
        (void)Text(id);
    (void)ResolveReference(TextTable[0]);
    ResetTexts();
}

} // namespace

#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_TEXLIB)
ROLLIX_FUZZ_TARGET(texlib, (TFuzzBudget{64, size_t(1) << 20}), RunTexLib)
#endif
#if !defined(ROLLIX_FUZZ_ENTRY) || defined(ROLLIX_FUZZ_LANGUAGE)
ROLLIX_FUZZ_TARGET(language, (TFuzzBudget{64, size_t(4) << 20}), RunLanguage)
#endif
