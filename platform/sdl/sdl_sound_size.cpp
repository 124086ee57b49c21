// The length of a sound file, read from its headers without decoding it, so
// that a sound effect too long to keep is turned away before the mixer
// decodes all of it into memory. The kind is told as the mixer tells it when
// it loads a sound: by the first bytes, "RIFF" for WAV, "FORM" for AIFF and
// 8SVX, "Crea" for VOC, and for the rest by what its music decoders take:
// Ogg (Opus when its first packet says so, else Vorbis), FLAC, MIDI, MP3, and
// anything else as a tracker module. VOC, MIDI and modules tell no length in
// their headers (it comes from their blocks or their events); FLAC may leave
// it unsaid.
#include <cstring>

#include "platform/sdl/sdl_bytes.h"
#include "platform/sdl/sdl_internal.h"

namespace {

using namespace sdl_bytes;

struct Length {
  int64_t frames;  // sample frames that decoding gives
  int64_t rate;    // frames a second; above 0
};

// WAV: the format chunk, then the data chunk. The decoder reads as much of
// the data as the file holds, whatever the chunk claims.
SoundHeader wav_length(SDL_RWops* file, int64_t file_size, Length* out) {
  uint8_t fmt[40] = {};
  uint32_t fmt_length = 0;
  for (int64_t at = 12;;) {
    uint8_t chunk[8];
    if (!read_at(file, at, chunk, sizeof chunk)) return SoundHeader::NO_SOUND;
    uint32_t length = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      fmt_length = length;
      if (length < 16 || !read_at(file, at + 8, fmt, length < sizeof fmt ? length : sizeof fmt))
        return SoundHeader::NO_SOUND;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (fmt_length == 0) return SoundHeader::NO_SOUND;
      int64_t data = SDL_min(static_cast<int64_t>(length), file_size - (at + 8));
      uint32_t tag = le16(fmt);
      uint32_t channels = le16(fmt + 2);
      uint32_t block = le16(fmt + 12);
      out->rate = le32(fmt + 4);
      if (tag == 0xFFFE && fmt_length >= 26) tag = le16(fmt + 24);  // the extensible kind's own
      if (channels == 0 || block == 0 || out->rate == 0) return SoundHeader::NO_SOUND;
      int64_t blocks = (data + block - 1) / block;
      switch (tag) {
        case 1:  // integers
        case 3:  // floats
        case 6:  // A-law
        case 7:  // mu-law
          out->frames = data / block;
          return SoundHeader::LENGTH;
        case 2:     // Microsoft ADPCM: 4 bits a sample after a head of 7 bytes a channel
        case 0x11:  // IMA ADPCM: the same after 4 bytes a channel
        {
          int64_t head = tag == 2 ? 7 : 4;
          int64_t per_block = fmt_length >= 20 ? le16(fmt + 18)
                                                : (block - head * channels) * 2 / channels + 2;
          if (per_block <= 0) return SoundHeader::NO_SOUND;
          out->frames = blocks * per_block;
          return SoundHeader::LENGTH;
        }
        default:
          return SoundHeader::NO_SOUND;
      }
    }
    at += 8 + static_cast<int64_t>(length) + (length & 1);
  }
}

// The integer part of an 80-bit extended float, the sample rate of AIFF, as
// the mixer reads it: 0 where it does not fit 31 bits or is below 2.
int64_t extended_to_rate(const uint8_t* b) {
  if (b[0] != 0x40 || b[1] > 0x1C) return 0;
  uint32_t top = be32(b + 2) >> 1;  // the mantissa's top 31 bits
  return top >> (29 - b[1]);
}

// AIFF: the common chunk holds the frames and the rate. 8SVX: one channel of
// bytes, the rate in the voice header and the samples in the body.
SoundHeader iff_length(SDL_RWops* file, Length* out) {
  uint8_t head[12];
  if (!read_at(file, 0, head, sizeof head)) return SoundHeader::NO_SOUND;
  bool is_aiff = std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0;
  bool is_8svx = std::memcmp(head + 8, "8SVX", 4) == 0;
  if (!is_aiff && !is_8svx) return SoundHeader::NO_SOUND;
  out->frames = -1;
  out->rate = 0;
  for (int64_t at = 12;;) {
    uint8_t chunk[8];
    if (!read_at(file, at, chunk, sizeof chunk)) return SoundHeader::NO_SOUND;
    uint32_t length = be32(chunk + 4);
    uint8_t b[18];
    if (is_aiff && std::memcmp(chunk, "COMM", 4) == 0) {
      if (!read_at(file, at + 8, b, 18)) return SoundHeader::NO_SOUND;
      out->frames = be32(b + 2);
      out->rate = extended_to_rate(b + 8);
      break;
    }
    if (is_8svx && std::memcmp(chunk, "VHDR", 4) == 0) {
      if (!read_at(file, at + 8, b, 14)) return SoundHeader::NO_SOUND;
      out->rate = be16(b + 12);
    } else if (is_8svx && std::memcmp(chunk, "BODY", 4) == 0) {
      out->frames = length;
    }
    if (out->frames >= 0 && out->rate > 0) break;
    at += 8 + static_cast<int64_t>(length) + (length & 1);
  }
  return out->rate > 0 ? SoundHeader::LENGTH : SoundHeader::NO_SOUND;
}

