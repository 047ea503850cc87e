// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The start sound from its file to the output's samples, the same code on
// Linux and on Windows (this test runs on both): every kind of WAV is read
// or refused in the same words, every frame comes out, and the conversion
// to 44.1 kHz stereo agrees with sox's.

#include "sound/output_converter.h"
#include "sound/start_sound_file.h"
#include "sound/voice_mixer.h"
#include "sound/wave_decode.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef __linux__
#include "support/process_memory.h"
#endif
#include "support/file_bytes.h"
#include "support/test_files.h"

using namespace lumarek;

namespace {

constexpr int Rate = 44100;
constexpr int Channels = 2;
// The refusal for the matrix files whose first bytes are no RIFF header at all: a wrong magic, and
// a text, an MP3 and a PNG renamed to .wav. The comparison is exact, so the wording may only
// change together with the decoder's.
const std::string NotWave = "Could not find RIFF or WAVE identifiers (not a Waveform file)";
using testing::Bytes;

// Time and memory are measured in an optimised build without a sanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define LUMAREK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature, GCC through a macro. The call to
// __has_feature stands in an inner #if because a preprocessor that lacks it could not parse the
// call, even behind a defined() in the same condition.
#define LUMAREK_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__OPTIMIZE__) && !defined(LUMAREK_ADDRESS_SANITIZER)
// Needs __OPTIMIZE__, which GCC and Clang define when they optimise. Under a compiler that does
// not define it the limits on time and memory are not checked, though the tests still run and
// print their figures.
constexpr bool Measured = true;
#else
constexpr bool Measured = false;
#endif

std::string FilesDir() { return lumarek::testing::TestFilesFolder(); }

// Binary mode keeps Windows from translating line ends inside the samples. A file that cannot be
// opened gives no bytes rather than an error, so callers that build on the result check the size
// of what they took from it.
Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Puts acceptance and refusal into one string, so that a table of cases needs a single column for
// both. Only std::runtime_error becomes text: an exception of another type leaves this function
// and fails the test case.
std::string Outcome(const Bytes& file)
{
    try {
        DecodeStartSound(file.data(), file.size(), "start.wav", Rate, Channels);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "ok";
}

// Gives an empty string when the file is read without an error. A broken file that is wrongly
// accepted therefore fails the comparison with its expected text, and also the search for its name
// in the message.
std::string ErrorOf(const std::string& path)
{
    try {
        ReadStartSound(path, Rate, Channels);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

struct Heard {
    double seconds;
    double peak;  // of the first channel
    double hertz; // of the first channel, from its zero crossings
};

// Expects interleaved stereo: the index f * 2 picks the left sample of frame f. Each sample is
// widened to int before std::abs, so -32768 gives 32768 and a peak of exactly 1.0.
Heard Measure(const StartSound& sound)
{
    const std::size_t frames = sound.Frames();
    int peak = 0;
    for (std::size_t f = 0; f < frames; ++f)
        peak = std::max(peak, std::abs(int(sound.samples[f * 2])));
    // Crossings in the steady middle, away from the fades.
    const std::size_t from = frames / 4, to = frames * 3 / 4;
    // A tone crosses zero twice a cycle, and the loop compares to - from - 1 pairs of neighbours.
    // For 0.3 s of 880 Hz there are 13230 frames, from is 3307 and to 9922, so 6614 pairs or
    // 0.14998 s. About 264 crossings make 132 cycles, and 132 / 0.14998 is 880 Hz. One crossing
    // more or less moves the result by some 3 Hz.
    int crossings = 0;
    for (std::size_t f = from + 1; f < to; ++f)
        crossings += (sound.samples[(f - 1) * 2] < 0) != (sound.samples[f * 2] < 0);
    return {double(frames) / Rate, peak / 32768.0, crossings / 2.0 / (double(to - from - 1) / Rate)};
}

void CheckTone(const StartSound& sound, double seconds, double level, double hertz = 880)
{
    // Must stop the test here, since Measure steps through the samples two at a time and would
    // misread any other layout.
    REQUIRE(sound.channels == Channels);
    const Heard heard = Measure(sound);
    // doctest's Approx multiplies epsilon by 1 plus the larger value, not by the value alone. At
    // 0.3 s an epsilon of 0.08 leaves about 0.1 s of room, and at 880 Hz an epsilon of 0.03 leaves
    // about 26 Hz. Keep this in mind when choosing an epsilon for small values.
    CHECK(heard.seconds == doctest::Approx(seconds).epsilon(0.08));
    CHECK(heard.peak == doctest::Approx(level).epsilon(0.05)); // the file's own level
    CHECK(heard.hertz == doctest::Approx(hertz).epsilon(0.03));
}

// WAVs of our own, for the kinds and faults the matrix does not hold.
using testing::Chunk;
using testing::Riff;
using testing::Wave;

// 0.3 s of 880 Hz at 0.4 of full scale, as the matrix's tones.
std::vector<double> Tone(std::uint32_t rate)
{
    // Whole-number arithmetic: 2400 samples at 8000 Hz, 13230 at 44100 Hz and 14400 at 48000 Hz.
    std::vector<double> tone(std::size_t(rate * 3 / 10));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.4 * std::sin(2 * 3.14159265358979 * 880.0 * double(i) / rate);
    return tone;
}

// Encodes one 16-bit sample as an A-law byte. The sign bit is set for positive values, the other
// way round from mu-law, and the final XOR with 0x55 flips every other bit as the code prescribes.
// Example: 13107 (0.4 of full scale) >> 3 is 1638, six halvings bring it to 25, so the exponent is
// 6 and the mantissa 25 & 15 = 9. 0x80 | 0x60 | 9 is 0xE9, and XOR 0x55 gives 0xBC.
unsigned char ALaw(int pcm)
{
    const int sign = pcm >= 0 ? 0x80 : 0;
    int magnitude = std::min(std::abs(pcm), 32767) >> 3; // 13 bits
    int exponent = 0;
    // After at least one halving the magnitude lies between 16 and 31, so its top bit is implied
    // by the exponent and the mask 0x0F drops it. Below 32 nothing is halved and there is no
    // implied bit, hence the separate shift for exponent 0.
    while (magnitude >= 32 && exponent < 7) {
        magnitude >>= 1;
        ++exponent;
    }
    const int mantissa = exponent == 0 ? magnitude >> 1 : magnitude & 0x0F;
    return static_cast<unsigned char>((sign | exponent << 4 | mantissa) ^ 0x55);
}

// Encodes one 16-bit sample as a mu-law byte, with all bits inverted at the end. Example: 13107 +
// 0x84 is 13239, whose highest set bit is 0x2000, so the exponent is 6. The mantissa is (13239 >>
// 9) & 15 = 9, and ~0x69 gives 0x96.
unsigned char MuLaw(int pcm)
{
    const int sign = pcm < 0 ? 0x80 : 0;
    // The bias of 0x84 (132) makes sure that a bit at 0x80 or above is set, so the search below
    // ends on a real leading bit even for silence. The clip at 32635 keeps the sum at 32767 or
    // less, within the highest mask of 0x4000.
    int magnitude = std::min(std::abs(pcm), 32635) + 0x84;
    int exponent = 7;
    for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return static_cast<unsigned char>(~(sign | exponent << 4 | mantissa));
}

// Turns samples between -1 and 1 into the bytes of a data chunk. A law takes precedence and writes
// one byte a sample whatever bytesPerSample says. Floating samples need a size of 4 or 8. Integers
// of one byte would come out signed, while 8-bit PCM in a WAV is unsigned, so the 8-bit test
// further down builds its samples itself.
Bytes Encoded(const std::vector<double>& tone, int bytesPerSample, bool floating, unsigned char (*law)(int) = nullptr)
{
    Bytes out;
    for (double v : tone) {
        if (law) {
            out.push_back(law(int(std::lround(v * 32767))));
        } else if (floating) {
            const double d = v;
            const float f = float(v);
            // Copies the number as it lies in memory, which matches the file's little-endian order
            // on a little-endian machine. Only this path may carry infinities, not-a-number and
            // values beyond 1, because the integer paths would round them into a type that cannot
            // hold them.
            const auto* p = reinterpret_cast<const unsigned char*>(bytesPerSample == 8 ? static_cast<const void*>(&d)
                                                                                       : static_cast<const void*>(&f));
            out.insert(out.end(), p, p + bytesPerSample);
        } else {
            // Each integer width is cut from the top of one 32-bit word, low byte first. For 16
            // bits and 0.5 the word is 0x40000000 and the bytes are 00 40, which is 16384. For 24
            // bits the loop starts at i = 1 and drops the lowest byte. The factor 2147483647 keeps
            // lround in range where long has 32 bits, as on Windows.
            const auto word = std::uint32_t(std::int32_t(std::lround(v * 2147483647.0)));
            for (int i = 4 - bytesPerSample; i < 4; ++i)
                out.push_back(static_cast<unsigned char>(word >> (8 * i)));
        }
    }
    return out;
}

// Gives the 24 bytes that follow the 16 of a plain format: the count 22 in two bytes, then 2 of
// valid bits, 4 of mask and 16 of GUID. Valid bits are written as their low byte alone, so they
// must stay below 256.
Bytes ExtensibleTail(std::uint16_t subFormat, std::uint16_t validBits, std::uint32_t mask = 4)
{
    // Extra bytes, valid bits, channel mask (front centre unless told), and
    // the sub-format's GUID: its tag, then the common rest.
    return {22,
            0,
            static_cast<unsigned char>(validBits),
            0,
            static_cast<unsigned char>(mask),
            static_cast<unsigned char>(mask >> 8),
            static_cast<unsigned char>(mask >> 16),
            static_cast<unsigned char>(mask >> 24),
            static_cast<unsigned char>(subFormat),
            static_cast<unsigned char>(subFormat >> 8),
            0x00,
            0x00,
            0x00,
            0x00,
            0x10,
            0x00,
            0x80,
            0x00,
            0x00,
            0xaa,
            0x00,
            0x38,
            0x9b,
            0x71};
}

// The format and the samples of a matrix file, to build others from.
struct Chunks {
    Bytes format, samples;
};

// Walks the chunks from offset 12, past "RIFF", the size and "WAVE". It is meant for the
// well-formed files of the matrix: a chunk has to lie whole within the file, and its length is
// read from the low three bytes, which covers chunks below 16 MB. Where a chunk occurs twice the
// later one stays. An empty file gives two empty parts.
Chunks ChunksOf(const Bytes& file)
{
    Chunks chunks;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::size_t length = std::size_t(file[at + 4]) | std::size_t(file[at + 5]) << 8
            | std::size_t(file[at + 6]) << 16;
        const Bytes body(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + length));
        if (std::memcmp(&file[at], "fmt ", 4) == 0)
            chunks.format = body;
        else if (std::memcmp(&file[at], "data", 4) == 0)
            chunks.samples = body;
        // A chunk of odd length is followed by one pad byte that its length does not count.
        // Without the last term the walk would read the next header one byte early.
        at += 8 + length + (length & 1);
    }
    return chunks;
}

// The file with its format's field at `at` (2 bytes) set, its samples cut to `bytes`.
Bytes Changed(const Chunks& from, std::size_t at, std::uint16_t value, std::size_t bytes = SIZE_MAX)
{
    Bytes format = from.format;
    if (at < format.size()) {
        format[at] = static_cast<unsigned char>(value);
        format[at + 1] = static_cast<unsigned char>(value >> 8);
    }
    const Bytes samples(from.samples.begin(),
                        from.samples.begin() + std::ptrdiff_t(std::min(bytes, from.samples.size())));
    return Riff({Chunk("fmt ", format), Chunk("data", samples)});
}

// Offsets into the body of the "fmt " chunk. The MS ADPCM coefficients come after the 16 plain
// bytes, 2 of extension size, 2 of samples per block and 2 of pair count, which makes 22. Seven
// pairs of 4 bytes bring that format to 50. Unchanged only has to lie past the longest format
// given to Changed.
constexpr std::size_t BlockAlignAt = 12, BitsAt = 14, CoefficientsAt = 22, Unchanged = 99;

// Output frames of a converter fed `frames` frames of a constant per
// channel, in uneven pieces.
std::vector<std::int16_t> Converted(int channels, int rate, std::size_t frames, const std::vector<float>& levels)
{
    // The converter is told the number of frames beforehand, and the loop hands over exactly that
    // many. Levels must hold one value per channel, since they are repeated as one interleaved
    // frame.
    OutputConverter converter(channels, rate, Channels, Rate, frames);
    std::vector<float> piece;
    // The pieces run 1, 4, 13, 40, 121, 364, 1093, 3280, 4842 and so on, never above 4999, so the
    // borders between calls fall at ever different places. Anything the converter failed to carry
    // from one call to the next would show in the output. The clamp in the body makes the last
    // piece end on the last frame.
    for (std::size_t done = 0, step = 1; done < frames; done += step, step = step * 3 % 4999 + 1) {
        step = std::min(step, frames - done);
        piece.clear();
        for (std::size_t f = 0; f < step; ++f)
            piece.insert(piece.end(), levels.begin(), levels.end());
        converter.Frames(piece.data(), step);
    }
    return converter.Finish();
}

// Processor time rather than the time of day, so that on Linux other work on the machine does not
// count against the limit. Only the difference of two readings has a meaning.
double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

} // namespace

TEST_CASE("every sound of the matrix is read, or refused with the same text on both platforms")
{
    // Each row holds the file's name, its kind and, in the third column, "ok" or something else
    // for a file that must be refused. Shorter rows are passed over, so the columns can be read
    // below without a check.
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : lumarek::testing::TabSeparated(FilesDir() + "/manifest.tsv"))
        if (row.size() >= 3 && row[1] == "wav")
            rows.push_back(row);
    // Without this a missing folder would leave no rows, and the test would pass without having
    // read a sound.
    REQUIRE_MESSAGE(rows.size() > 20, "no test files: set LUMAREK_TEST_FILES to tools/make-test-files.py's folder");
    const std::string dir = FilesDir() + "/";
    // Expected refusals by file name. Texts about a chunk carry its four characters as they stand
    // in the file, so "fmt  chunk" has two blanks: one belongs to the name "fmt ". Texts about the
    // whole sound carry the path as it was passed in, which is why they are put together from the
    // folder.
    const std::map<std::string, std::string> refusals = {
        {"wav_bad_empty.wav", "The sound " + dir + "wav_bad_empty.wav is empty"},
        {"wav_bad_header_20bytes.wav", "WAVE fmt  chunk runs past the end of the file"},
        {"wav_bad_no_samples.wav", "The sound " + dir + "wav_bad_no_samples.wav holds no samples"},
        {"wav_bad_magic.wav", NotWave},
        {"wav_bad_text_renamed.wav", NotWave},
        {"wav_bad_mp3_renamed.wav", NotWave},
        {"wav_bad_png_renamed.wav", NotWave},
        {"wav_bad_zero_channels.wav", "Invalid number of channels"},
        {"wav_bad_unknown_format.wav", "Unknown WAVE format tag: 0x1234"},
        {"wav_bad_cut_in_fmt.wav", "WAVE fmt  chunk runs past the end of the file"},
        {"wav_bad_ima_adpcm_header_cut.wav", "Truncated IMA ADPCM block"},
        // The walk after an odd LIST without its pad byte is one byte off,
        // and goes on into the samples, until a "chunk" of sample bytes
        // runs past the end.
        {"wav_bad_list_unpadded.wav", "WAVE \\x01.\\x02\\xef chunk runs past the end of the file"},
        // The search ends at the empty data chunk.
        {"wav_bad_data_size0.wav", "The sound " + dir + "wav_bad_data_size0.wav holds no samples"},
    };
    for (const auto& row : rows) {
        const std::string& name = row[0];
        CAPTURE(name);
        if (row[2] != "ok") {
            const auto expected = refusals.find(name);
            // A new broken file in the matrix has to be given its text here, or the test stops
            // instead of passing it by.
            REQUIRE_MESSAGE(expected != refusals.end(), "a broken file this test does not know");
            CHECK(ErrorOf(dir + name) == expected->second);
            continue;
        }
        std::shared_ptr<const StartSound> sound;
        REQUIRE_NOTHROW(sound = ReadStartSound(dir + name, Rate, Channels));
        // For the ten-minute sounds only the length is checked, to within about 0.6 s. Their level
        // and pitch are left out.
        if (name.find("10min") != std::string::npos) {
            CHECK(Measure(*sound).seconds == doctest::Approx(600).epsilon(0.001));
            continue;
        }
        // The first channel at 0.4, the others at 0.7 of it, in phase. Left:
        // the front left, and the centre and the left surrounds at -3 dB,
        // over the sum of their weights.
        int channels = 1;
        // The count comes from the file's name: "stereo" means two, and a single digit before
        // "ch.wav" is taken as it stands, so wav_ima_adpcm_3ch.wav gives 3. Every other name
        // counts as mono.
        if (name.find("stereo") != std::string::npos)
            channels = 2;
        else if (const auto at = name.find("ch.wav"); at != std::string::npos)
            channels = name[at - 1] - '0';
        // Mono and stereo have no others, so their left side keeps the full level. Three channels
        // give (1 + 0.495) / 1.707 = 0.876, a peak of 0.350, and eight give (1 + 1.485) / 3.121 =
        // 0.796, a peak of 0.318. A matrix file with another number of channels needs its own
        // count of others here.
        const int others = channels == 3 ? 1 : channels == 8 ? 3 : 0; // 3: the centre; 7.1: centre and two surrounds
        const double left = (1 + 0.7 * 0.70710678 * others) / (1 + 0.70710678 * others);
        // ADPCM fills its last block with silence; a file cut short plays
        // what it holds.
        const double seconds = name == "wav_truncated_data.wav" ? 0.1
            : name.find("adpcm") != std::string::npos           ? 0.32
                                                                : 0.3;
        CheckTone(*sound, seconds, 0.4 * left);
    }
}

