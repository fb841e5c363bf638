// Encodes a stereo test tone as an Ogg Vorbis stream in memory.
#include "tests/support/OggFixture.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

std::string encodeOggTone(int frames, int rate) {
    constexpr int CHANNELS = 2;
    std::string out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Quality 0.3 in variable-bitrate mode. On failure only vi has been set up, so only it is
    // cleared before the empty string is returned.
    if (vorbis_encode_init_vbr(&vi, CHANNELS, rate, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // Serial number 1 names the single logical stream.
    ogg_stream_init(&os, 1);

    ogg_page page;
    auto appendPage = [&out, &page] {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };
    ogg_packet header, comments, codebooks;
    // The three header packets are flushed right away, so they sit on pages of their own ahead of
    // every audio page.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &page) != 0) appendPage();

    constexpr int CHUNK = 4096;
    // The loop runs once past the last samples: for frames 5000 it writes 4096, then 904, then
    // count 0, which ends the stream; done then steps by 1 to 5001 and the loop exits. With frames
    // 0 only the ending call is made.
    for (int done = 0; done <= frames;) {
        const int count = std::min(CHUNK, frames - done);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, count);
            for (int i = 0; i < count; ++i) {
                // Time comes from the absolute frame index, so each sine continues across chunk
                // borders.
                const double t = static_cast<double>(done + i) / rate;
                buffer[0][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t));
                buffer[1][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 660 * t));
            }
        }
        vorbis_analysis_wrote(&vd, count);  // 0 marks the end of the stream
        done += count > 0 ? count : 1;
        // Each finished block is analysed and fed to the bitrate manager; every packet it yields
        // goes into the stream, and pages are appended as they fill.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) appendPage();
            }
        }
    }
    while (ogg_stream_flush(&os, &page) != 0) appendPage();

    // The flush above writes the last partial page; the states are then freed in the reverse order
    // of their setup.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
