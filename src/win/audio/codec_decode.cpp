// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "codec_decode.h"

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "files/little_endian.h"

namespace lumarek {

std::string MultimediaErrorText(unsigned code)
{
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(code, text, sizeof text) == MMSYSERR_NOERROR && text[0])
        return text;
    return "Multimedia error " + std::to_string(code);
}

namespace {

// The codec manager's own codes have no text of their own; these are the
// cases they stand for, in the words the system uses for wave formats.
std::runtime_error CodecError(MMRESULT result)
{
    switch (result) {
    case ACMERR_NOTPOSSIBLE:
        return std::runtime_error(MultimediaErrorText(WAVERR_BADFORMAT));
    case ACMERR_BUSY:
    case ACMERR_UNPREPARED:
    case ACMERR_CANCELED:
        return std::runtime_error(MultimediaErrorText(MMSYSERR_ERROR));
    default:
        return std::runtime_error(MultimediaErrorText(result));
    }
}

class CodecStream {
public:
    CodecStream(WAVEFORMATEX* from, WAVEFORMATEX* to)
    {
        if (const MMRESULT r = acmStreamOpen(&stream_, nullptr, from, to, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME))
            throw CodecError(r);
    }
    ~CodecStream() { acmStreamClose(stream_, 0); }
    CodecStream(const CodecStream&) = delete;
    CodecStream& operator=(const CodecStream&) = delete;

    // Converts whole blocks; appends what comes out.
    void Convert(const unsigned char* in, std::size_t bytes, bool last, std::vector<unsigned char>& out)
    {
        DWORD outBytes = 0;
        if (const MMRESULT r = acmStreamSize(stream_, DWORD(bytes), &outBytes, ACM_STREAMSIZEF_SOURCE))
            throw CodecError(r);
        std::vector<unsigned char> source(in, in + bytes); // the codec wants a buffer it may write
        std::vector<unsigned char> target(outBytes);
        ACMSTREAMHEADER header{};
        header.cbStruct = sizeof header;
        header.pbSrc = source.data();
        header.cbSrcLength = DWORD(source.size());
        header.pbDst = target.data();
        header.cbDstLength = DWORD(target.size());
        if (const MMRESULT r = acmStreamPrepareHeader(stream_, &header, 0))
            throw CodecError(r);
        const MMRESULT r = acmStreamConvert(stream_, &header, ACM_STREAMCONVERTF_BLOCKALIGN | (last ? ACM_STREAMCONVERTF_END : 0));
        acmStreamUnprepareHeader(stream_, &header, 0);
        if (r)
            throw CodecError(r);
        out.insert(out.end(), target.begin(), target.begin() + std::min<DWORD>(header.cbDstLengthUsed, outBytes));
    }

private:
    HACMSTREAM stream_ = nullptr;
};

} // namespace

std::vector<std::int16_t> DecodeWithSystemCodec(const WaveParts& wave)
{
    // The codec reads its own fields after the common ones (an ADPCM block's
    // size, its coefficients); an extensible file's are not ones it knows.
    const bool extensible = wave.format.size() >= 18 && U16(wave.format.data()) == WaveExtensible;
    std::vector<unsigned char> format(wave.format);
    if (extensible || format.size() < sizeof(WAVEFORMATEX))
        format.resize(sizeof(WAVEFORMATEX));
    auto* from = reinterpret_cast<WAVEFORMATEX*>(format.data());
    from->wFormatTag = wave.tag;
    from->cbSize = WORD(std::min<std::size_t>(extensible ? 0 : from->cbSize, format.size() - sizeof(WAVEFORMATEX)));
    // IMA ADPCM's codec wants its samples per block, which a file may leave
    // out: they follow from the block's size.
    if (wave.tag == WaveImaAdpcm && from->cbSize < 2) {
        format.resize(sizeof(WAVEFORMATEX) + 2);
        from = reinterpret_cast<WAVEFORMATEX*>(format.data());
        from->cbSize = 2;
        const unsigned perBlock = (wave.blockAlign - 4u * wave.channels) * 8 / (4u * wave.channels) + 1;
        format[sizeof(WAVEFORMATEX)] = static_cast<unsigned char>(perBlock);
        format[sizeof(WAVEFORMATEX) + 1] = static_cast<unsigned char>(perBlock >> 8);
        from->nAvgBytesPerSec = DWORD(std::uint64_t(wave.rate) * wave.blockAlign / perBlock);
    }

    WAVEFORMATEX to{};
    to.wFormatTag = WAVE_FORMAT_PCM;
    to.nChannels = wave.channels;
    to.nSamplesPerSec = wave.rate;
    to.wBitsPerSample = 16;
    to.nBlockAlign = WORD(2 * wave.channels);
    to.nAvgBytesPerSec = to.nSamplesPerSec * to.nBlockAlign;
    CodecStream codec(from, &to);

    // In pieces of many blocks, so that a long file never needs one huge call.
    const std::size_t piece = std::size_t(wave.blockAlign) * 256;
    std::vector<unsigned char> pcm;
    for (std::size_t at = 0; at < wave.dataBytes; at += piece) {
        const std::size_t bytes = std::min(piece, wave.dataBytes - at);
        codec.Convert(wave.data + at, bytes, at + bytes == wave.dataBytes, pcm);
    }
    std::vector<std::int16_t> samples(pcm.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), pcm.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

} // namespace lumarek
