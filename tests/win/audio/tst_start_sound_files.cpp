// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The start sound on Windows: every WAV kind the Linux build plays is read
// (the compressed ones through the system's codecs), in the output's format
// and at the file's own level, and the broken ones are refused with a text.

#include "win/audio/start_sound_decode.h"
#include "win/audio/wave_decode.h"

#include "sound/voice_mixer.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace lumarek;

namespace {

// The output's format, passed to the decoders below. Measure turns frames into seconds with this
// Rate, so it only holds for sounds already converted to it.
constexpr int Rate = 44100;
constexpr int Channels = 2;
const std::string NotWave = "Could not find RIFF or WAVE identifiers (not a Waveform file)";

std::string FilesDir()
{
    // Unset gives an empty string, so Manifest finds no rows and the first test stops with its
    // message about the missing folder.
    const char* dir = std::getenv("LUMAREK_TEST_FILES");
    return dir ? dir : "";
}

struct Row {
    std::string name;
    bool valid;
};

// Picks the rows of kind "wav" from a tab-separated list. The third field may be the last on its
// line, since getline also accepts the end of the text in place of a tab. Lines with fewer than
// three fields are passed over, and a manifest that cannot be opened gives an empty list, which
// the caller has to refuse.
std::vector<Row> Manifest()
{
    std::vector<Row> rows;
    std::ifstream manifest(FilesDir() + "/manifest.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, kind, expect;
        if (std::getline(fields, name, '\t') && std::getline(fields, kind, '\t') && std::getline(fields, expect, '\t')
            && kind == "wav")
            rows.push_back({name, expect == "ok"});
    }
    return rows;
}

// Gives the refusal's text, or an empty string when the file was read, so an expected text never
// matches a success. An exception that is not a runtime_error passes through and fails the test.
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
    double peak;
    double hertz; // of the first channel, from its zero crossings
};

// The peak is taken over the interleaved samples of all channels, the pitch over the first channel
// alone. Needs a sound long enough that its middle half holds at least two frames, or the pitch
// would be divided by no time at all.
Heard Measure(const StartSound& sound)
{
    const std::size_t frames = sound.Frames();
    int peak = 0;
    // Widened to int first, so the magnitude of -32768 is 32768 and fits.
    for (std::int16_t s : sound.samples)
        peak = std::max(peak, std::abs(int(s)));
    // Crossings in the steady middle, away from the fades.
    const std::size_t from = frames / 4, to = frames * 3 / 4;
    // A sine changes sign twice a cycle, so half the crossings over the time looked at is the
    // pitch. For 0.3 s at 44100 Hz there are 13230 frames; frames 3307 to 9922 give 6614 pairs, or
    // 0.15 s, where 880 Hz crosses about 264 times: 264 / 2 / 0.15 = 880.
    int crossings = 0;
    for (std::size_t f = from + 1; f < to; ++f) {
        const int a = sound.samples[(f - 1) * std::size_t(sound.channels)];
        const int b = sound.samples[f * std::size_t(sound.channels)];
        // Zero counts as positive, so a sample lying exactly on zero does not add a second
        // crossing.
        crossings += (a < 0) != (b < 0);
    }
    return {double(frames) / Rate, peak / 32768.0, crossings / 2.0 / (double(to - from - 1) / Rate)};
}

// A WAV of our own, for the kinds the shared matrix does not hold.
std::vector<unsigned char> Wave(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                const std::vector<unsigned char>& samples, std::uint16_t blockAlign,
                                const std::vector<unsigned char>& formatTail = {})
{
    std::vector<unsigned char> out;
    // Writes the low byte first, as WAV stores its numbers; 2 or 4 bytes are used here.
    const auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const auto text = [&out](const char* id) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(id[i]));
    };
    // The fixed fields take 16 bytes and whatever the kind adds comes after them. With no tail,
    // even the count of extra bytes is absent.
    const std::uint32_t formatBytes = 16 + std::uint32_t(formatTail.empty() ? 0 : formatTail.size());
    text("RIFF");
    // What follows this field: "WAVE", then both chunks with their 8-byte headers, and the padding
    // byte if there is one. For 2400 bytes of A-law with a two-byte tail: 4 + 8 + 18 + 8 + 2400 =
    // 2438.
    put(4 + 8 + formatBytes + 8 + std::uint32_t(samples.size()) + std::uint32_t(samples.size() & 1), 4);
    text("WAVE");
    text("fmt ");
    put(formatBytes, 4);
    put(tag, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * blockAlign, 4);
    put(blockAlign, 2);
    put(bits, 2);
    out.insert(out.end(), formatTail.begin(), formatTail.end());
    text("data");
    // The length leaves out the padding byte, though the RIFF length above counts it. The one-byte
    // case below depends on this: its data chunk must say 1, not 2.
    put(std::uint32_t(samples.size()), 4);
    out.insert(out.end(), samples.begin(), samples.end());
    if (samples.size() & 1)
        out.push_back(0);
    return out;
}

