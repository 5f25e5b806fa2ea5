// Readers that turn the audio library's tag blocks into a TrackInfo.
//
// Each reader is given the block's size and never reads past it; damaged
// blocks give whatever fields could be read, never a crash.
#pragma once

#include <cstddef>
#include <string_view>

#include "audio/track_info.h"
#include "platform/win_types.h"

// The 128-byte ID3v1 block ("TAG", title, artist, album, year, comment,
// track, genre), 8-bit text in the code page `codePage`.
void readId3v1(const char* block, std::size_t size, UINT codePage, TrackInfo& record);

// A whole ID3v2 tag (2.2, 2.3 or 2.4), header included. Text in encoding 0
// uses `codePage`.
void readId3v2(const unsigned char* block, std::size_t size, UINT codePage, TrackInfo& record);
// The size an ID3v2 block declares in its header (header, frames and
// footer), 0 when the block does not start with a valid header.
std::size_t id3v2DeclaredSize(const unsigned char* header, std::size_t available);

// "key=value" UTF-8 texts, each zero-terminated, ended by an empty text
// (Ogg comments, APE, MP4 and WMA tags).
void readTagList(const char* block, std::size_t size, TrackInfo& record);
// The bytes of a list up to and including its closing empty text.
std::size_t tagListSize(const char* block);

// Internet stream metadata: StreamTitle='...';StreamUrl='...';. Read as ANSI
// text from outside: UTF-8 when the whole text is valid UTF-8, otherwise in
// `codePage` (the globalCP option).
void readStreamMetadata(std::string_view text, UINT codePage, TrackInfo& record);

// Read tag block: dispatches on the library's tag kind (BASS_TAG_*) with the
// code page of the globalCP option.
void readTagBlock(const char* block, DWORD kind, TrackInfo& record);
