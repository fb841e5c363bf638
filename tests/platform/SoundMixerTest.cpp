// The platform's sound mixer: channel allocation, the sum over channels, the
// end of a sound, decoder errors, and StartAudio without a device. Under Wine
// the mixing runs as it is; the Ogg fixtures need libvorbisenc and the device
// cases SDL's drivers, so there the waveOut device tests
// (win32/WaveOutDeviceTest.cpp) stream the mix instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/resources/Sound.h"
#include "platform/SoundMixer.h"
#include "tests/support/LogCapture.h"
#ifndef _WIN32
#include "tests/support/OggFixture.h"
#include "tests/support/TempDir.h"
#endif

namespace {

// Scripted PCM in place of a decoder: the values to deliver, how many bytes at
// most per Read, and the byte position at which one Read fails.
struct FakeSound {
    std::vector<int16_t> values;
    size_t position = 0;  // bytes delivered so far
    int32_t maxChunk = INT_MAX;
    size_t errorAt = SIZE_MAX;
    int reads = 0;
};
std::map<Sound*, FakeSound> fakes;

int32_t fakeRead(Sound* sound, void* dest, int32_t size) {
    FakeSound& fake = fakes[sound];
    ++fake.reads;
    if (fake.position == fake.errorAt) {
        fake.errorAt = SIZE_MAX;
        return -3;  // OV_EREAD-like decoder error
    }
    size_t left = fake.values.size() * 2 - fake.position;
    size_t count = std::min({left, static_cast<size_t>(size), static_cast<size_t>(fake.maxChunk)});
    std::memcpy(dest, reinterpret_cast<const char*>(fake.values.data()) + fake.position, count);
    fake.position += count;
    return static_cast<int32_t>(count);
}

class SoundMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakes.clear();
        for (int c = 0; c < SOUND_CHANNELS; ++c) soundRemove(c);
        soundSetReader(fakeRead);
    }
    void TearDown() override {
        for (int c = 0; c < SOUND_CHANNELS; ++c) soundRemove(c);
        soundSetReader(nullptr);
        soundShutdown();
    }
    std::vector<int16_t> Mix(int32_t values) {
        std::vector<int16_t> out(values, 1234);
        int32_t count = values;
        soundMix(&count, out.data());
        EXPECT_EQ(count, values);  // the whole request is always filled
        return out;
    }
    Sound sounds[10];
};

TEST_F(SoundMixerTest, ChannelsAreHandedOutLowestFirst) {
    for (int c = 0; c < 8; ++c) EXPECT_EQ(soundAdd(&sounds[c], 1.0f), c);
    EXPECT_EQ(soundAdd(&sounds[8], 1.0f), -1);
    soundRemove(3);
    EXPECT_EQ(soundAdd(&sounds[8], 1.0f), 3);
    // Out-of-range channels are ignored.
    soundRemove(8);
    soundRemove(-1);
    soundSetVolume(0.5f, -1);
    soundSetVolume(0.5f, 8);
    EXPECT_EQ(soundAdd(&sounds[9], 1.0f), -1);
    // A sound already playing is not taken twice, nor is a null sound.
    soundRemove(5);
    EXPECT_EQ(soundAdd(&sounds[0], 1.0f), -1);
    EXPECT_EQ(soundAdd(nullptr, 1.0f), -1);
    EXPECT_EQ(soundAdd(&sounds[9], 1.0f), 5);
}

TEST_F(SoundMixerTest, NoSoundsGiveSilence) {
    std::vector<int16_t> out = Mix(4096);
    for (int16_t v : out) ASSERT_EQ(v, 0);
}

TEST_F(SoundMixerTest, ChannelsShareTheOutputTruncatingAfterEach) {
    // Each row: the values of channel 0 and 1 (both at volume 1.0, so each
    // contributes half) and the result. 1001/2 = 500.5 is cut to 500 before
    // channel 1 adds its 500.5, giving 1000 rather than 1001.
    struct Row {
        int16_t a, b, out;
    };
    const Row rows[] = {
        {1001, 1001, 1000},    {-1001, -1001, -1000},    {3, 0, 1},      {-3, 0, -1},
        {32767, 32767, 32766}, {-32768, -32768, -32768}, {100, -100, 0},
    };
    for (const Row& row : rows) {
        fakes[&sounds[0]].values.push_back(row.a);
        fakes[&sounds[1]].values.push_back(row.b);
    }
    ASSERT_EQ(soundAdd(&sounds[0], 1.0f), 0);
    ASSERT_EQ(soundAdd(&sounds[1], 1.0f), 1);
    std::vector<int16_t> out = Mix(64);
    for (size_t k = 0; k < std::size(rows); ++k) EXPECT_EQ(out[k], rows[k].out) << "row " << k;
}

