// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the music player asks of the audio output: streaming voices, each a
// queue of PCM buffers that play one after another, with a gain, paused and
// resumed as a whole. The OpenAL output makes them from streaming sources;
// without a device there are none and the music is silent. Voice 0 is none.
#pragma once

#include <cstdint>

class TMusicOutput {
  public:
    virtual ~TMusicOutput() = default;
    virtual uint32_t CreateVoice() = 0;
    // Stops the voice and frees it with every buffer it holds.
    virtual void DeleteVoice(uint32_t voice) = 0;
    // Appends channels × frames interleaved samples to the voice's queue;
    // false when the output refuses them.
    virtual bool QueueBuffer(uint32_t voice, int32_t channels, int32_t rate, const int16_t* pcm,
                             int32_t frames) = 0;
    // Takes the buffers the voice has played out off its queue; how many.
    virtual int32_t TakePlayedBuffers(uint32_t voice) = 0;
    // Buffers still waiting or playing.
    virtual int32_t QueuedBuffers(uint32_t voice) = 0;
    virtual void SetVoiceGain(uint32_t voice, float gain) = 0;
    // Starts or resumes the queue.
    virtual void PlayVoice(uint32_t voice) = 0;
    virtual void PauseVoice(uint32_t voice) = 0;
    // Playing: neither paused, nor stopped, nor run dry.
    virtual bool VoicePlaying(uint32_t voice) = 0;
};
