// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The libogg and libvorbis state of one Vorbis stream being decoded,
// cleared on every way out: shared by the whole-file decoder and the
// music's streaming reader.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

struct TOggState {
    ogg_sync_state Sync{};
    ogg_stream_state Stream{};
    vorbis_info Info{};
    vorbis_comment Comment{};
    vorbis_dsp_state Dsp{};
    vorbis_block Block{};
    bool StreamOn = false, SynthesisOn = false, BlockOn = false;

    TOggState() {
        ogg_sync_init(&Sync);
        vorbis_info_init(&Info);
        vorbis_comment_init(&Comment);
    }
    ~TOggState() {
        if (BlockOn) vorbis_block_clear(&Block);
        if (SynthesisOn) vorbis_dsp_clear(&Dsp);
        if (StreamOn) ogg_stream_clear(&Stream);
        vorbis_comment_clear(&Comment);
        vorbis_info_clear(&Info);
        ogg_sync_clear(&Sync);
    }
    TOggState(const TOggState&) = delete;
    TOggState& operator=(const TOggState&) = delete;
};