TEST_F(SoundMixerTest, VolumeScalesAndLoudSumsClip) {
    fakes[&sounds[0]].values = {1001, -1001, 20000, -20000};
    ASSERT_EQ(soundAdd(&sounds[0], 0.5f), 0);
    std::vector<int16_t> out = Mix(8);
    EXPECT_EQ(out[0], 500);
    EXPECT_EQ(out[1], -500);

    // A volume above 1 raises; where the sum leaves 16 bits it clips instead
    // of wrapping.
    fakes[&sounds[1]].values = {20000, -20000};
    ASSERT_EQ(soundAdd(&sounds[1], 1.0f), 0);
    soundSetVolume(1.5f, 0);
    out = Mix(8);
    EXPECT_EQ(out[0], 30000);
    EXPECT_EQ(out[1], -30000);
    fakes[&sounds[2]].values = {20000, -20000};
    ASSERT_EQ(soundAdd(&sounds[2], 2.0f), 0);
    out = Mix(8);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
}

TEST_F(SoundMixerTest, SoundEndingMidBufferIsFollowedBySilenceAndFreesItsChannel) {
    // Channel 0 fills the whole buffer; channel 1 has 10 values, handed out
    // 6 bytes per Read.
    fakes[&sounds[0]].values.assign(4096, 100);
    fakes[&sounds[1]].values.assign(10, 200);
    fakes[&sounds[1]].maxChunk = 6;
    ASSERT_EQ(soundAdd(&sounds[0], 1.0f), 0);
    ASSERT_EQ(soundAdd(&sounds[1], 1.0f), 1);
    std::vector<int16_t> out = Mix(4096);
    for (int k = 0; k < 10; ++k) ASSERT_EQ(out[k], 150) << k;
    // After its end channel 1 adds silence, not what channel 0 left behind.
    for (int k = 10; k < 4096; ++k) ASSERT_EQ(out[k], 50) << k;
    EXPECT_EQ(fakes[&sounds[1]].reads, 5);  // 6 + 6 + 6 + 2 bytes, then the end
    // Channel 1 is free again; channel 0 still plays.
    EXPECT_EQ(soundAdd(&sounds[2], 1.0f), 1);
}

TEST_F(SoundMixerTest, DecoderErrorSilencesTheRestOfTheBufferWithoutMovingBack) {
    FakeSound& fake = fakes[&sounds[0]];
    for (int16_t v = 1; v <= 200; ++v) fake.values.push_back(v);
    fake.maxChunk = 40;
    fake.errorAt = 40;  // the second Read, after 20 values
    ASSERT_EQ(soundAdd(&sounds[0], 1.0f), 0);
    std::vector<int16_t> out = Mix(64);
    for (int k = 0; k < 20; ++k) ASSERT_EQ(out[k], k + 1);
    for (int k = 20; k < 64; ++k) ASSERT_EQ(out[k], 0);
    // The channel stays taken and goes on where it stopped.
    out = Mix(64);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(out[k], k + 21);
    EXPECT_EQ(soundAdd(&sounds[1], 1.0f), 1);
}

#ifndef _WIN32
TEST_F(SoundMixerTest, DecodedSoundPlaysToItsEndThroughTheMixer) {
    // 11,025 frames are 22,050 values: five whole buffers of 4,096 and 1,570
    // values of the sixth, after which the stream ends and the channel frees.
    TempDir dir;
    const std::string path = dir.Write("tone.ogg", encodeOggTone(11025, 44100));
    Sound sound;
    ASSERT_TRUE(sound.Load(path.c_str()));
    soundSetReader(nullptr);  // the real decoder
    ASSERT_EQ(soundAdd(&sound, 1.0f), 0);
    for (int buffer = 0; buffer < 5; ++buffer) {
        std::vector<int16_t> out = Mix(4096);
        EXPECT_NE(std::count(out.begin(), out.end(), 0), 4096) << "buffer " << buffer;
        EXPECT_EQ(soundAdd(&sounds[0], 1.0f), 1) << "still playing after buffer " << buffer;
        soundRemove(1);
    }
    std::vector<int16_t> out = Mix(4096);
    EXPECT_EQ(std::count(out.begin() + 1570, out.end(), 0), 4096 - 1570);
    EXPECT_EQ(soundAdd(&sounds[0], 1.0f), 0);  // ended: the channel is free
}

TEST_F(SoundMixerTest, StartAudioWithoutDeviceIsTrueAndClosed) {
    ASSERT_EQ(soundAdd(&sounds[0], 1.0f), 0);
    LogCapture log;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_TRUE(soundStartAudio(44100));
    EXPECT_FALSE(soundStreamerOpen());
    EXPECT_TRUE(log.Has("WaveOut Error: waveOutOpen() failed\n"));
    // The channels were cleared.
    EXPECT_EQ(soundAdd(&sounds[1], 1.0f), 0);
}

TEST_F(SoundMixerTest, StartAudioStreamsTheMixAndRestarts) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(soundStartAudio(44100));
    EXPECT_TRUE(soundStreamerOpen());
    // A second start restarts the streamer at the new rate.
    EXPECT_TRUE(soundStartAudio(48000));
    EXPECT_TRUE(soundStreamerOpen());
    soundShutdown();
    EXPECT_FALSE(soundStreamerOpen());
}

#endif

}  // namespace
