// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Vorbis decoded piece by piece, for music: the compressed file stays in
// memory and a few thousand frames of 16-bit PCM come out per call, so a
// minute of music never sits decoded in memory and no call decodes more
// than it is asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct TOggState;

class TOggStream {
  public:
    TOggStream();
    ~TOggStream();
    TOggStream(const TOggStream&) = delete;
    TOggStream& operator=(const TOggStream&) = delete;

    // Takes the whole file and reads its three headers. False for anything
    // that is not a mono or stereo Vorbis stream.
    bool Open(std::vector<uint8_t> bytes);
    // Up to frames interleaved frames into out (Channels × frames samples);
    // fewer only at the end of the stream or at damaged data, after which it
    // answers 0.
    int32_t Read(int16_t* out, int32_t frames);
    // Back to the first frame (the headers stay read).
    bool Rewind();

    int32_t Channels = 0;
    int32_t Rate = 0;
    bool Ended = false;

  private:
    bool Start();
    std::vector<uint8_t> Bytes;
    size_t Fed = 0;
    std::unique_ptr<TOggState> S;
};