// The CRC of an Ogg page (polynomial 0x04C11DB7, no reflection), with its
// own CRC field counted as zeros.
uint32_t ogg_crc(const uint8_t* page, size_t size) {
  static uint32_t table[256];
  if (table[1] == 0) {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; k++) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      table[i] = r;
    }
  }
  uint32_t crc = 0;
  for (size_t i = 0; i < size; i++) {
    uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

constexpr int64_t OGG_MAX_PAGE = 27 + 255 + 255 * 255;

// The granule position of the last page of an Ogg file whose pages carry a
// granule, searched from the end backwards. A last page of another stream
// than the first (streams chained one after the other) makes the length
// untold: only a walk through every stream would sum it.
SoundHeader ogg_last_granule(SDL_RWops* file, int64_t file_size, uint32_t serial,
                             int64_t* granule) {
  static uint8_t window[2 * OGG_MAX_PAGE];
  for (int64_t end = file_size; end > 0;) {
    int64_t start = end > OGG_MAX_PAGE ? end - OGG_MAX_PAGE : 0;
    int64_t count = SDL_min(file_size, start + static_cast<int64_t>(sizeof window)) - start;
    if (!read_at(file, start, window, static_cast<size_t>(count))) return SoundHeader::NO_SOUND;
    for (int64_t p = end - start - 1; p >= 0; p--) {
      const uint8_t* page = window + p;
      if (p + 27 > count || std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) continue;
      int64_t size = 27 + page[26];
      if (p + size > count) continue;
      for (int s = 0; s < page[26]; s++) size += page[27 + s];
      if (p + size > count || ogg_crc(page, static_cast<size_t>(size)) != le32(page + 22))
        continue;
      if (le32(page + 14) != serial) return SoundHeader::LENGTH_UNTOLD;
      int64_t position = static_cast<int64_t>(le64(page + 6));
      if (position == -1) continue;  // no packet ends on this page
      if (position < 0) return SoundHeader::NO_SOUND;
      *granule = position;
      return SoundHeader::LENGTH;
    }
    end = start;
  }
  return SoundHeader::NO_SOUND;
}

// Ogg: the first page's packet is the identification header, which gives a
// Vorbis stream's rate; Opus always decodes at 48 kHz, less the samples its
// head says to skip. The last page's granule position counts the frames.
SoundHeader ogg_length(SDL_RWops* file, int64_t file_size, Length* out) {
  uint8_t page[27 + 255 + 16];
  if (!read_at(file, 0, page, 27) || page[4] != 0 ||
      !read_at(file, 27, page + 27, page[26] + 16u))
    return SoundHeader::NO_SOUND;
  const uint8_t* packet = page + 27 + page[26];
  int64_t skip = 0;
  // The mixer takes a stream for Opus where the head stands at byte 28.
  if (std::memcmp(page + 28, "OpusHead", 8) == 0) {
    out->rate = 48000;
    skip = le16(page + 28 + 10);
  } else if (std::memcmp(packet, "\x01vorbis", 7) == 0) {
    out->rate = le32(packet + 12);
  } else {
    return SoundHeader::NO_SOUND;
  }
  if (out->rate == 0) return SoundHeader::NO_SOUND;
  int64_t granule = 0;
  SoundHeader found = ogg_last_granule(file, file_size, le32(page + 14), &granule);
  if (found != SoundHeader::LENGTH) return found;
  out->frames = granule > skip ? granule - skip : 0;
  return SoundHeader::LENGTH;
}

// FLAC: the stream info block, first after the signature, gives the rate and
// the total of frames; a total of 0 means the encoder did not know it.
SoundHeader flac_length(SDL_RWops* file, Length* out) {
  uint8_t b[4 + 4 + 34];  // the signature, a block header, the stream info
  if (!read_at(file, 0, b, sizeof b) || (b[4] & 0x7F) != 0) return SoundHeader::NO_SOUND;
  const uint8_t* info = b + 8;
  out->rate = static_cast<int64_t>(info[10]) << 12 | info[11] << 4 | info[12] >> 4;
  out->frames = static_cast<int64_t>(info[13] & 0x0F) << 32 | be32(info + 14);
  if (out->rate == 0) return SoundHeader::NO_SOUND;
  return out->frames == 0 ? SoundHeader::LENGTH_UNTOLD : SoundHeader::LENGTH;
}

// One MPEG audio frame header: the frame's length in bytes and the sample
// frames it decodes to; false where the bytes are no frame header. Free
// format (no bit rate) is not taken.
bool mpeg_frame(uint32_t header, int64_t* bytes, int64_t* frames, int64_t* rate) {
  static const int16_t KBITS[2][3][15] = {
      // MPEG-1: layers I, II, III
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      // MPEG-2 and 2.5: layer I, then II and III alike
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static const int32_t RATES[3] = {44100, 48000, 32000};
  if ((header >> 21) != 0x7FF) return false;
  uint32_t version = header >> 19 & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  uint32_t layer = 4 - (header >> 17 & 3);
  uint32_t bitrate = header >> 12 & 15;
  uint32_t rate_index = header >> 10 & 3;
  if (version == 1 || layer == 4 || bitrate == 0 || bitrate == 15 || rate_index == 3) return false;
  bool is_v1 = version == 3;
  *rate = RATES[rate_index] >> (is_v1 ? 0 : version == 2 ? 1 : 2);
  int64_t bits_per_second = KBITS[is_v1 ? 0 : 1][layer - 1][bitrate] * 1000;
  int64_t padding = header >> 9 & 1;
  if (layer == 1) {
    *frames = 384;
    *bytes = (12 * bits_per_second / *rate + padding) * 4;
  } else {
    *frames = (layer == 3 && !is_v1) ? 576 : 1152;
    *bytes = *frames / 8 * bits_per_second / *rate + padding;
  }
  return true;
}

// MP3: the frames one after the other, past the ID3 tags before them. Other
// bytes between frames are stepped over, as the decoder steps over them to
// find the next frame, for up to 64 KB at a time. The walk ends there, at
// the file's end, or past two hours: that passes what a sound effect may
// take on any device (at 8 kHz in one channel it decodes to 110 MB), and a
// long file is not read to its end.
SoundHeader mp3_length(SDL_RWops* file, int64_t file_size, Length* out) {
  constexpr int64_t MAX_SEARCH = 64 * 1024;
  constexpr double MAX_WALK_SECONDS = 2 * 3600;
  int64_t at = 0;
  uint8_t b[10];
  while (read_at(file, at, b, sizeof b) && std::memcmp(b, "ID3", 3) == 0) {
    int64_t size = (b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F);
    at += 10 + size + ((b[5] & 0x10) ? 10 : 0);
  }
  // Frames of differing rates add up as seconds, given back at the first rate.
  out->rate = 0;
  double seconds = 0;
  int64_t searched = 0;
  static uint8_t buffer[64 * 1024];
  int64_t buffer_start = -1, buffer_count = 0;
  while (at + 4 <= file_size && searched < MAX_SEARCH) {
    if (at < buffer_start || at + 4 > buffer_start + buffer_count) {
      buffer_start = at;
      buffer_count = SDL_min(static_cast<int64_t>(sizeof buffer), file_size - at);
      if (!read_at(file, at, buffer, static_cast<size_t>(buffer_count))) break;
    }
    int64_t bytes = 0, frames = 0, rate = 0;
    if (!mpeg_frame(be32(buffer + (at - buffer_start)), &bytes, &frames, &rate)) {
      at++;
      searched++;
      continue;
    }
    searched = 0;
    if (out->rate == 0) out->rate = rate;
    seconds += static_cast<double>(frames) / rate;
    at += bytes;
    if (seconds > MAX_WALK_SECONDS) break;
  }
  if (out->rate == 0) return SoundHeader::NO_SOUND;
  out->frames = static_cast<int64_t>(seconds * out->rate + 0.5);
  return SoundHeader::LENGTH;
}

}  // namespace

SoundHeader sdl_sound_header_length(SDL_RWops* file, int64_t* frames, int64_t* rate) {
  int64_t file_size = SDL_RWsize(file);
  uint8_t magic[12];
  if (file_size < 4 || !read_at(file, 0, magic, 4)) return SoundHeader::NO_SOUND;
  Length length{0, 0};
  SoundHeader result = SoundHeader::NO_SOUND;
  if (std::memcmp(magic, "RIFF", 4) == 0 || std::memcmp(magic, "WAVE", 4) == 0) {
    // A WAVE at the very start is no RIFF file, which the decoder needs.
    if (std::memcmp(magic, "RIFF", 4) == 0 && read_at(file, 0, magic, 12) &&
        std::memcmp(magic + 8, "WAVE", 4) == 0)
      result = wav_length(file, file_size, &length);
  } else if (std::memcmp(magic, "FORM", 4) == 0) {
    result = iff_length(file, &length);
  } else if (std::memcmp(magic, "Crea", 4) == 0) {
    result = SoundHeader::LENGTH_UNTOLD;  // VOC
  } else if (file_size < 12) {
    result = SoundHeader::NO_SOUND;  // the music decoders need 12 bytes to tell the kind
  } else if (std::memcmp(magic, "OggS", 4) == 0) {
    result = ogg_length(file, file_size, &length);
  } else if (std::memcmp(magic, "fLaC", 4) == 0) {
    result = flac_length(file, &length);
  } else if (std::memcmp(magic, "ID3", 3) == 0 || (magic[0] == 0xFF && (magic[1] & 0xE0) == 0xE0)) {
    result = mp3_length(file, file_size, &length);
  } else {
    result = SoundHeader::LENGTH_UNTOLD;  // MIDI, or taken for a module
  }
  *frames = length.frames;
  *rate = length.rate;
  return result;
}