// 0.3 s of 880 Hz at 0.4 of full scale, as the matrix's tones.
std::vector<double> Tone(std::uint32_t rate)
{
    std::vector<double> tone(std::size_t(rate * 3 / 10));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.4 * std::sin(2 * 3.14159265358979 * 880.0 * double(i) / rate);
    return tone;
}

// Encodes one 16-bit sample as A-law: sign, three bits of exponent, four of mantissa, with
// alternate bits inverted at the end. For 13107, the tone's peak, the magnitude is 1638; six
// halvings bring it to 25, so the exponent is 6 and the mantissa 25 & 15 = 9. That makes 0xE9,
// stored as 0xBC.
unsigned char ALaw(int pcm)
{
    const int sign = pcm >= 0 ? 0x80 : 0;
    int magnitude = std::min(std::abs(pcm), 32767) >> 3; // 13 bits
    int exponent = 0;
    while (magnitude >= 32 && exponent < 7) {
        magnitude >>= 1;
        ++exponent;
    }
    // The lowest segment has the same step as the next one, so its magnitude, below 32, is halved
    // without raising the exponent. In the other segments the loop leaves 16 to 31, and the mask
    // drops the leading bit.
    const int mantissa = exponent == 0 ? magnitude >> 1 : magnitude & 0x0F;
    return static_cast<unsigned char>((sign | exponent << 4 | mantissa) ^ 0x55);
}

// Encodes one 16-bit sample as mu-law, stored with all bits inverted. For 13107 the biased
// magnitude is 13239; its top bit is 0x2000, so the exponent is 6, and 13239 >> 9 is 25, which
// leaves a mantissa of 9. That makes 0x69, stored as 0x96.
unsigned char MuLaw(int pcm)
{
    const int sign = pcm < 0 ? 0x80 : 0;
    // The limit keeps the sum within 15 bits, 32635 + 132 = 32767. The bias also makes the sum at
    // least 132, so a leading bit is found at 0x80 or above, even for silence.
    int magnitude = std::min(std::abs(pcm), 32635) + 0x84;
    int exponent = 7;
    for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return static_cast<unsigned char>(~(sign | exponent << 4 | mantissa));
}

// Turns a tone into sample bytes in one of three ways. A companding function takes precedence, and
// the other two arguments then have no effect. Otherwise the samples are floats of 4 or 8 bytes,
// or signed integers of up to 4 bytes.
std::vector<unsigned char> Encoded(const std::vector<double>& tone, int bytesPerSample, bool floating,
                                   unsigned char (*law)(int) = nullptr)
{
    std::vector<unsigned char> out;
    for (double v : tone) {
        if (law) {
            out.push_back(law(int(std::lround(v * 32767))));
        } else if (floating) {
            const double d = v;
            const float f = float(v);
            // The value's bytes are copied as they lie in memory, which is the file's order on a
            // little-endian machine such as Windows runs on.
            const auto* p = reinterpret_cast<const unsigned char*>(bytesPerSample == 8 ? static_cast<const void*>(&d)
                                                                                       : static_cast<const void*>(&f));
            out.insert(out.end(), p, p + bytesPerSample);
        } else {
            // Each sample is scaled to 32 bits and its top bytes are kept, lowest first. A value
            // of 0.4 becomes 0x33333333; with two bytes the loop starts at i = 2 and writes 0x33
            // 0x33, which is 13107.
            const auto word = std::uint32_t(std::int32_t(std::lround(v * 2147483647.0)));
            for (int i = 4 - bytesPerSample; i < 4; ++i)
                out.push_back(static_cast<unsigned char>(word >> (8 * i)));
        }
    }
    return out;
}

