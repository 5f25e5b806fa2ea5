// The file-type category table: which files are drives, folders, archives,
// programs, images, videos, web pages, audio of each media class, play list
// files, or the file now playing. Shared by the file browser (icons and row
// colours), the play list, folder scanning and the audio engine, which fills
// the three audio categories from the formats it can play.
//
// Icons, colours and the enabled flags are set by the theme; this file owns
// the table's shape and its extension lists.
#pragma once

#include <cstdint>

#include "core/ptr_array.h"
#include "core/text_buffer.h"
#include "platform/win_types.h"

enum class CategoryKind : std::uint8_t {
    Extension = 0,  // entries are extensions without the dot
    FullPath = 2,   // entries are full paths
};

// Indices of the player's categories.
enum FileCategoryIndex : std::int32_t {
    CategoryDrives = 0,
    CategoryFolders = 1,
    CategoryUp = 2,
    CategoryArchives = 3,
    CategoryPrograms = 4,
    CategoryHidden = 5,
    CategoryImages = 6,
    CategoryVideos = 7,
    CategoryAudio = 8,
    CategoryWebPages = 9,
    CategoryOtherFiles = 10,
    CategoryLossless = 11,
    CategoryLossy = 12,
    CategoryModules = 13,
    CategoryUncoloured = 14,
    CategoryPlayList15 = 15,
    CategoryPlayList16 = 16,
    CategoryNowPlaying = 17,
    CategoryPlayListFiles = 18,
    FileCategoryCount = 19,
};

struct FileCategory {
    PtrArray<TextBuffer> extensions;  // extensions, full paths (kind 2), or "*"
    std::int32_t icon = 0;
    COLORREF colour = 0;
    bool enabled = false;
    CategoryKind kind = CategoryKind::Extension;
};

struct FileCategoryTable {
    std::int32_t categoryCount = 0;
    PtrArray<FileCategory> categories;
    std::uint8_t iconColumn = 0;
    std::uint8_t nameColumn = 1;
    std::uint8_t typeColumn = 255;  // none

    FileCategory* at(std::int32_t index) const { return categories.at(index); }
};

// The process-wide table (empty until built).
FileCategoryTable& fileCategories();

// Appends a new category (no entries, icon 0, colour 0, disabled, kind 0).
FileCategory* addCategory(FileCategoryTable& table);
// Adds an entry unless the category already holds it (ignoring case).
// False when the heap failed or the category is null.
bool addExtension(FileCategory* category, const char16_t* extension);
void clearExtensions(FileCategory* category);
bool hasExtension(const FileCategory* category, const char16_t* extension);

// Builds the player's 19 categories with their fixed extension lists; the
// audio categories 8, 11, 12 and 13 start empty. Rebuilding replaces all.
void buildFileCategories(FileCategoryTable& table);

// True when the category has an entry that is empty or "*", or (kind 0) an
// entry equal to the name's extension ignoring case, or (kind 2, folder
// given) an entry equal to folder + '/' + name. A null name or an empty
// category never matches.
bool matchCategory(const FileCategory* category, const char16_t* name, const char16_t* folder);

// The text after the last '.' of a name (of a path's last component), or the
// empty text. A leading dot belongs to the name: ".bashrc" has no extension.
const char16_t* extensionOf(const char16_t* name);