TEST_CASE("the kinds the matrix lacks: A-law, mu-law, 32-bit, 64-bit float, extensible")
{
    struct Kind {
        const char* name;
        Bytes file;
    };
    // The two rates exercise both directions of the conversion: 8000 Hz has to be raised to 44100
    // Hz and 48000 Hz lowered to it.
    const std::vector<double> tone = Tone(8000), toneHi = Tone(48000);
    // The trailing {0, 0} of the companded kinds is an extension size of zero. The extensible
    // kinds put their real format into the sub-format, so they must decode just as the plain
    // header with that tag would.
    const std::vector<Kind> kinds = {
        {"A-law 8 kHz", Wave(WaveALaw, 1, 8000, 8, Encoded(tone, 1, false, ALaw), 1, {0, 0})},
        {"mu-law 8 kHz", Wave(WaveMuLaw, 1, 8000, 8, Encoded(tone, 1, false, MuLaw), 1, {0, 0})},
        {"32-bit PCM 48 kHz", Wave(WavePcm, 1, 48000, 32, Encoded(toneHi, 4, false), 4)},
        {"64-bit float 48 kHz", Wave(WaveFloat, 1, 48000, 64, Encoded(toneHi, 8, true), 8)},
        {"extensible float",
         Wave(WaveExtensible, 1, 48000, 32, Encoded(toneHi, 4, true), 4, ExtensibleTail(WaveFloat, 32))},
        {"extensible 24-bit",
         Wave(WaveExtensible, 1, 48000, 24, Encoded(toneHi, 3, false), 3, ExtensibleTail(WavePcm, 24))},
    };
    for (const Kind& kind : kinds) {
        CAPTURE(std::string(kind.name));
        std::shared_ptr<const StartSound> sound;
        REQUIRE_NOTHROW(sound = DecodeStartSound(kind.file.data(), kind.file.size(), "start.wav", Rate, Channels));
        // A mono sound goes to both sides at its own level, so 0.4 is expected without any scale
        // of a mix.
        CheckTone(*sound, 0.3, 0.4);
    }
}

