// The Ogg sound resource over a fixture encoded here with libvorbisenc: the
// whole stream comes out through repeated Reads, and files that are not Ogg
// Vorbis fail on Read without touching the caller's memory.
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resources/Manager.h"
#include "engine/resources/Sound.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// The same rate and channel count drive the encoder and the checks on info and on the total bytes
// decoded.
constexpr int RATE = 44100;
constexpr int CHANNELS = 2;

// One second of a stereo tone (440 Hz left, 660 Hz right) as an Ogg Vorbis file.
std::string encodeOneSecond() {
    // Returns an empty string if the encoder cannot be set up; the caller asserts it is not empty.
    std::string out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, CHANNELS, RATE, 0.3f) != 0) return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    auto appendPage = [&out](const ogg_page& page) {
        out.append(reinterpret_cast<const char*>(page.header),
                   static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };
    // The three header packets are flushed onto their own pages before any audio page is written.
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) appendPage(page);

    constexpr int CHUNK = 4096;
    // 44100 frames are 10 chunks of 4096 plus 3140, so 11 passes carry audio; a 12th pass has 0
    // frames, which ends the stream, and adding 1 to done then ends the loop.
    for (int done = 0; done <= RATE;) {
        const int frames = std::min(CHUNK, RATE - done);
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, frames);
            for (int i = 0; i < frames; ++i) {
                const double t = static_cast<double>(done + i) / RATE;
                buffer[0][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t));
                buffer[1][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 660 * t));
            }
        }
        vorbis_analysis_wrote(&vd, frames);  // 0 marks the end of the stream
        done += frames > 0 ? frames : 1;
        // Packets are drained after every write, so those released by the end marker are also
        // written out before the final flush.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) appendPage(page);
            }
        }
    }
    while (ogg_stream_flush(&os, &page) != 0) appendPage(page);

    // The encoder state is released in the reverse order of its set-up.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

TEST(Sound, OneSecondOfStereoComesOutWholeThenZero) {
    TempDir dir;
    const std::string ogg = encodeOneSecond();
    ASSERT_FALSE(ogg.empty());
    Sound sound;
    EXPECT_EQ(sound.kind, RES_SOUND);
    ASSERT_TRUE(sound.Load(dir.Write("tone.ogg", ogg).c_str()));
    ASSERT_NE(sound.info, nullptr);
    EXPECT_EQ(sound.info->channels, CHANNELS);
    EXPECT_EQ(sound.info->rate, RATE);

    // Too small for one sample frame (2 bytes x 2 channels).
    char tiny[3];
    // 3 bytes cannot hold one whole 4-byte frame, so Read must return a negative value rather than
    // a partial frame.
    EXPECT_LT(sound.Read(tiny, 3), 0);

    std::vector<char> buffer(4096);
    long total = 0;
    int reads = 0;
    for (;;) {
        const int32_t got = sound.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        ASSERT_GE(got, 0);
        ASSERT_LE(got, static_cast<int32_t>(buffer.size()));
        if (got == 0) break;
        total += got;
        // A limit of 10000 reads stops the test instead of looping forever if Read never returns
        // 0.
        ASSERT_LT(++reads, 10000);
    }
    // 44100 frames x 2 channels x 2 bytes = 176400 bytes: decoding must give back exactly the
    // frames encoded.
    EXPECT_EQ(total, static_cast<long>(RATE) * CHANNELS * 2);
    EXPECT_EQ(sound.Read(buffer.data(), 4096), 0);
}

// Load only opens the file, so it succeeds, but info stays null; the buffer is filled with 0xAB so
// that any write by the failing Reads would show.
TEST(Sound, NotOggLoadsButEveryReadFailsWithoutWriting) {
    TempDir dir;
    const std::string path =
        dir.Write("readme.ogg", "This is plain text, not an Ogg Vorbis stream.\n");
    Sound sound;
    ASSERT_TRUE(sound.Load(path.c_str()));
    EXPECT_EQ(sound.info, nullptr);
    std::vector<unsigned char> buffer(64, 0xAB);
    EXPECT_LT(sound.Read(buffer.data(), 64), 0);
    EXPECT_LT(sound.Read(buffer.data(), 64), 0);
    EXPECT_EQ(buffer, std::vector<unsigned char>(64, 0xAB));

    // A Sound that was never loaded must also fail on Read.
    Sound empty;  // never loaded
    EXPECT_LT(empty.Read(buffer.data(), 64), 0);
}

TEST(Sound, MissingFileFailsAndTheManagerSaysSo) {
    TempDir dir;
    const std::string path = dir.File("none.ogg");
    Sound sound;
    EXPECT_FALSE(sound.Load(path.c_str()));
    EXPECT_EQ(sound.file, nullptr);

    ResourceManager manager;
    LogCapture log;
    // The manager still returns a resource for a file that cannot be loaded, and logs the attempt
    // followed by the error.
    EXPECT_NE(manager.Load(RES_SOUND, path.c_str()), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Loading sound " + path + " \n",
                                                        "Error: Cannot load " + path + "! \n"}));
}

}  // namespace
