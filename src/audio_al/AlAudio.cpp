// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_al/AlAudio.h"

#include "app/Log.h"
#include "app/SiteTrace.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Floor for the pitch that is sent. Zero or a negative pitch, e.g. −2, goes out as 1/1024, and
// only NaN or an infinity becomes 1.
constexpr float MinPitch = 1.0f / 1024.0f;

// Makes the context current and turns OpenAL's distance model off. False,
// with both closed, when the context cannot be made.
ALCcontext* StartContext(ALCdevice* device, const ALCint* attributes) {
    // If context creation or activation fails, the device is left open. Both callers close it
    // themselves.
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) return nullptr;
    if (alcMakeContextCurrent(context) != ALC_TRUE) {
        alcDestroyContext(context);
        return nullptr;
    }
    // With no distance model, OpenAL does not fade a source by distance. The gain set on each
    // source is then the whole attenuation, and the positions only pan.
    alDistanceModel(AL_NONE);
    // Clears any pending error, so the next error check in this backend sees only its own call.
    alGetError();
    return context;
}

// AL_PITCH takes only positive finite values; anything else plays at 1.
float SafePitch(float pitch) {
    if (!std::isfinite(pitch)) return 1.0f;
    return std::max(pitch, MinPitch);
}

// NaN, either infinity and any negative gain become silence. Gains above 1 pass through unchanged.
float SafeGain(float gain) {
    if (!std::isfinite(gain) || gain < 0.0f) return 0.0f;
    return gain;
}

} // namespace

// Takes over the device and context, which the destructor closes. Loopback marks a device whose
// output Render can pull.
TAlAudioBackend::TAlAudioBackend(ALCdevice* device, ALCcontext* context, bool loopback)
    : Device(device), Context(context), Loopback(loopback) {}

TAlAudioBackend::~TAlAudioBackend() {
    RecordSite(81101);
    // The context current now is ours unless another device took over.
    if (alcGetCurrentContext() == Context) alcMakeContextCurrent(nullptr);
    // The context is destroyed before its device is closed. Null handles are skipped, so a backend
    // holding none tears nothing down.
    if (Context) alcDestroyContext(Context);
    if (Device) alcCloseDevice(Device);
}

// Returns 0 for bad arguments or any OpenAL error. Zero frames are accepted and give an empty
// buffer.
uint32_t TAlAudioBackend::CreateBuffer(int32_t channels, int32_t rate, const int16_t* pcm, int32_t frames) {
    RecordSite(81102);
    if (channels < 1 || channels > 2 || rate < 1 || frames < 0) return 0;
    // Drops a stale error so the check after alGenBuffers reflects this call only.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm,
                 ALsizei(int64_t(channels) * frames * 2), rate);
    if (alGetError() != AL_NO_ERROR) {
        // Deletes the generated name when the upload fails, so no empty buffer is left behind. The
        // delete's own error is then cleared.
        alDeleteBuffers(1, &buffer);
        alGetError();
        return 0;
    }
    return buffer;
}

bool TAlAudioBackend::IsBuffer(uint32_t buffer) {
    // Handle 0 means "none" throughout, so it is rejected without asking OpenAL.
    return buffer != 0 && alIsBuffer(buffer) == AL_TRUE;
}

void TAlAudioBackend::DeleteBuffer(uint32_t buffer) {
    // Handles OpenAL does not know, 0 among them, are ignored, so deleting twice does nothing.
    if (!IsBuffer(buffer)) return;
    ALuint b = buffer;
    alDeleteBuffers(1, &b);
    alGetError();
}

uint32_t TAlAudioBackend::CreateSource() {
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // 0 means no source could be made. Callers must handle that value.
    if (alGetError() != AL_NO_ERROR) return 0;
    return source;
}

bool TAlAudioBackend::IsSource(uint32_t source) {
    return source != 0 && alIsSource(source) == AL_TRUE;
}

void TAlAudioBackend::DeleteSource(uint32_t source) {
    if (!IsSource(source)) return;
    ALuint s = source;
    alSourceStop(s);
    alDeleteSources(1, &s);
    alGetError();
}

void TAlAudioBackend::SetSourceBuffer(uint32_t source, uint32_t buffer) {
    // Buffer 0 detaches whatever the source held.
    alSourcei(source, AL_BUFFER, ALint(buffer));
}