TEST_CASE("the kinds at the edges are read, or refused in the words for their fault")
{
    const std::vector<double> tone = Tone(44100), tone8k = Tone(8000);
    const Bytes pcm16 = Encoded(tone, 2, false);
    const Bytes law = Encoded(tone8k, 1, false, ALaw);
    const Chunks ms = ChunksOf(FileBytes(FilesDir() + "/wav_ms_adpcm.wav"));
    const Chunks ima = ChunksOf(FileBytes(FilesDir() + "/wav_ima_adpcm.wav"));
    // These sizes stop the test if a matrix file is missing or has another header. Changed relies
    // on them: the fields it sets at 18 and 22 lie inside formats of 20 and 50 bytes.
    REQUIRE(ms.format.size() == 50);
    REQUIRE(ima.format.size() == 20);
    // A plain format, low byte first: tag 1, one channel, 44100 Hz (0xAC44), 88200 bytes a second
    // (0x15888), blocks of 2 bytes and 16 bits.
    const Bytes format16 = {1, 0, 1, 0, 0x44, 0xac, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0};
    // Stands as the second of two "fmt " chunks below. Zero channels would be refused, so an
    // outcome of "ok" proves that the first chunk was used and not the last.
    Bytes zeroChannels = format16;
    zeroChannels[2] = 0;
    Bytes msBadPredictor = ms.samples;
    msBadPredictor[512] = 7; // the second block's: only seven pairs
    const Bytes riffHeader = {'R', 'I', 'F', 'F', 4, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes file;
        std::string outcome;
    };
    // Several faults sit just past a limit. A mono MS ADPCM block has a header of 7 bytes, so
    // blocks of 6 and a file of 6 bytes are refused while 7 bytes are read. For IMA the header is
    // 4 bytes, so 3 is too few. A mono IMA block of 512 bytes holds 1 + 508 * 2 = 1017 samples, so
    // 1018 is one too many. The first standard MS coefficient is 256, so writing 255 changes it by
    // the least step.
    const std::vector<Case> cases = {
        {"5 bytes", Bytes{'R', 'I', 'F', 'F', 0}, "Could not read RIFF header"},
        {"a RIFF header alone", riffHeader, "Could not read RIFF form type"},
        {"RIFF of another kind", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '},
         "RIFF form type is not WAVE (not a Waveform file)"},
        {"12-bit PCM", Wave(WavePcm, 1, 44100, 12, pcm16, 2), "12-bit PCM format not supported"},
        {"64-bit PCM", Wave(WavePcm, 1, 44100, 64, Encoded(tone, 8, true), 8), "64-bit PCM format not supported"},
        {"0-bit PCM", Wave(WavePcm, 1, 44100, 0, pcm16, 2), "Invalid bits per sample"},
        {"16-bit float", Wave(WaveFloat, 1, 44100, 16, pcm16, 2), "16-bit IEEE floating-point format not supported"},
        {"MPEG layer 3", Wave(0x0055, 1, 44100, 0, pcm16, 1), "MPEG formats not supported"},
        {"block alignment 0", Wave(WavePcm, 1, 44100, 16, pcm16, 0), "Invalid block alignment"},
        {"8-bit stereo, blocks of 3", Wave(WavePcm, 2, 44100, 8, pcm16, 3), "Unsupported block alignment"},
        {"16-bit stereo, blocks of 8", Wave(WavePcm, 2, 44100, 16, pcm16, 8), "Unsupported block alignment"},
        {"16-bit stereo, blocks of 2 (a divisor of the frame)", Wave(WavePcm, 2, 44100, 16, pcm16, 2), "ok"},
        {"300 channels", Wave(WavePcm, 300, 44100, 16, Bytes(600 * 4), 600), "Number of channels exceeds limit of 255"},
        {"rate 0", Wave(WavePcm, 1, 0, 16, pcm16, 2), "Unsupported WAVE sample rate: 0 Hz"},
        {"one byte of 16-bit samples", Wave(WavePcm, 1, 44100, 16, {1}, 2), "Truncated data chunk in WAVE file"},
        {"three bytes of 16-bit stereo", Wave(WavePcm, 2, 44100, 16, {1, 2, 3}, 4),
         "Truncated data chunk in WAVE file"},
        {"16-bit, an odd length", Wave(WavePcm, 1, 44100, 16, Bytes(pcm16.begin(), pcm16.end() - 1), 2), "ok"},
        {"A-law stereo, one byte", Wave(WaveALaw, 2, 8000, 8, {0x55}, 2, {0, 0}), "Truncated data chunk in WAVE file"},
        {"float, not a number and infinity",
         Wave(WaveFloat, 1, 44100, 32, Bytes{0, 0, 0xc0, 0x7f, 0, 0, 0x80, 0x7f}, 4), "ok"},
        {"64-bit float, not a number", Wave(WaveFloat, 1, 44100, 64, Bytes{0, 0, 0, 0, 0, 0, 0xf8, 0x7f}, 8), "ok"},
        {"no data chunk", Riff({Chunk("fmt ", format16)}), "Missing data chunk in WAVE file"},
        {"no fmt chunk", Riff({Chunk("data", pcm16)}), "Missing fmt chunk in WAVE file"},
        {"fmt after data", Riff({Chunk("data", pcm16), Chunk("fmt ", format16)}),
         "fmt chunk after data chunk in WAVE file"},
        {"fmt of 12 bytes", Riff({Chunk("fmt ", Bytes(format16.begin(), format16.begin() + 12)), Chunk("data", pcm16)}),
         "Invalid WAVE fmt chunk length (too small)"},
        {"fmt of 14 bytes", Riff({Chunk("fmt ", Bytes(format16.begin(), format16.begin() + 14)), Chunk("data", pcm16)}),
         "Missing wBitsPerSample field in WAVE fmt chunk"},
        {"two fmt chunks: the first counts",
         Riff({Chunk("fmt ", format16), Chunk("fmt ", zeroChannels), Chunk("data", pcm16)}), "ok"},
        {"A-law of 16 bits", Wave(WaveALaw, 1, 8000, 16, law, 2, {0, 0}), "Invalid companded bits per sample of 16"},
        {"A-law, blocks of 2", Wave(WaveALaw, 1, 8000, 8, law, 2, {0, 0}), "Unsupported block alignment"},
        {"extensible, too short", Wave(WaveExtensible, 1, 44100, 16, pcm16, 2, {0, 0}),
         "Extensible WAVE header too small"},
        {"extensible MPEG layer 3", Wave(WaveExtensible, 1, 44100, 16, pcm16, 2, ExtensibleTail(0x0055, 16)),
         "Unknown WAVE format GUID: 00000055-0000-0010-800000aa00389b71"},
        {"extensible MS ADPCM", Wave(WaveExtensible, 1, 22050, 4, ms.samples, 512, ExtensibleTail(WaveMsAdpcm, 4)),
         "MS ADPCM with the extensible header is not supported"},
        {"extensible A-law", Wave(WaveExtensible, 1, 8000, 8, law, 1, ExtensibleTail(WaveALaw, 8)), "ok"},
        {"extensible IMA ADPCM", Wave(WaveExtensible, 1, 22050, 4, ima.samples, 512, ExtensibleTail(WaveImaAdpcm, 4)),
         "ok"},
        {"MS ADPCM, last block cut", Changed(ms, Unchanged, 0, 512 * 3 + 100), "ok"},
        {"MS ADPCM, a block's header only", Changed(ms, Unchanged, 0, 7), "ok"},
        {"MS ADPCM, less than a block's header", Changed(ms, Unchanged, 0, 6), "Truncated MS ADPCM block"},
        {"MS ADPCM, one block", Changed(ms, Unchanged, 0, 512), "ok"},
        {"MS ADPCM of 3 bits", Changed(ms, BitsAt, 3), "Invalid MS ADPCM bits per sample of 3"},
        {"MS ADPCM, blocks of 6", Changed(ms, BlockAlignAt, 6), "Invalid MS ADPCM block size (nBlockAlign)"},
        {"MS ADPCM without its coefficients", Wave(WaveMsAdpcm, 1, 22050, 4, ms.samples, 512),
         "Could not read MS ADPCM format header"},
        {"MS ADPCM, a standard coefficient changed", Changed(ms, CoefficientsAt, 255),
         "Wrong preset coefficients in MS ADPCM format header"},
        {"MS ADPCM, a block's predictor past the pairs",
         Riff({Chunk("fmt ", ms.format), Chunk("data", msBadPredictor)}),
         "Invalid MS ADPCM coefficient index in block header"},
        {"IMA ADPCM, last block cut", Changed(ima, Unchanged, 0, 512 * 3 + 100), "ok"},
        {"IMA ADPCM, less than a block's header", Changed(ima, Unchanged, 0, 3), "Truncated IMA ADPCM block"},
        {"IMA ADPCM of 3 bits", Changed(ima, BitsAt, 3), "3-bit IMA ADPCM currently not supported"},
        {"IMA ADPCM of 8 bits", Changed(ima, BitsAt, 8), "Invalid IMA ADPCM bits per sample of 8"},
        {"IMA ADPCM, blocks of 3", Changed(ima, BlockAlignAt, 3), "Invalid IMA ADPCM block size (nBlockAlign)"},
        {"IMA ADPCM, more samples a block than it holds", Changed(ima, 18, 1018),
         "Invalid number of samples per IMA ADPCM block (wSamplesPerBlock)"},
        {"IMA ADPCM without its samples per block", Wave(WaveImaAdpcm, 1, 22050, 4, ima.samples, 512), "ok"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // The whole text is compared, so a file refused for another fault than the one it was
        // built for fails as well. This also pins the order of the decoder's checks where a file
        // has more than one fault.
        CHECK(Outcome(c.file) == c.outcome);
    }
}

TEST_CASE("a file cut short plays every whole frame it holds, a last block as far as its samples are whole")
{
    const Chunks ms = ChunksOf(FileBytes(FilesDir() + "/wav_ms_adpcm.wav"));
    const Chunks ima = ChunksOf(FileBytes(FilesDir() + "/wav_ima_adpcm.wav"));
    const Chunks ima3 = ChunksOf(FileBytes(FilesDir() + "/wav_ima_adpcm_3ch.wav"));
    const Chunks ms3 = ChunksOf(FileBytes(FilesDir() + "/wav_ms_adpcm_3ch.wav"));
    // 1001 bytes hold 250 whole frames of 4 bytes, and what is left over must not become a frame.
    // This format16 is stereo, with 176400 bytes a second and blocks of 4, unlike the mono one of
    // the test before.
    const Bytes pcm16(1001, 0x10), format16 = {1, 0, 2, 0, 0x44, 0xac, 0, 0, 0x10, 0xb1, 2, 0, 4, 0, 16, 0};
    struct Case {
        const char* name;
        Bytes file;
        std::size_t frames;
    };
    // Mono blocks of 512 bytes: MS ADPCM 1012 frames, IMA ADPCM 1017; of
    // three channels MS 512 bytes and 329 frames, IMA 504 and 329. A part
    // of a block: MS two frames in its header and a nibble a channel, IMA
    // one and eight for every four bytes a channel.
    const std::vector<Case> cases = {
        {"MS ADPCM, 100 bytes of the fourth block", Changed(ms, Unchanged, 0, 512 * 3 + 100), 3 * 1012 + 2 + 93 * 2},
        {"MS ADPCM, a block's header alone", Changed(ms, Unchanged, 0, 7), 2},
        {"MS ADPCM of 3 channels, 30 bytes of the second block", Changed(ms3, Unchanged, 0, 512 + 30),
         329 + 2 + 9 * 2 / 3},
        {"IMA ADPCM, 100 bytes of the fourth block", Changed(ima, Unchanged, 0, 512 * 3 + 100),
         3 * 1017 + 1 + 96 / 4 * 8},
        {"IMA ADPCM, a block's header and 3 bytes", Changed(ima, Unchanged, 0, 7), 1},
        {"IMA ADPCM of 3 channels, 60 bytes of the second block", Changed(ima3, Unchanged, 0, 504 + 60),
         329 + 1 + 48 / 12 * 8},
        {"16-bit stereo, a frame and a half over 250", Riff({Chunk("fmt ", format16), Chunk("data", pcm16)}), 250},
        {"a data chunk of size 0xFFFFFFFF",
         Riff({Chunk("fmt ", format16), Chunk("data", Bytes(1000, 0x10), 0xFFFFFFFFu)}), 250},
        {"a data chunk that runs past the end", Riff({Chunk("fmt ", format16), Chunk("data", pcm16, 4000)}), 250},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // The count is checked twice: first as the splitter finds it in the file's own frames,
        // then after the conversion. A failure thus shows which of the two steps lost or added
        // frames.
        WaveParts wave;
        REQUIRE_NOTHROW(wave = SplitWave(c.file.data(), c.file.size()));
        CHECK(wave.frames == c.frames);
        std::shared_ptr<const StartSound> sound;
        REQUIRE_NOTHROW(sound = DecodeStartSound(c.file.data(), c.file.size(), "start.wav", Rate, Channels));
        // The expected length comes from the converter's own rule, so this line tests that the
        // decoder passes on every frame. The rule itself is held against plain arithmetic in the
        // test of all rates.
        CHECK(sound->Frames() == OutputConverter::OutputFrames(c.frames, int(wave.rate), Rate));
    }
}

TEST_CASE("an infinity in a float file is full scale, not a number is silence")
{
    struct Case {
        const char* name;
        double value;
        std::int16_t expected;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // Full scale is 32768 steps, so 0.5 gives 16384. The largest positive sample is 32767 while
    // the negative side reaches -32768, hence the two different limits.
    const std::vector<Case> cases = {
        {"half scale", 0.5, 16384},
        {"plus infinity", infinity, 32767},
        {"minus infinity", -infinity, -32768},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
        {"beyond full scale", 1.5, 32767},
    };
    for (const int bits : {32, 64}) {
        for (const Case& c : cases) {
            CAPTURE(bits);
            CAPTURE(std::string(c.name));
            // At the output's rate each sample comes out as it is; a tenth of
            // a second of the value.
            const Bytes samples = Encoded(std::vector<double>(4410, c.value), bits / 8, true);
            const Bytes file = Wave(WaveFloat, 1, Rate, std::uint16_t(bits), samples, std::uint16_t(bits / 8));
            const auto sound = DecodeStartSound(file.data(), file.size(), "start.wav", Rate, Channels);
            // Has to stop the test on a wrong length, since the next lines read frame 2000. That
            // frame lies well away from both ends of the 4410.
            REQUIRE(sound->Frames() == 4410);
            CHECK(sound->samples[2000 * 2] == c.expected);
            CHECK(sound->samples[2000 * 2 + 1] == c.expected);
        }
    }
}

TEST_CASE("an IMA ADPCM file without its samples per block sounds as the one with them")
{
    const Chunks ima = ChunksOf(FileBytes(FilesDir() + "/wav_ima_adpcm.wav"));
    // No tail is passed, so the format lacks the samples-per-block field and the decoder has to
    // work the count out from the block size of 512. A wrong count would shift the start of the
    // blocks in time and show in the length or the pitch.
    const Bytes bare = Wave(WaveImaAdpcm, 1, 22050, 4, ima.samples, 512);
    const auto sound = DecodeStartSound(bare.data(), bare.size(), "start.wav", Rate, Channels);
    CheckTone(*sound, 0.32, 0.4);
}

TEST_CASE("a sound that cannot be read names the file")
{
    const std::string missing = FilesDir() + "/no-such-start.wav";
    // On a missing file the whole text is fixed. For a folder the next check asks only that the
    // message holds its path and leaves the wording open.
    CHECK(ErrorOf(missing) == "Cannot open file " + missing);
    CHECK(ErrorOf(FilesDir()).find(FilesDir()) != std::string::npos); // a folder
}

TEST_CASE("every frame comes out: the file's length times the rate ratio, at every rate the check accepts")
{
    // Besides the usual rates the list has neighbours one step apart, such as 44099 and 44101,
    // which share no factor with 44100, so the ratio cannot be reduced. 44100 itself is the case
    // without a change of rate.
    const int rates[] = {1000,  1001,  7999,  8000,  11025, 11127,  12345,  16000,  22050,  32000, 44099,
                         44100, 44101, 48000, 88200, 96000, 176400, 192000, 384000, 767999, 768000};
    for (const int rate : rates) {
        // 20 ms, a second, and lengths that are no whole step of the ratio.
        for (const std::size_t frames :
             {std::size_t(1), std::size_t(rate / 50), std::size_t(rate) + 1, std::size_t(977)}) {
            CAPTURE(rate);
            CAPTURE(frames);
            const std::vector<std::int16_t> out = Converted(1, rate, frames, {0.25f});
            // The length must be the exact product rounded up. 977 frames at 48000 Hz make 897.6,
            // so 898 come out. A single frame at 768000 Hz makes 0.06 and still gives one. Where
            // the product is whole, as 1954 for 977 frames at 22050 Hz, nothing is added.
            const double exact = double(frames) * Rate / rate;
            REQUIRE(out.size() % 2 == 0);
            const double got = double(out.size() / 2);
            CHECK(got >= exact);
            CHECK(got < exact + 1);
            // A steady level stays as it is, away from the ends.
            const std::size_t middle = out.size() / 4 * 2;
            // A very short input has no part out of reach of its ends, where the level rises from
            // silence and falls back to it, so only its length is checked. The expected 8192 is
            // 0.25 of 32768.
            if (frames > 4 * OutputConverter::ZeroCrossings)
                CHECK(std::abs(out[middle] - 8192) <= 1);
        }
    }
}

TEST_CASE("a mono file is spread, a stereo one kept, and more channels mixed down at every rate")
{
    struct Mix {
        std::vector<float> levels;
        int left, right;
    };
    // The expected values follow from the weights: front 1, centre and surrounds 0.7071, divided
    // by the sum for one side. For 5.1 the left is (0.1 + 0.7071 * 0.3 + 0.7071 * 0.5) / 2.4142 =
    // 0.2757, times 32768 is 9035. The right takes 0.2 and 0.6 in place of 0.1 and 0.5 and gives
    // 11352. The distinct levels make a swapped channel show.
    const std::vector<Mix> mixes = {
        {{0.5f}, 16384, 16384},                                           // mono to both
        {{0.5f, -0.25f}, 16384, -8192},                                   // as it is
        {{0.6f, 0.2f, 0.0f}, 11517, 3839},                                // the centre empty
        {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 9035, 11352},              // 5.1, the LFE (0.4) left out
        {{0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.8f}, 8398, -5939}, // 7.1: the right side's surround
    };
    for (const Mix& mix : mixes) {
        CAPTURE(mix.levels.size());
        // One rate goes through the change of rate and the other does not, so the mix is checked
        // on both ways through the converter.
        for (const int rate : {22050, 44100}) {
            const std::vector<std::int16_t> out = Converted(int(mix.levels.size()), rate, std::size_t(rate) / 10,
                                                            mix.levels);
            const std::size_t middle = out.size() / 4 * 2;
            CHECK(std::abs(out[middle] - mix.left) <= 1);
            CHECK(std::abs(out[middle + 1] - mix.right) <= 1);
        }
    }
}

TEST_CASE("channels are mixed to stereo by the speakers they are for, one tone a channel")
{
    constexpr double A = 0.70710678; // -3 dB
    struct Layout {
        const char* name;
        std::uint32_t mask;                           // 0: a plain header, which names no speakers
        std::vector<std::pair<double, double>> sides; // each channel's left and right, before the scale
        double scale;                                 // the larger side's sum, so that no full-scale file clips
    };
    // In a mask each set bit names a speaker, and the channels follow from the lowest bit up.
    // 0x60F is front left, front right, centre, LFE and the two sides. The scale is the larger
    // side's sum and need not contain a 1: for the centre and back centre alone it is 2 * A, so
    // each of them reaches both sides at one half.
    const std::vector<Layout> layouts = {
        {"stereo", 0, {{1, 0}, {0, 1}}, 1},
        {"3 channels: front pair and centre", 0, {{1, 0}, {0, 1}, {A, A}}, 1 + A},
        {"4 channels: front and back pairs", 0, {{1, 0}, {0, 1}, {A, 0}, {0, A}}, 1 + A},
        {"5 channels: front pair, centre, back pair", 0, {{1, 0}, {0, 1}, {A, A}, {A, 0}, {0, A}}, 1 + 2 * A},
        {"5.1", 0, {{1, 0}, {0, 1}, {A, A}, {0, 0}, {A, 0}, {0, A}}, 1 + 2 * A},
        {"6.1", 0, {{1, 0}, {0, 1}, {A, A}, {0, 0}, {A, A}, {A, 0}, {0, A}}, 1 + 3 * A},
        {"7.1", 0, {{1, 0}, {0, 1}, {A, A}, {0, 0}, {A, 0}, {0, A}, {A, 0}, {0, A}}, 1 + 3 * A},
        {"5.1 with side surrounds, by its mask", 0x60F, {{1, 0}, {0, 1}, {A, A}, {0, 0}, {A, 0}, {0, A}}, 1 + 2 * A},
        {"front pair and LFE, by its mask", 0x00B, {{1, 0}, {0, 1}, {0, 0}}, 1},
        {"front pair, centre, back centre, by its mask", 0x107, {{1, 0}, {0, 1}, {A, A}, {A, A}}, 1 + 2 * A},
        {"centre and back centre, by its mask", 0x104, {{A, A}, {A, A}}, 2 * A},
        {"a mask that names two of three: the third as a centre", 0x003, {{1, 0}, {0, 1}, {A, A}}, 1 + A},
        {"centre and side surrounds, by its mask", 0x604, {{A, A}, {A, 0}, {0, A}}, 2 * A},
    };
    // Channel c a tone of 400 + 200 c Hz, whole cycles in every 0.1 s, at the
    // output's rate so that nothing but the mix acts on it.
    const auto hertz = [](std::size_t c) { return 400.0 + 200.0 * double(c); };
    // Finds the strength of one frequency on one side by multiplying with a sine and a cosine and
    // summing over 4410 frames. In 0.1 s the tones make 40, 60, 80 and more whole cycles, so every
    // tone but the one asked for sums to zero. The hypotenuse makes the phase irrelevant, and 2 /
    // count turns the sum into an amplitude. Tones that are not multiples of 10 Hz would leak into
    // each other.
    const auto level = [](const StartSound& sound, int side, double f) {
        double s = 0, c = 0;
        const std::size_t from = 2000, count = Rate / 10;
        for (std::size_t i = from; i < from + count; ++i) {
            const double x = sound.samples[i * 2 + std::size_t(side)] / 32768.0;
            s += x * std::sin(2 * 3.14159265358979 * f * double(i) / Rate);
            c += x * std::cos(2 * 3.14159265358979 * f * double(i) / Rate);
        }
        return 2 * std::hypot(s, c) / double(count);
    };
    for (const Layout& layout : layouts) {
        CAPTURE(std::string(layout.name));
        const auto channels = std::uint16_t(layout.sides.size());
        const std::size_t frames = Rate * 3 / 10;
        std::vector<double> tones(frames * channels), together(frames * channels);
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t c = 0; c < channels; ++c) {
                tones[f * channels + c] = 0.5 * std::sin(2 * 3.14159265358979 * hertz(c) * double(f) / Rate);
                // All channels carry the same tone in phase, the worst case for a sum, because no
                // channel cancels another. At 0.999 a correct scale leaves a peak near 32735,
                // which can be told apart from a clipped 32767.
                together[f * channels + c] = 0.999 * std::sin(2 * 3.14159265358979 * 500.0 * double(f) / Rate);
            }
        // A mask of 0 stands for the plain header, so the decoder has to choose the speakers by
        // the number of channels. Any other mask goes into the extensible header. The samples are
        // the same 16-bit PCM both ways.
        const auto file = [&](const std::vector<double>& samples) {
            const Bytes bytes = Encoded(samples, 2, false);
            return layout.mask == 0 ? Wave(WavePcm, channels, Rate, 16, bytes, std::uint16_t(2 * channels))
                                    : Wave(WaveExtensible, channels, Rate, 16, bytes, std::uint16_t(2 * channels),
                                           ExtensibleTail(WavePcm, 16, layout.mask));
        };
        const Bytes separate = file(tones);
        const auto sound = DecodeStartSound(separate.data(), separate.size(), "start.wav", Rate, Channels);
        for (std::size_t c = 0; c < channels; ++c) {
            CAPTURE(c);
            // In 5.1 the centre's tone is expected at 0.5 * 0.7071 / 2.4142 = 0.146 on both sides,
            // and the LFE's at nothing. A channel sent to the wrong side would show as a tone
            // where zero is due.
            CHECK(std::abs(level(*sound, 0, hertz(c)) - 0.5 * layout.sides[c].first / layout.scale) < 0.002);
            CHECK(std::abs(level(*sound, 1, hertz(c)) - 0.5 * layout.sides[c].second / layout.scale) < 0.002);
        }
        // Every channel at full scale at once: the louder side reaches it,
        // and nothing clips.
        const Bytes loud = file(together);
        const auto all = DecodeStartSound(loud.data(), loud.size(), "start.wav", Rate, Channels);
        // The comparison is by size without sign, so a clipped trough is found as well as a
        // clipped crest. std::abs works on int here, which also holds 32768.
        const auto peak = std::max_element(all->samples.begin(), all->samples.end(),
                                           [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
        CHECK(std::abs(*peak) / 32768.0 == doctest::Approx(0.999).epsilon(0.003));
        CHECK(std::abs(*peak) < 32767);
    }
}

TEST_CASE("a click keeps its place in time through the conversion")
{
    // Frame 1000 of a 22.05 kHz file is heard at frame 2000 of 44.1 kHz.
    OutputConverter converter(1, 22050, Channels, Rate, 2205);
    std::vector<float> samples(2205, 0.0f);
    samples[1000] = 0.5f;
    converter.Frames(samples.data(), samples.size());
    const std::vector<std::int16_t> out = converter.Finish();
    REQUIRE(out.size() == 2 * 4410);
    // The search runs over interleaved samples and the first of two equal ones wins, so halving
    // the index gives the frame whichever side was found. A filter delay that was not taken out
    // would move the click away from 2000.
    const auto loudest = std::max_element(out.begin(), out.end()) - out.begin();
    CHECK(loudest / 2 == 2000);
    // Band-limited: the click's top is what the file's band holds of it.
    CHECK(out[2000 * 2] > 0.8 * 16384);
    CHECK(out[2000 * 2 + 1] == out[2000 * 2]);
}

TEST_CASE("each sound of the table converts as sox converts it, with every frame")
{
    const std::string dir = FilesDir() + "/conversions/";
    const auto table = lumarek::testing::TabSeparated(dir + "table.tsv");
    REQUIRE_MESSAGE(table.size() >= 40, "no conversion table: run tools/make-test-files.py (it needs sox)");
    struct Worst {
        double error = 0;
        std::string row;
    };
    std::map<std::string, Worst> worst; // by kind
    double worstLength = 0;
    std::uint64_t fingerprint = 14695981039346656037u; // FNV-1a of every sample: the same on every platform
    for (const auto& row : table) {
        // The columns used are the name, the kind, the rate and, in the fifth, the number of
        // frames in the source. The fourth is not read here.
        REQUIRE(row.size() == 5);
        const std::string& name = row[0];
        const std::string& kind = row[1];
        const int rate = std::stoi(row[2]);
        const auto frames = std::size_t(std::stoul(row[4]));
        CAPTURE(name);
        const auto sound = ReadStartSound(dir + name + ".wav", Rate, Channels);
        const Bytes refBytes = FileBytes(dir + name + ".ref");
        // The reference is raw 32-bit floats, interleaved stereo, taken over in the machine's byte
        // order. It has no header, so its size alone gives the number of frames.
        std::vector<float> reference(refBytes.size() / sizeof(float));
        std::memcpy(reference.data(), refBytes.data(), reference.size() * sizeof(float));
        const std::size_t refFrames = reference.size() / 2;
        // ADPCM blocks end in silence past the sound's own frames.
        const double exact = double(kind.find("adpcm") != std::string::npos ? double(sound->Frames()) * rate / Rate
                                                                            : double(frames))
            * Rate / rate;
        CHECK(std::abs(double(sound->Frames()) - exact) <= 1.0);
        const double lengthError = std::abs(double(sound->Frames()) - double(refFrames));
        CHECK(lengthError <= 1.0);
        worstLength = std::max(worstLength, lengthError);
        // The cast to 16 bits without sign keeps a negative sample from filling the upper bits.
        // The product wraps at 64 bits, as the hash intends. The value depends on the order of the
        // rows and is only printed, for comparing the runs of two platforms.
        for (const std::int16_t sample : sound->samples)
            fingerprint = (fingerprint ^ std::uint16_t(sample)) * 1099511628211u;
        double error = 0;
        // Compares only as far as both go, because the lengths may differ by a frame. That
        // difference is checked on its own above.
        for (std::size_t i = 0; i < std::min(reference.size(), sound->samples.size()); ++i)
            error = std::max(error, std::abs(sound->samples[i] / 32768.0 - double(reference[i])));
        // Within a few steps of 16 bits for what the file holds exactly. A
        // codec's noise reaches up to the file's Nyquist frequency, where
        // sox's filter (95 % of the band) keeps more than ours (a gentler
        // slope from 0.43 to 0.5 of the rate); MS ADPCM decoders round the
        // prediction toward zero as the format's description has it, where
        // sox rounds down.
        double tolerance = 1e-4;
        if (kind == "pcm" && row[0].rfind("pcm8", 0) == 0)
            tolerance = 4e-3;
        else if (kind == "a-law" || kind == "u-law")
            tolerance = 3e-3;
        else if (kind == "ima-adpcm" || kind == "ms-adpcm")
            tolerance = 0.03;
        CHECK(error <= tolerance);
        const std::string key = kind + (kind == "pcm" && row[0].rfind("pcm8", 0) == 0 ? " 8-bit" : "");
        // With >= a kind whose sounds all match exactly still gets the name of a row. With > its
        // entry would keep an empty name in the summary.
        if (error >= worst[key].error)
            worst[key] = {error, name};
    }
    std::printf("%zu sounds converted; worst length against sox: %g frames; samples' fingerprint %016llx\n",
                table.size(), worstLength, static_cast<unsigned long long>(fingerprint));
    for (const auto& [kind, w] : worst)
        std::printf("  %-10s worst sample error against sox %.6f (%s)\n", kind.c_str(), w.error, w.row.c_str());
}

TEST_CASE("a long sound at a low rate takes no more than a moment")
{
    // 1.4 MB of 8-bit samples at 1000 Hz: 23 minutes at 44.1 kHz.
    Bytes samples(1400000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<unsigned char>(128 + 60 * std::sin(double(i) * 0.3));
    const Bytes file = Wave(WavePcm, 1, 1000, 8, samples, 1);
    const double before = CpuSeconds();
    const auto sound = DecodeStartSound(file.data(), file.size(), "start.wav", Rate, Channels);
    const double seconds = CpuSeconds() - before;
    MESSAGE("1.4 MB at 1000 Hz: " << seconds << " s of CPU");
    // The ratio is exactly 44.1, so the length is a whole 61740000 frames and can be compared
    // without tolerance. Multiplying first keeps the division exact, and the product 617400000
    // still fits an int.
    CHECK(sound->Frames() == 1400000 * 441 / 10);
    if (Measured)
        CHECK(seconds < 3.0);
}

#ifdef __linux__
TEST_CASE("ten minutes of sound are held in a small multiple of their output")
{
    const std::string path = FilesDir() + "/wav_10min_mono_22050.wav";
    // The peak from here on: the kernel forgets the one before.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = ProcessMemoryKb("VmRSS");
    const auto sound = ReadStartSound(path, Rate, Channels);
    const long peak = ProcessMemoryKb("VmHWM") - before;
    // In KB, like the figures from the kernel: 26460000 frames of 4 bytes are about 103359 KB, or
    // 101 MB.
    const long output = long(sound->samples.size() * sizeof(std::int16_t) / 1024);
    MESSAGE("10 minutes: output " << output / 1024 << " MB, peak " << peak / 1024 << " MB more than before");
    CHECK(sound->Frames() == std::size_t(600) * Rate);
    // The output and the file's bytes, and little else (a sanitizer keeps
    // shadows and freed memory of its own).
    if (Measured) {
        // On top of the output, 26 MB are allowed for the file's bytes and 32 MB for everything
        // else, about 159 MB in all. A second full copy of the output, or the whole sound held as
        // floats, would go over this.
        CHECK(peak < output + 26 * 1024 + 32 * 1024);
        CHECK(peak < 300 * 1024);
    }
}
#endif