std::vector<unsigned char> ExtensibleTail(std::uint16_t subFormat, std::uint16_t validBits)
{
    // Extra bytes, valid bits, channel mask (front centre), and the
    // sub-format's GUID: its tag, then the common rest.
    const unsigned char tail[] = {22, 0, static_cast<unsigned char>(validBits), 0, 4, 0, 0, 0,
                                  static_cast<unsigned char>(subFormat), static_cast<unsigned char>(subFormat >> 8),
                                  0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    // With the 16 fixed bytes that Wave writes, these 24 make a format chunk of 40. The tail's
    // first field counts what comes after it, 22 bytes.
    return std::vector<unsigned char>(std::begin(tail), std::end(tail));
}

// doctest's Approx adds 1 to the larger value before applying epsilon, so the margins are wider
// than they look for small numbers: about 0.1 s on 0.3 s and about 0.2 on the peak, but only some
// 26 Hz on 880. A hertz of 0 leaves the pitch unchecked.
void CheckTone(const StartSound& sound, double seconds, double hertz)
{
    const Heard heard = Measure(sound);
    CHECK(heard.seconds == doctest::Approx(seconds).epsilon(0.08));
    CHECK(heard.peak == doctest::Approx(0.4).epsilon(0.15)); // the file's own level
    if (hertz > 0)
        CHECK(heard.hertz == doctest::Approx(hertz).epsilon(0.03));
}

} // namespace

