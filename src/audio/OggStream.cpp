// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/OggStream.h"

#include "app/SiteTrace.h"
#include "audio/OggDecode.h"
#include "audio/OggState.h"

#include <algorithm>
#include <cstring>

namespace {
// Bytes handed to the Ogg sync layer at a time.
constexpr size_t FeedBytes = 4096;
} // namespace

TOggStream::TOggStream() = default;
TOggStream::~TOggStream() = default;

// Open takes the file bytes for good and parses the headers through Start; on failure it drops the
// decoder state and the bytes, zeroes Channels and Rate and sets Ended, so Read then answers 0 and
// Rewind fails at once on the empty Bytes.
bool TOggStream::Open(std::vector<uint8_t> bytes) {
    RecordSite(81201);
    Bytes = std::move(bytes);
    if (Start()) return true;
    S.reset();
    Bytes.clear();
    Channels = Rate = 0;
    Ended = true;
    return false;
}

// Rewind builds a whole new state over the same bytes, so the three headers are parsed again from
// byte 0 rather than seeking; the format cannot change because the bytes are the same.
bool TOggStream::Rewind() {
    RecordSite(81202);
    if (Bytes.empty()) return false;
    if (Start()) return true;
    S.reset();
    Ended = true;
    return false;
}

// Each call starts over: a fresh state and Fed back to 0. On failure S is left as it is and the
// caller resets it.
bool TOggStream::Start() {
    S = std::make_unique<TOggState>();
    Fed = 0;
    Ended = false;
    TOggState& s = *S;
    // The next page, feeding the sync layer as it asks; false when the bytes
    // are used up.
    auto nextPage = [&](ogg_page& page) {
        // Pages come out of bytes already fed before any new bytes go in, 4096 at a time, so Fed
        // only moves as far as the headers need.
        for (;;) {
            const int got = ogg_sync_pageout(&s.Sync, &page);
            if (got == 1) return true;
            if (got < 0) continue; // bytes skipped up to the next page
            if (Fed >= Bytes.size()) return false;
            const size_t n = std::min(FeedBytes, Bytes.size() - Fed);
            char* buffer = ogg_sync_buffer(&s.Sync, long(n));
            if (!buffer) return false;
            std::memcpy(buffer, Bytes.data() + Fed, n);
            ogg_sync_wrote(&s.Sync, long(n));
            Fed += n;
        }
    };
    ogg_page page;
    if (!nextPage(page)) return false;
    // The first page's serial number picks the logical stream; later pages with another serial are
    // refused by pagein.
    if (ogg_stream_init(&s.Stream, ogg_page_serialno(&page)) != 0) return false;
    s.StreamOn = true;
    if (ogg_stream_pagein(&s.Stream, &page) < 0) return false;
    ogg_packet packet;
    int headers = 0;
    while (headers < 3) {
        const int r = ogg_stream_packetout(&s.Stream, &packet);
        if (r < 0) return false;
        // The headers can span pages: no packet ready means the next page must come in first.
        if (r == 0) {
            if (!nextPage(page)) return false;
            ogg_stream_pagein(&s.Stream, &page);
            continue;
        }
        if (vorbis_synthesis_headerin(&s.Info, &s.Comment, &packet) < 0) return false;
        ++headers;
    }
    // The same limits as the whole-file decoder: mono or stereo, rate 1 to 1000000.
    if (s.Info.channels < 1 || s.Info.channels > 2 || s.Info.rate < 1 || s.Info.rate > 1000000) return false;
    if (vorbis_synthesis_init(&s.Dsp, &s.Info) != 0) return false;
    s.SynthesisOn = true;
    if (vorbis_block_init(&s.Dsp, &s.Block) != 0) return false;
    s.BlockOn = true;
    Channels = s.Info.channels;
    Rate = int32_t(s.Info.rate);
    return true;
}

int32_t TOggStream::Read(int16_t* out, int32_t frames) {
    RecordSite(81203);
    if (!S || Ended || !out || frames <= 0) return 0;
    TOggState& s = *S;
    int32_t done = 0;
    // Each round takes from the earliest source that has something: decoded PCM, then a packet to
    // decode, then a page, then 4096 more bytes. Example: 4410 frames asked with 1024 ready takes
    // those 1024, then decodes further until 4410 are done or the bytes run out.
    while (done < frames) {
        float** pcm = nullptr;
        const int available = vorbis_synthesis_pcmout(&s.Dsp, &pcm);
        if (available > 0) {
            const int32_t n = std::min(available, frames - done);
            for (int32_t c = 0; c < Channels; ++c)
                for (int32_t i = 0; i < n; ++i)
                    out[size_t(done + i) * size_t(Channels) + size_t(c)] = PcmFromFloat(pcm[c][i]);
            vorbis_synthesis_read(&s.Dsp, n);
            done += n;
            continue;
        }
        ogg_packet packet;
        const int r = ogg_stream_packetout(&s.Stream, &packet);
        if (r > 0) {
            // A packet the decoder refuses is passed over and decoding goes on.
            if (vorbis_synthesis(&s.Block, &packet) == 0) vorbis_synthesis_blockin(&s.Dsp, &s.Block);
            continue;
        }
        if (r < 0) {
            // A hole in the stream: what was decoded stands, the rest is lost.
            Ended = true;
            break;
        }
        ogg_page page;
        const int got = ogg_sync_pageout(&s.Sync, &page);
        if (got == 1) {
            // A page of another logical stream is not ours.
            ogg_stream_pagein(&s.Stream, &page);
            continue;
        }
        if (got < 0) continue;
        // Every byte fed and no page left: the stream ends here and done may fall short of frames.
        if (Fed >= Bytes.size()) {
            Ended = true;
            break;
        }
        const size_t n = std::min(FeedBytes, Bytes.size() - Fed);
        char* buffer = ogg_sync_buffer(&s.Sync, long(n));
        if (!buffer) {
            Ended = true;
            break;
        }
        std::memcpy(buffer, Bytes.data() + Fed, n);
        ogg_sync_wrote(&s.Sync, long(n));
        Fed += n;
    }
    return done;
}