void TAlAudioBackend::SetSourceGain(uint32_t source, float gain) {
    alSourcef(source, AL_GAIN, SafeGain(gain));
}

void TAlAudioBackend::SetSourcePitch(uint32_t source, float pitch) {
    alSourcef(source, AL_PITCH, SafePitch(pitch));
}

void TAlAudioBackend::SetSourcePosition(uint32_t source, float x, float y, float z) {
    alSource3f(source, AL_POSITION, x, y, z);
}

void TAlAudioBackend::SetSourceVelocity(uint32_t source, float x, float y, float z) {
    alSource3f(source, AL_VELOCITY, x, y, z);
}

void TAlAudioBackend::SetSourceLooping(uint32_t source, bool looping) {
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void TAlAudioBackend::PlaySource(uint32_t source) {
    alSourcePlay(source);
}

void TAlAudioBackend::StopSource(uint32_t source) {
    alSourceStop(source);
}

bool TAlAudioBackend::SourcePlaying(uint32_t source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void TAlAudioBackend::SetListener(float x, float y, float gain) {
    // The listener sits in the z = 0 plane facing −z with +y up, so a source's x against the
    // listener's x pans it left or right. The zero velocity keeps the listener from adding any
    // Doppler shift.
    alListener3f(AL_POSITION, x, y, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, SafeGain(gain));
}

std::unique_ptr<TMusicOutput> TAlAudioBackend::CreateMusicOutput() {
    // With no device, the caller gets no music output at all.
    if (!HasDevice()) return nullptr;
    return std::make_unique<TAlMusicOutput>();
}

TAlMusicOutput::~TAlMusicOutput() {
    RecordSite(81106);
    // Each DeleteVoice erases the voice from Voices and returns its buffers to SpareBuffers, so
    // the loop ends and the batch delete below frees those buffers too.
    while (!Voices.empty())
        DeleteVoice(Voices.back());
    if (!SpareBuffers.empty()) alDeleteBuffers(ALsizei(SpareBuffers.size()), SpareBuffers.data());
    alGetError();
}

uint32_t TAlMusicOutput::CreateVoice() {
    RecordSite(81107);
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    // Heard at the listener, whatever the listener's place in the world.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    // A new voice is silent and non-looping until SetVoiceGain and PlayVoice. Recording it in
    // Voices lets the destructor find it.
    alSourcef(source, AL_GAIN, 0.0f);
    alGetError();
    Voices.push_back(source);
    return source;
}

void TAlMusicOutput::DeleteVoice(uint32_t voice) {
    RecordSite(81108);
    auto it = std::find(Voices.begin(), Voices.end(), voice);
    // A voice not made here, or already deleted, is ignored.
    if (it == Voices.end()) return;
    Voices.erase(it);
    ALuint s = voice;
    alSourceStop(s);
    // A stopped source has played every buffer it holds.
    TakePlayedBuffers(voice);
    // Detaches what is still queued so the source can be deleted with no buffers attached.
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
    alGetError();
}

bool TAlMusicOutput::QueueBuffer(uint32_t voice, int32_t channels, int32_t rate, const int16_t* pcm,
                                 int32_t frames) {
    if (channels < 1 || channels > 2 || rate < 1 || frames < 1 || !pcm) return false;
    alGetError();
    ALuint buffer = 0;
    // Refills the most recently returned spare buffer before generating a new one.
    if (!SpareBuffers.empty()) {
        buffer = SpareBuffers.back();
        SpareBuffers.pop_back();
    } else {
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) return false;
    }
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm,
                 ALsizei(int64_t(channels) * frames * 2), rate);
    if (alGetError() == AL_NO_ERROR) {
        ALuint s = voice;
        alSourceQueueBuffers(s, 1, &buffer);
        if (alGetError() == AL_NO_ERROR) return true;
    }
    // On failure the buffer is deleted, a reused spare included, so it never returns to
    // SpareBuffers.
    alDeleteBuffers(1, &buffer);
    alGetError();
    return false;
}