TEST_CASE("every sound of the shared matrix is read or refused as on Linux")
{
    const std::vector<Row> rows = Manifest();
    // Without this, an empty manifest would run the loop below no times and the test would pass.
    REQUIRE_MESSAGE(rows.size() > 20, "no test files: set LUMAREK_TEST_FILES to tools/make-test-files.py's folder");
    // The texts are those the Linux build gives for its own checks and its
    // sound library's for the others.
    const std::map<std::string, std::string> refusals = {
        {"wav_bad_empty.wav", "The sound " + FilesDir() + "/wav_bad_empty.wav is empty"},
        {"wav_bad_header_20bytes.wav", "WAVE fmt  chunk runs past the end of the file"},
        {"wav_bad_no_samples.wav", "The sound " + FilesDir() + "/wav_bad_no_samples.wav holds no samples"},
        {"wav_bad_magic.wav", NotWave},
        {"wav_bad_text_renamed.wav", NotWave},
        {"wav_bad_mp3_renamed.wav", NotWave},
        {"wav_bad_png_renamed.wav", NotWave},
        {"wav_bad_zero_channels.wav", "Invalid number of channels"},
        {"wav_bad_unknown_format.wav", "Unknown WAVE format tag: 0x1234"},
        {"wav_bad_cut_in_fmt.wav", "WAVE fmt  chunk runs past the end of the file"},
        {"wav_truncated_data.wav", "WAVE data chunk runs past the end of the file"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        const std::string path = FilesDir() + "/" + row.name;
        if (!row.valid) {
            // A broken file added to the matrix needs its text in the table above. The REQUIRE
            // also has to come before the iterator is read.
            const auto expected = refusals.find(row.name);
            REQUIRE_MESSAGE(expected != refusals.end(), "a broken file this test does not know");
            CHECK(ErrorOf(path) == expected->second);
            continue;
        }
        std::shared_ptr<const StartSound> sound;
        // A throw ends the test case here, so the sound is there for the checks that follow.
        REQUIRE_NOTHROW(sound = ReadStartSound(path, Rate, Channels));
        // For the long file only the length is checked, to within about 0.6 s.
        if (row.name.find("10min") != std::string::npos) {
            CHECK(Measure(*sound).seconds == doctest::Approx(600).epsilon(0.001));
            continue;
        }
        const bool adpcm = row.name.find("adpcm") != std::string::npos;
        // ADPCM fills its last block with silence.
        CheckTone(*sound, adpcm ? 0.32 : 0.3, 880);
        // A mono file stays at one channel although the output has two: Channels is an upper
        // limit, not a count to fill.
        CHECK(sound->channels == (row.name.find("stereo") != std::string::npos ? 2 : 1));
    }
}

TEST_CASE("the kinds the shared matrix lacks: A-law and mu-law through the system's codecs, 32-bit, float, extensible")
{
    struct Kind {
        const char* name;
        std::vector<unsigned char> file;
    };
    const std::vector<double> tone = Tone(8000), toneHi = Tone(48000);
    // The {0, 0} tail is the count of extra bytes, none for the companded kinds. The plain PCM and
    // float files go without that field.
    const std::vector<Kind> kinds = {
        {"A-law 8 kHz", Wave(WaveALaw, 1, 8000, 8, Encoded(tone, 1, false, ALaw), 1, {0, 0})},
        {"mu-law 8 kHz", Wave(WaveMuLaw, 1, 8000, 8, Encoded(tone, 1, false, MuLaw), 1, {0, 0})},
        {"32-bit PCM 48 kHz", Wave(WavePcm, 1, 48000, 32, Encoded(toneHi, 4, false), 4)},
        {"64-bit float 48 kHz", Wave(WaveFloat, 1, 48000, 64, Encoded(toneHi, 8, true), 8)},
        {"extensible float", Wave(WaveExtensible, 1, 48000, 32, Encoded(toneHi, 4, true), 4, ExtensibleTail(WaveFloat, 32))},
        {"extensible 24-bit", Wave(WaveExtensible, 1, 48000, 24, Encoded(toneHi, 3, false), 3, ExtensibleTail(WavePcm, 24))},
    };
    for (const Kind& kind : kinds) {
        CAPTURE(kind.name);
        std::shared_ptr<const StartSound> sound;
        // Decoded from memory; the name is passed alongside and no file is opened.
        REQUIRE_NOTHROW(sound = DecodeStartSound(kind.file.data(), kind.file.size(), "start.wav", Rate, Channels));
        CheckTone(*sound, 0.3, 880);
    }
}

namespace {

using Bytes = std::vector<unsigned char>;

// Opened as binary, since text mode on Windows would change line ends and stop at a 0x1A byte. A
// missing file gives no bytes, and ChunksOf then gives empty chunks, which the size checks in the
// test catch.
Bytes FileBytes(const std::string& name)
{
    std::ifstream in(FilesDir() + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The format and the samples of a matrix file, to build others from.
struct Chunks {
    Bytes format, samples;
};

// Walks the chunks from offset 12, past "RIFF", its length and "WAVE". The file must be whole, as
// each body is copied by its stated length. Other chunks are skipped, and of two with the same id
// the later one is kept.
Chunks ChunksOf(const Bytes& file)
{
    Chunks chunks;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        // The top byte of the length is left out, so this serves chunks below 16 MB.
        const std::size_t length = std::size_t(file[at + 4]) | std::size_t(file[at + 5]) << 8 | std::size_t(file[at + 6]) << 16;
        const Bytes body(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + length));
        if (std::memcmp(&file[at], "fmt ", 4) == 0)
            chunks.format = body;
        else if (std::memcmp(&file[at], "data", 4) == 0)
            chunks.samples = body;
        // A chunk of odd length is followed by a padding byte that its length does not count.
        at += 8 + length + (length & 1);
    }
    return chunks;
}

Bytes Chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(body.size() >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
    return out;
}

// The whole file is itself a chunk whose body starts with "WAVE". Chunks go in as given, in any
// order, repeated or left out, which is how the misordered files below are made.
Bytes Riff(const std::vector<Bytes>& chunks)
{
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes out = Chunk("RIFF", body);
    return out;
}

// The file with its format's field at `at` (2 bytes) set, its samples cut to `bytes`.
Bytes Changed(const Chunks& from, std::size_t at, std::uint16_t value, std::size_t bytes = SIZE_MAX)
{
    Bytes format = from.format;
    // An offset past the format's end leaves it as it was; this is how Unchanged works.
    if (at < format.size()) {
        format[at] = static_cast<unsigned char>(value);
        format[at + 1] = static_cast<unsigned char>(value >> 8);
    }
    // The data chunk's length is written from the cut samples, so the file's structure stays whole
    // and the refusal comes from the incomplete block, not from a chunk that runs past the end.
    const Bytes samples(from.samples.begin(), from.samples.begin() + std::ptrdiff_t(std::min(bytes, from.samples.size())));
    return Riff({Chunk("fmt ", format), Chunk("data", samples)});
}

// Offsets into the format chunk, in the order Wave writes it: tag 2, channels 2, rate 4, bytes a
// second 4, which puts the block alignment at 12 and the bits at 14. Unchanged must stay larger
// than the formats used here, 50 and 20 bytes.
constexpr std::size_t BlockAlignAt = 12, BitsAt = 14, Unchanged = 99;

// Gives "ok" for a file that was read, so that one table can hold both the accepted and the
// refused kinds.
std::string Outcome(const Bytes& file)
{
    try {
        DecodeStartSound(file.data(), file.size(), "start.wav", Rate, Channels);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "ok";
}

} // namespace

TEST_CASE("the kinds at the edges are read or refused as on Linux, in its words")
{
    // Each outcome is the Linux build's for the same file.
    const std::vector<double> tone = Tone(44100), tone8k = Tone(8000);
    const Bytes pcm16 = Encoded(tone, 2, false);
    const Bytes law = Encoded(tone8k, 1, false, ALaw);
    const Chunks ms = ChunksOf(FileBytes("wav_ms_adpcm.wav")), ima = ChunksOf(FileBytes("wav_ima_adpcm.wav"));
    // These sizes show that the matrix files were found and carry the fields their kinds add. The
    // cases below overwrite bytes at fixed offsets in them.
    REQUIRE(ms.format.size() == 50);
    REQUIRE(ima.format.size() == 20);
    const Bytes format16 = {1, 0, 1, 0, 0x44, 0xac, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0};
    // The channel count starts at offset 2, after the tag. A decoder that took this second format
    // would refuse the file, so "ok" shows that the first one was used.
    Bytes zeroChannels = format16;
    zeroChannels[2] = 0;
    struct Case {
        const char* name;
        Bytes file;
        std::string outcome;
    };
    // The block alignment cases turn on the frame's size: 2 divides the 4 bytes of a 16-bit stereo
    // frame and is accepted, while 8 for that frame, 3 for a frame of 2 and 2 for a frame of 1 are
    // refused. In the cut ADPCM cases, 512 * 3 + 100 leaves three whole blocks and 100 bytes of a
    // fourth.
    const std::vector<Case> cases = {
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
        {"float, not a number and infinity", Wave(WaveFloat, 1, 44100, 32, Bytes{0, 0, 0xc0, 0x7f, 0, 0, 0x80, 0x7f}, 4), "ok"},
        {"no data chunk", Riff({Chunk("fmt ", format16)}), "Missing data chunk in WAVE file"},
        {"no fmt chunk", Riff({Chunk("data", pcm16)}), "Missing fmt chunk in WAVE file"},
        {"fmt after data", Riff({Chunk("data", pcm16), Chunk("fmt ", format16)}), "fmt chunk after data chunk in WAVE file"},
        {"fmt of 14 bytes", Riff({Chunk("fmt ", Bytes(format16.begin(), format16.begin() + 14)), Chunk("data", pcm16)}),
         "Missing wBitsPerSample field in WAVE fmt chunk"},
        {"two fmt chunks: the first counts", Riff({Chunk("fmt ", format16), Chunk("fmt ", zeroChannels), Chunk("data", pcm16)}), "ok"},
        {"A-law of 16 bits", Wave(WaveALaw, 1, 8000, 16, law, 2, {0, 0}), "Invalid companded bits per sample of 16"},
        {"A-law, blocks of 2", Wave(WaveALaw, 1, 8000, 8, law, 2, {0, 0}), "Unsupported block alignment"},
        {"extensible, too short", Wave(WaveExtensible, 1, 44100, 16, pcm16, 2, {0, 0}), "Extensible WAVE header too small"},
        {"extensible MPEG layer 3", Wave(WaveExtensible, 1, 44100, 16, pcm16, 2, ExtensibleTail(0x0055, 16)),
         "Unknown WAVE format GUID: 00000055-0000-0010-800000aa00389b71"},
        {"extensible MS ADPCM", Wave(WaveExtensible, 1, 22050, 4, ms.samples, 512, ExtensibleTail(WaveMsAdpcm, 4)),
         "MS ADPCM with the extensible header is not supported"},
        {"extensible A-law", Wave(WaveExtensible, 1, 8000, 8, law, 1, ExtensibleTail(WaveALaw, 8)), "ok"},
        {"extensible IMA ADPCM", Wave(WaveExtensible, 1, 22050, 4, ima.samples, 512, ExtensibleTail(WaveImaAdpcm, 4)), "ok"},
        {"MS ADPCM, last block cut", Changed(ms, Unchanged, 0, 512 * 3 + 100), "Truncated MS ADPCM block"},
        {"MS ADPCM, a block's header only", Changed(ms, Unchanged, 0, 7), "Truncated MS ADPCM block"},
        {"MS ADPCM, one block", Changed(ms, Unchanged, 0, 512), "ok"},
        {"MS ADPCM of 3 bits", Changed(ms, BitsAt, 3), "Invalid MS ADPCM bits per sample of 3"},
        {"MS ADPCM, blocks of 6", Changed(ms, BlockAlignAt, 6), "Invalid MS ADPCM block size (nBlockAlign)"},
        {"MS ADPCM without its coefficients", Wave(WaveMsAdpcm, 1, 22050, 4, ms.samples, 512), "Could not read MS ADPCM format header"},
        {"IMA ADPCM, last block cut", Changed(ima, Unchanged, 0, 512 * 3 + 100), "Truncated IMA ADPCM block"},
        {"IMA ADPCM of 3 bits", Changed(ima, BitsAt, 3), "3-bit IMA ADPCM currently not supported"},
        {"IMA ADPCM of 8 bits", Changed(ima, BitsAt, 8), "Invalid IMA ADPCM bits per sample of 8"},
        {"IMA ADPCM, blocks of 3", Changed(ima, BlockAlignAt, 3), "Invalid IMA ADPCM block size (nBlockAlign)"},
        {"IMA ADPCM without its samples per block", Wave(WaveImaAdpcm, 1, 22050, 4, ima.samples, 512), "ok"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // A CHECK, so one wrong outcome does not hide those of the cases after it.
        CHECK(Outcome(c.file) == c.outcome);
    }
}

TEST_CASE("an IMA ADPCM file without its samples per block sounds as the one with them")
{
    const Chunks ima = ChunksOf(FileBytes("wav_ima_adpcm.wav"));
    // With no tail the format ends at 16 bytes, so the samples per block must follow from the
    // block size. A mono IMA block of 512 bytes has a 4-byte header holding one sample, then two
    // samples a byte: 1 + 508 * 2 = 1017. Seven blocks at 22050 Hz last about 0.32 s, the length
    // checked below.
    const Bytes bare = Wave(WaveImaAdpcm, 1, 22050, 4, ima.samples, 512);
    const auto sound = DecodeStartSound(bare.data(), bare.size(), "start.wav", Rate, Channels);
    CheckTone(*sound, 0.32, 880);
}

TEST_CASE("a sound that cannot be read names the file")
{
    const std::string missing = FilesDir() + "/no-such-start.wav";
    // Only the file's name is looked for; the rest of the text is left open. Had the file been
    // read, ErrorOf would give an empty string and the check would fail.
    CHECK(ErrorOf(missing).find("no-such-start.wav") != std::string::npos);
    CHECK(ErrorOf(FilesDir()).find(FilesDir()) != std::string::npos); // a folder
}

TEST_CASE("converted to the output's rate, an onset stays where it was, and the channels are the output's at most")
{
    // A click on frame 1000 of a 22.05 kHz file lands on frame 2000 at 44.1 kHz.
    std::vector<float> samples(2205 * 3, 0.0f);
    samples[1000 * 3] = 0.5f;      // the first of three channels
    samples[1000 * 3 + 1] = -0.5f; // the second
    samples[1000 * 3 + 2] = 0.25f; // the third, which the output has not
    const std::vector<std::int16_t> out = ToOutput(samples, 3, 22050, Rate, 2);
    // Each of the 2204 steps between the file's frames gives two output frames, and the last frame
    // gives one more: 4409 frames of two channels. Nothing is added after the last frame.
    REQUIRE(out.size() == std::size_t(2 * ((2205 - 1) * 2 + 1)));
    // Half of full scale in both channels, with opposite signs. Had the third channel's 0.25 been
    // mixed in, these values would differ.
    CHECK(out[2000 * 2] == 16384);
    CHECK(out[2000 * 2 + 1] == -16384);
    CHECK(out[1999 * 2] == 8192); // halfway between two frames of the file
    // This is the file's frame 999 exactly, still silent, so the click reaches no further back
    // than the one frame between.
    CHECK(out[1998 * 2] == 0);
}