// Returns how many buffers this call unqueued, or 0 after an OpenAL error. They go to SpareBuffers
// for QueueBuffer to refill, so calling it before each refill keeps the number of buffers bounded.
int32_t TAlMusicOutput::TakePlayedBuffers(uint32_t voice) {
    ALint played = 0, state = 0;
    alGetSourcei(voice, AL_BUFFERS_PROCESSED, &played);
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    if (alGetError() != AL_NO_ERROR) return 0;
    if (played > 0) {
        std::vector<ALuint> buffers(size_t(played), 0);
        alSourceUnqueueBuffers(voice, played, buffers.data());
        if (alGetError() != AL_NO_ERROR) return 0;
        SpareBuffers.insert(SpareBuffers.end(), buffers.begin(), buffers.end());
    }
    // A voice that ran dry (a stall of the game longer than the buffers
    // ahead) has stopped, and a stopped source counts every buffer queued
    // on it as played, the new ones too: rewound, it waits for its next
    // buffers and plays them.
    if (state == AL_STOPPED) {
        alSourceRewind(voice);
        alGetError();
    }
    // Guards against a negative count from OpenAL.
    return std::max<ALint>(played, 0);
}

int32_t TAlMusicOutput::QueuedBuffers(uint32_t voice) {
    ALint queued = 0, played = 0;
    alGetSourcei(voice, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(voice, AL_BUFFERS_PROCESSED, &played);
    alGetError();
    // Buffers still ahead of the voice: 4 queued with 1 processed gives 3. The result never goes
    // below 0.
    return std::max(0, queued - played);
}

void TAlMusicOutput::SetVoiceGain(uint32_t voice, float gain) {
    alSourcef(voice, AL_GAIN, SafeGain(gain));
}

void TAlMusicOutput::PlayVoice(uint32_t voice) {
    alSourcePlay(voice);
}

void TAlMusicOutput::PauseVoice(uint32_t voice) {
    // Pausing keeps the queue and the play position, so PlayVoice resumes where the voice stopped.
    alSourcePause(voice);
}

bool TAlMusicOutput::VoicePlaying(uint32_t voice) {
    ALint state = 0;
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool TAlAudioBackend::Render(std::vector<int16_t>& stereo, int32_t frames) {
    // Only a loopback device renders. On false, stereo is left untouched.
    if (!Loopback || !Device || frames < 0) return false;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(Device, "alcRenderSamplesSOFT"));
    if (!render) return false;
    // Sizes and zero-fills the output as interleaved left/right pairs: 512 frames give 1024
    // values. This matches the stereo 16-bit format set in OpenLoopbackDevice.
    stereo.assign(size_t(frames) * 2, 0);
    render(Device, stereo.data(), frames);
    return true;
}

std::unique_ptr<TAlAudioBackend> OpenAudioDevice(const std::string& name) {
    RecordSite(81103);
    // The chosen device first; when it will not open (or gives no context),
    // the default device.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // An empty name skips the chosen-device attempt and goes straight to the default.
        if (attempt == 0 && name.empty()) continue;
        ALCdevice* device = alcOpenDevice(attempt == 0 ? name.c_str() : nullptr);
        if (!device) continue;
        if (ALCcontext* context = StartContext(device, nullptr))
            return std::make_unique<TAlAudioBackend>(device, context, false);
        // A device that opened but gave no context is closed before the next attempt.
        alcCloseDevice(device);
    }
    LogLine("no sound device could be opened; the game plays without sound");
    return nullptr;
}

std::unique_ptr<TAlAudioBackend> OpenLoopbackDevice(int32_t rate) {
    RecordSite(81104);
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (!open) return nullptr;
    ALCdevice* device = open(nullptr);
    if (!device) return nullptr;
    // The attribute list ends with 0. The stereo 16-bit format fixes the layout Render writes, and
    // rate sets its frames per second.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 rate,
                                 0};
    if (ALCcontext* context = StartContext(device, attributes))
        return std::make_unique<TAlAudioBackend>(device, context, true);
    alcCloseDevice(device);
    return nullptr;
}

std::vector<std::string> ListAudioDevices(int32_t capacity) {
    RecordSite(81105);
    std::vector<std::string> names;
    const ALCchar* block = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    if (!block) return names;
    // Names end at their zero byte, the list at two; 100,001 bytes at most.
    size_t at = 0;
    constexpr size_t Limit = 100001;
    // At most capacity − 1 names are kept: capacity 8 gives up to 7 names, and a capacity of 1 or
    // less gives none.
    while (at < Limit && block[at] != '\0' && int32_t(names.size()) < capacity - 1) {
        // strnlen bounds each name by the bytes left before Limit. Advancing by length + 1 skips
        // the name's zero byte.
        const size_t length = strnlen(block + at, Limit - at);
        names.emplace_back(block + at, length);
        at += length + 1;
    }
    return names;
}
